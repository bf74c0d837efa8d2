#include "grid/polygon_mask.hpp"

#include <algorithm>
#include <cctype>

namespace zmap {

// Apart from polygon_mask, in the program itself: every run with a --mask
// asks, and only a polygon layer needs the GIS plugin.
bool is_polygon_layer_file(const std::string& choice) {
  std::string lower = choice;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto ends = [&](const std::string& tail) {
    return lower.size() > tail.size() &&
           lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends(".gpkg") || ends(".shp") || ends(".geojson");
}

}  // namespace zmap

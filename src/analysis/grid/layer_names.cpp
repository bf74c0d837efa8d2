// The names of a map's layers, which are also the stems of its files: every
// byte of a user's name that is not a letter, a digit, '.', '_' or '-' becomes
// '_', so that a name is always one safe file name.
#include "analysis/grid/grid.hpp"

namespace zonaris::analysis::grid {

namespace {

std::string file_safe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    out.push_back(keep ? c : '_');
  }
  return out;
}

}  // namespace

std::string layer_name(Layer layer, std::string_view variable, std::string_view allele) {
  switch (layer) {
    case Layer::systemic: return "systemic";
    case Layer::trait: return "trait-" + file_safe(variable);
    case Layer::allele: return "locus-" + file_safe(variable) + "-allele-" + file_safe(allele);
    case Layer::band_present: return "locus-" + file_safe(variable) + "-present";
    case Layer::band_absent: return "locus-" + file_safe(variable) + "-absent";
  }
  return "";
}

}  // namespace zonaris::analysis::grid

// The command line of zonaris-map.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grid.hpp"
#include "picture.hpp"
#include "samples.hpp"
#include "selection.hpp"

namespace zmap {

struct Options {
  std::string table;
  char separator = ',';
  SampleOptions samples;
  Selection selection;
  std::optional<double> bandwidth;
  std::string distances;
  GridOptions grid;
  std::string mask = "hull";
  std::string out;
  std::vector<PictureFormat> pictures{PictureFormat::png};
  PictureOptions picture;
  unsigned threads = 0;  // 0: every core
  int tile_side = 16;
  bool grid_only = false;
  bool quiet = false;
};

// Parses argv into `options`. Returns an exit code when the program should
// stop at once: 0 after --help or --version, 2 after a usage error (the
// message has been printed).
std::optional<int> parse_options(int argc, const char* const* argv, Options& options);

}  // namespace zmap

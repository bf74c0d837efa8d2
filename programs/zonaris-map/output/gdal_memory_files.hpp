// The GDAL writers build each file in GDAL's memory file system and then
// hand it to the run folder, so that it is committed with the run like every
// other output.
#pragma once

#include <string>

#include "output/run_folder.hpp"

namespace zmap {

// A path in GDAL's memory file system for an output called `name`.
std::string memory_path(const std::string& name);

// Moves the memory file at `path` into the run folder as `name` (an output
// error when it is missing) and frees it.
void hand_to_folder(RunFolder& folder, const std::string& path, const std::string& name);

}  // namespace zmap

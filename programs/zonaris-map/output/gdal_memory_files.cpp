#include "output/gdal_memory_files.hpp"

#include <cpl_vsi.h>

#include <cstdio>

#include "errors.hpp"
#include "geo/gdal_files.hpp"

namespace zmap {

std::string memory_path(const std::string& name) { return "/vsimem/zonaris-map/" + name; }

void hand_to_folder(RunFolder& folder, const std::string& path, const std::string& name) {
  vsi_l_offset length = 0;
  GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
  if (bytes == nullptr) output_error(name + ": " + gdal_message("GDAL wrote nothing"));
  std::FILE* f = folder.open(name);
  const bool written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), f) == length;
  VSIUnlink(path.c_str());
  folder.close(f, name);
  if (!written) output_error("cannot write " + name);
}

}  // namespace zmap

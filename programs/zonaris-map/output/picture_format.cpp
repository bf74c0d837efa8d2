#include "output/drawing.hpp"

namespace zmap {

// In the program itself, not the GIS plugin: every run names its pictures'
// files while it plans them, whether or not it draws any.
const char* picture_extension(PictureFormat format) {
  switch (format) {
    case PictureFormat::png: return "png";
    case PictureFormat::svg: return "svg";
    case PictureFormat::pdf: return "pdf";
  }
  return "png";
}

}  // namespace zmap

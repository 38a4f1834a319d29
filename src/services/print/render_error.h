#pragma once
// The one failure of drawing a document, raised by the raster and the renderer alike.
#include <stdexcept>

namespace print {

// The canvas or the PNG encoder failed (no image could be allocated, no bytes produced).
class RenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace print

#pragma once
#include <cstdint>

class RasterBitmap;

// A decoded image seen as equally sized frames. The bitmap belongs to the
// process-wide image cache; a strip whose image failed to load has a null
// bitmap and zero size. Plain value type.
struct IImageStrip
{
  RasterBitmap* bitmap = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 1;
  bool horizontal = false;
};

/*
 * Allocates the pixel block and sets the size only once that has succeeded.
 */
#include "graphics/RasterMemBitmap.h"

#include <new>

RasterMemBitmap::RasterMemBitmap(int w, int h)
{
  if (w <= 0 || h <= 0)
    return;
  pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)]);
  if (!pixels)
    return;
  width = w;
  height = h;
}

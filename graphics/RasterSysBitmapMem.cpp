#include <cstddef>
#include <new>

#include "graphics/RasterSysBitmap.h"

// Native builds: the back buffer is plain memory with the same row padding.

RasterSysBitmap::RasterSysBitmap(int w, int h)
{
  if (w <= 0 || h <= 0)
    return;
  const int stride = (w + 3) & ~3;
  uint32_t* block = new (std::nothrow) uint32_t[static_cast<std::size_t>(stride) * static_cast<std::size_t>(h)]();
  if (!block)
    return;
  pixels = block;
  systemBitmap = block;
  width = w;
  height = h;
  rowPixels = stride;
}

RasterSysBitmap::~RasterSysBitmap()
{
  delete[] static_cast<uint32_t*>(systemBitmap);
}

void RasterSysBitmap::FlushNativeDrawing() {}

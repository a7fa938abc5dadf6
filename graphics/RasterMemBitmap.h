#pragma once
#include <cstdint>
#include <memory>

#include "graphics/RasterBitmap.h"

// A decoded image in plain memory, rows packed without padding.
class RasterMemBitmap : public RasterBitmap
{
public:
  // Any thread. The pixels are left unset; a failed allocation gives an empty bitmap.
  RasterMemBitmap(int width, int height);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t* Pixels() override { return pixels.get(); }
  const uint32_t* Pixels() const override { return pixels.get(); }
  int RowPixels() const override { return width; }

private:
  int width = 0;
  int height = 0;
  std::unique_ptr<uint32_t[]> pixels;
};

#pragma once
#include <cstdint>

// A 32-bit bitmap of straight-alpha 0xAARRGGBB pixels, rows top to bottom.
// A bitmap whose storage could not be made reports zero size and no pixels.
class RasterBitmap
{
public:
  virtual ~RasterBitmap() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Row r starts at Pixels() + r * RowPixels(); null when the bitmap is empty.
  virtual uint32_t* Pixels() = 0;
  virtual const uint32_t* Pixels() const = 0;
  virtual int RowPixels() const = 0;
  // Native drawing context the bitmap is selected into, or null (memory bitmaps, native builds).
  virtual void* DrawingContext() { return nullptr; }
  // Lets pending native drawing land in the pixels before they are touched directly.
  virtual void FlushNativeDrawing() {}
};

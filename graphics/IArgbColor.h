#pragma once
#include <cstdint>

// Colour as four channels 0..255 in the order alpha, red, green, blue. Any thread.
struct IArgbColor
{
  int32_t alpha = 255;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;

  IArgbColor() = default;
  IArgbColor(int32_t a, int32_t r, int32_t g, int32_t b) : alpha(a), red(r), green(g), blue(b) {}

  // Packed as 0xAARRGGBB, the raster kit's pixel layout.
  uint32_t Packed() const
  {
    return (static_cast<uint32_t>(alpha & 255) << 24) | (static_cast<uint32_t>(red & 255) << 16) |
           (static_cast<uint32_t>(green & 255) << 8) | static_cast<uint32_t>(blue & 255);
  }
  bool operator==(const IArgbColor& o) const
  {
    return alpha == o.alpha && red == o.red && green == o.green && blue == o.blue;
  }
};

inline IArgbColor OpaqueBlack()
{
  return IArgbColor(255, 0, 0, 0);
}
inline IArgbColor OpaqueWhite()
{
  return IArgbColor(255, 255, 255, 255);
}

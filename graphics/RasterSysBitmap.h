#pragma once
#include <cstdint>

#include "graphics/RasterBitmap.h"

// The editor's back buffer: rows top to bottom, each padded to a multiple of
// 4 pixels. On Windows a 32-bit top-down DIB section selected into a memory
// DC compatible with the screen; natively plain memory. GUI thread.
class RasterSysBitmap : public RasterBitmap
{
public:
  RasterSysBitmap(int width, int height);
  ~RasterSysBitmap() override;
  RasterSysBitmap(const RasterSysBitmap&) = delete;
  RasterSysBitmap& operator=(const RasterSysBitmap&) = delete;

  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t* Pixels() override { return pixels; }
  const uint32_t* Pixels() const override { return pixels; }
  int RowPixels() const override { return rowPixels; }
  void* DrawingContext() override { return drawingContext; }
  void FlushNativeDrawing() override;

private:
  int width = 0;
  int height = 0;
  int rowPixels = 0;
  uint32_t* pixels = nullptr;
  void* drawingContext = nullptr;                   // HDC on Windows
  void* systemBitmap = nullptr;                     // HBITMAP on Windows, the pixel block natively
  [[maybe_unused]] void* previousBitmap = nullptr;  // what the DC held before ours (Windows)
};

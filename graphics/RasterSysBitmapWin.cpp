/*
 * Builds a memory DC with a DIB section selected into it, so that GDI and direct pixel writes
 * reach the same memory. Fields are set only after the steps that can fail, so a failure leaves an
 * empty bitmap.
 */
#include <windows.h>

#include "graphics/RasterSysBitmap.h"

RasterSysBitmap::RasterSysBitmap(int w, int h)
{
  if (w <= 0 || h <= 0)
    return;
  // Rounds up to a multiple of 4: a width of 5 gives rows of 8 pixels.
  const int stride = (w + 3) & ~3;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!dc)
    return;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = stride;
  info.bmiHeader.biHeight = -h;  // negative: rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap)
      DeleteObject(bitmap);
    DeleteDC(dc);
    return;
  }
  previousBitmap = SelectObject(dc, bitmap);
  drawingContext = dc;
  systemBitmap = bitmap;
  pixels = static_cast<uint32_t*>(bits);
  width = w;
  height = h;
  rowPixels = stride;
}

RasterSysBitmap::~RasterSysBitmap()
{
  if (!drawingContext)
    return;
  HDC dc = static_cast<HDC>(drawingContext);
  // A bitmap cannot be deleted while selected, so the former one goes back first.
  SelectObject(dc, static_cast<HGDIOBJ>(previousBitmap));
  DeleteObject(static_cast<HGDIOBJ>(systemBitmap));
  DeleteDC(dc);
}

void RasterSysBitmap::FlushNativeDrawing()
{
  GdiFlush();
}

/*
 * Draws and measures text with GDI on the destination bitmap's device context. GDI text knows no
 * alpha, so a translucent draw copies the pixels the text may reach, lets GDI draw at full
 * strength and then mixes the result with the copy. GdiFlush separates GDI's drawing from direct
 * pixel access, since GDI may hold calls back in a batch. The font handle is selected into the
 * context only for the length of one call.
 */
#include <windows.h>

#include <cstring>
#include <vector>

#include "graphics/ITextStyle.h"
#include "graphics/RasterBitmap.h"
#include "graphics/RasterCachedFont.h"

namespace {

UINT FormatFor(int flags)
{
  UINT format = DT_NOPREFIX;  // ampersands are shown as such
  if (flags & RasterTextNoClip)
    format |= DT_NOCLIP;
  if (flags & RasterTextCentre)
    format |= DT_CENTER;
  else if (flags & RasterTextRight)
    format |= DT_RIGHT;
  else
    format |= DT_LEFT | DT_TOP;
  return format;
}

// COLORREF keeps red in its lowest byte, the reverse of 0xAARRGGBB: 0xFF102030 becomes 0x00302010.
// The alpha is dropped here and takes effect in BlendBack.
COLORREF ColourRef(uint32_t argb)
{
  return RGB((argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
}

struct SavedArea
{
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The pixels a text can touch: it may overhang the rectangle sideways by its own width.
SavedArea SaveArea(RasterBitmap* bitmap, const RECT& r, int textWidth, int textHeight)
{
  SavedArea area;
  // With r from 10 to 60 and a text 80 wide, the columns saved run from 0 (10 - 80 is cut) to 140,
  // or to the bitmap's width if that is less.
  const int left = r.left - textWidth < 0 ? 0 : r.left - textWidth;
  const int top = r.top < 0 ? 0 : r.top;
  int right = r.right + textWidth;
  int bottom = r.top + textHeight;
  if (right > bitmap->Width())
    right = bitmap->Width();
  if (bottom > bitmap->Height())
    bottom = bitmap->Height();
  // An area wholly outside the bitmap stays 0 x 0, so BlendBack's loops do nothing with it.
  if (right <= left || bottom <= top)
    return area;
  area.left = left;
  area.top = top;
  area.width = right - left;
  area.height = bottom - top;
  area.pixels.resize(static_cast<size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    std::memcpy(&area.pixels[static_cast<size_t>(y) * area.width],
                bitmap->Pixels() + (top + y) * bitmap->RowPixels() + left, sizeof(uint32_t) * area.width);
  return area;
}

// Mixes what GDI drew back towards what was there by the colour's alpha.
void BlendBack(RasterBitmap* bitmap, const SavedArea& area, uint32_t alpha)
{
  for (int y = 0; y < area.height; ++y) {
    uint32_t* row = bitmap->Pixels() + (area.top + y) * bitmap->RowPixels() + area.left;
    const uint32_t* before = &area.pixels[static_cast<size_t>(y) * area.width];
    for (int x = 0; x < area.width; ++x) {
      const uint32_t d = row[x] & 0xFFFFFFu, s = before[x] & 0xFFFFFFu;
      // An unchanged colour is restored as a whole pixel, because GDI may have cleared the alpha
      // byte, which the comparison leaves out.
      if (d == s) {
        row[x] = before[x];
        continue;
      }
      uint32_t out = before[x] & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (s >> shift) & 255, b = (d >> shift) & 255;
        // Adding 127 rounds to the nearest value: 200 under a text colour of 0 at alpha 128 gives
        // (200 * 127 + 0 + 127) / 255 = 100.
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

}  // namespace

RasterCachedFont::RasterCachedFont(void* font, bool owns, bool native)
    : nativeFont(font), ownsHandle(owns), nativeRendering(native)
{}

RasterCachedFont::~RasterCachedFont()
{
  if (ownsHandle && nativeFont)
    DeleteObject(static_cast<HFONT>(nativeFont));
}

bool RasterCachedFont::DrawString(RasterBitmap* destination, const char* text, RasterTextRect* rect, int flags)
{
  if (!text || !rect || !nativeFont)
    return false;
  const bool measure = (flags & RasterTextMeasure) != 0;
  HDC dc = destination ? static_cast<HDC>(destination->DrawingContext()) : nullptr;
  // Measuring needs no pixels: without a back buffer a screen-compatible DC serves.
  HDC ownDc = (!dc && measure) ? CreateCompatibleDC(nullptr) : nullptr;
  if (ownDc)
    dc = ownDc;
  if (!dc)
    return false;
  HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(nativeFont));
  RECT r = {rect->left, rect->top, rect->right, rect->bottom};
  bool done = true;
  if (measure) {
    ::DrawTextA(dc, text, -1, &r, FormatFor(flags) | DT_CALCRECT);
    // Only the extent is taken over, so the caller's left and top stay put whatever GDI did to r.
    rect->right = rect->left + (r.right - r.left);
    rect->bottom = rect->top + (r.bottom - r.top);
  } else {
    const uint32_t alpha = colour >> 24;
    const bool blend = (flags & RasterTextUseAlpha) && alpha < 255;
    SavedArea area;
    if (blend) {
      RECT extent = {0, 0, 0, 0};
      ::DrawTextA(dc, text, -1, &extent, DT_NOPREFIX | DT_CALCRECT);
      // Earlier GDI drawing must have reached the pixels before they are copied, or the blend
      // would bring back an older picture.
      GdiFlush();
      area = SaveArea(destination, r, extent.right - extent.left, extent.bottom - extent.top);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColourRef(colour));
    // DrawTextA answers 0 on failure; an empty text has nothing to draw and counts as done
    // whatever it answers.
    done = ::DrawTextA(dc, text, -1, &r, FormatFor(flags)) != 0 || text[0] == 0;
    GdiFlush();
    if (blend)
      BlendBack(destination, area, alpha);
  }
  // A font must not be deleted while a context holds it, so the former one goes back before the
  // call ends.
  SelectObject(dc, previous);
  if (ownDc)
    DeleteDC(ownDc);
  return done;
}

RasterCachedFont* RasterCreateFont(const ITextStyle& style)
{
  static const DWORD kQuality[] = {DEFAULT_QUALITY, NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY};
  const DWORD quality = (style.quality >= 0 && style.quality <= 3) ? kQuality[style.quality] : DEFAULT_QUALITY;
  char face[32];
  std::memcpy(face, style.face, sizeof face);
  // A name that fills all 32 bytes has no terminator of its own, so the last byte is given up for
  // one.
  face[31] = 0;
  // GDI counts angles in tenths of a degree, so an orientation of 90 is passed as 900, for both
  // the line and its characters.
  HFONT font =
      CreateFontA(style.size, 0, style.orientation * 10, style.orientation * 10,
                  style.style == TextBold ? FW_BOLD : FW_NORMAL, style.style == TextItalic, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, face);
  if (!font)
    return nullptr;
  return new RasterCachedFont(font, true, true);
}

#include "graphics/RasterCachedFont.h"
#include "graphics/ITextStyle.h"

// Native builds have no system text rendering: the font draws nothing and
// measures every text as empty, which keeps the editor's text paths testable.

RasterCachedFont::RasterCachedFont(void* font, bool owns, bool native)
    : nativeFont(font), ownsHandle(owns), nativeRendering(native) {}

RasterCachedFont::~RasterCachedFont() {}

bool RasterCachedFont::DrawString(RasterBitmap*, const char* text, RasterTextRect* rect, int flags) {
  if (!text || !rect) return false;
  if (flags & RasterTextMeasure) {
    rect->right = rect->left;
    rect->bottom = rect->top;
  }
  return true;
}

RasterCachedFont* RasterCreateFont(const ITextStyle&) { return new RasterCachedFont(nullptr, false, false); }

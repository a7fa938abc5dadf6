// The editor's drawing operations: image strips through the image cache,
// the back buffer, frame compositing and text through the font cache.
#include <cstdint>

#include "graphics/IFontCache.h"
#include "graphics/IGraphics.h"
#include "graphics/IImageCache.h"
#include "graphics/RasterBlit.h"
#include "graphics/RasterCachedFont.h"
#include "graphics/RasterSysBitmap.h"

// Carries out controls' paint requests on backBuffer and shares decoded images and fonts through
// two caches. LoadImageStrip decodes only when the id has no entry; a null result is cached too,
// so a failed id is not decoded again, and name plays no part in the lookup. BlitStripFrame clips
// a frame to paintRegion and hands it to RasterBlit, while RenderText and MeasureText share
// DrawOrMeasureText, which gets its font from ResolveFont. CreateBackBuffer has to run before
// BlitStripFrame can draw.
IImageStrip IGraphics::LoadImageStrip(int id, const char* name, int frames, bool horizontal)
{
  IImageCache& cache = IImageCache::Instance();
  bool found = false;
  RasterBitmap* bitmap = cache.Find(id, &found);
  if (!found) {
    // Decoded outside the lock; instances are built one at a time.
    bitmap = LoadImageResource(id, name);
    cache.Add(id, bitmap);
  }
  IImageStrip strip;
  strip.bitmap = bitmap;
  strip.width = bitmap ? bitmap->Width() : 0;
  strip.height = bitmap ? bitmap->Height() : 0;
  strip.frames = frames > 0 ? frames : 1;
  strip.horizontal = horizontal;
  return strip;
}

void IGraphics::CreateBackBuffer()
{
  // The old pixels are not carried over, so everything must be painted again, and pointers to the
  // old bitmap die here.
  delete backBuffer;
  backBuffer = new RasterSysBitmap(width, height);
}

bool IGraphics::BlitStripFrame(const IImageStrip* strip, const IBounds* dest, int srcX, int srcY,
                               const IImageBlend* blend)
{
  if (!strip || !dest || !strip->bitmap || !backBuffer)
    return false;
  // What is cut off at the left or top must be skipped in the source too: with dest->left 10,
  // clip.left 15 and srcX 0, sx becomes 5.
  const IBounds clip = dest->Intersection(paintRegion);
  if (clip.Empty())
    return true;
  // 64-bit on the way: extreme bounds must not overflow the offsets.
  const long long sx = static_cast<long long>(srcX) + clip.left - dest->left;
  const long long sy = static_cast<long long>(srcY) + clip.top - dest->top;
  const long long w = static_cast<long long>(clip.right) - clip.left;
  const long long h = static_cast<long long>(clip.bottom) - clip.top;
  // RasterBlit takes int, so values that would not survive the casts below draw nothing.
  if (w <= 0 || h <= 0 || sx > INT32_MAX || sy > INT32_MAX || sx < INT32_MIN || sy < INT32_MIN || w > INT32_MAX ||
      h > INT32_MAX)
    return true;
  int mode = RasterBlitCopy;
  bool useAlpha = true;
  float weight = 1.0f;
  if (blend) {
    weight = blend->weight;
    if (blend->mode == BlendReplace)
      useAlpha = false;
    else if (blend->mode == BlendAdditive)
      mode = RasterBlitAdd;
    else if (blend->mode == BlendDodge)
      mode = RasterBlitDodge;
  }
  RasterBlit(backBuffer, strip->bitmap, clip.left, clip.top, static_cast<int>(sx), static_cast<int>(sy),
             static_cast<int>(w), static_cast<int>(h), weight, mode, useAlpha);
  return true;
}

bool IGraphics::RenderText(ITextStyle* style, const char* text, const IBounds* rect)
{
  if (!rect)
    return false;
  IBounds r = *rect;
  return DrawOrMeasureText(style, text, &r, false);
}

bool IGraphics::MeasureText(ITextStyle* style, const char* text, IBounds* rect)
{
  return DrawOrMeasureText(style, text, rect, true);
}

namespace {
RasterCachedFont* ResolveFont(ITextStyle* style)
{
  if (style->cachedFont)
    return style->cachedFont;
  IFontCache& cache = IFontCache::Instance();
  RasterCachedFont* font = cache.Find(style->size, style->orientation, style->style, style->face);
  if (!font) {
    font = RasterCreateFont(*style);  // outside the lock; a refusal is not cached
    if (!font)
      return nullptr;
    cache.Add(style->size, style->orientation, style->style, style->face, font);
  }
  // Remembered only on success, so a style whose font was refused tries again on its next use.
  style->cachedFont = font;
  return font;
}
}  // namespace

bool IGraphics::DrawOrMeasureText(ITextStyle* style, const char* text, IBounds* rect, bool measure)
{
  // Empty text succeeds even without a style, and a measurement then leaves rect as it was.
  if (!text || !text[0])
    return true;
  if (!style || !rect)
    return false;
  RasterCachedFont* font = ResolveFont(style);
  if (!font)
    return false;
  const uint32_t colour = style->color.Packed();
  // Styles can share one cached font, so the colour has to be set on every use.
  font->SetTextColour(colour);
  int flags = RasterTextNoClip;
  if ((colour >> 24) != 255u)
    flags |= RasterTextUseAlpha;
  if (style->align == AlignCentre)
    flags |= RasterTextCentre;
  else if (style->align != AlignNear)
    flags |= RasterTextRight;

  if (!measure) {
    RasterTextRect r;
    r.left = rect->left;
    r.top = rect->top;
    r.right = rect->right;
    r.bottom = rect->bottom;
    return font->DrawString(backBuffer, text, &r, flags);
  }
  RasterTextRect extent;
  if (!font->DrawString(backBuffer, text, &extent, flags | RasterTextMeasure))
    return false;
  const int textWidth = extent.right - extent.left;
  const int textHeight = extent.bottom - extent.top;
  if (style->align == AlignNear) {
    rect->right = rect->left + textWidth;
  } else if (style->align == AlignCentre) {
    // Centres the text in the old width: 10 to 110 gives mid 60, and a text 31 wide then spans 45
    // to 76. Summing as float keeps large edges from overflowing int.
    const float mid = (static_cast<float>(rect->left) + static_cast<float>(rect->right)) * 0.5f;
    rect->left = static_cast<int>(mid) - textWidth / 2;
    rect->right = rect->left + textWidth;
  } else {
    rect->left = rect->right - textWidth;
  }
  rect->bottom = rect->top + textHeight;
  return true;
}

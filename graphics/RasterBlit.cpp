/*
 * Combines a rectangle of one bitmap into another by weight and mode. RasterBlit clips the
 * rectangle on both axes, scales the weight to 0 to 255 and picks a pixel operation, which
 * BlendRows runs over the rows. The effective alpha given to that operation is the source alpha
 * times the weight, or the weight alone when source alpha is off. Clipping has to come before the
 * pixel addresses are formed, since the row loops test no bounds.
 */
#include "graphics/RasterBlit.h"

#include <cstdint>
#include <cstring>

namespace {

inline uint32_t Channel(uint32_t p, int shift)
{
  return (p >> shift) & 255u;
}
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
  return (a << 24) | (r << 16) | (g << 8) | b;
}
// x / 255 rounded, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x)
{
  // At the top of the range, 65025 + 128 is 65153; adding its upper part, 254, and shifting gives
  // 255.
  return (x + 128u + ((x + 128u) >> 8)) >> 8;
}
inline uint32_t Limit255(uint32_t x)
{
  return x > 255u ? 255u : x;
}

inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t w)
{
  // For s 200, d 100 and w 128 the sum is 38300, which Div255 turns into 150.
  return Div255(s * w + d * (255u - w));
}

// Copy without alpha at a weight below 1: every channel mixes w : 1 - w.
inline uint32_t ReplaceMixed(uint32_t s, uint32_t d, uint32_t w)
{
  return Pack(Mix(Channel(s, 24), Channel(d, 24), w), Mix(Channel(s, 16), Channel(d, 16), w),
              Mix(Channel(s, 8), Channel(d, 8), w), Mix(Channel(s, 0), Channel(d, 0), w));
}

// Source-over: colours move towards the source by the effective alpha, the
// destination alpha grows by it.
inline uint32_t Over(uint32_t s, uint32_t d, uint32_t ea)
{
  if (ea == 0)
    return d;
  if (ea == 255)
    return s | 0xFF000000u;
  return Pack(Limit255(Channel(d, 24) + ea), Mix(Channel(s, 16), Channel(d, 16), ea),
              Mix(Channel(s, 8), Channel(d, 8), ea), Mix(Channel(s, 0), Channel(d, 0), ea));
}

inline uint32_t AddChannel(uint32_t s, uint32_t d, uint32_t ea)
{
  return Limit255(d + Div255(s * ea));
}

inline uint32_t Add(uint32_t s, uint32_t d, uint32_t ea)
{
  if (ea == 0)
    return d;
  return Pack(Limit255(Channel(d, 24) + ea), AddChannel(Channel(s, 16), Channel(d, 16), ea),
              AddChannel(Channel(s, 8), Channel(d, 8), ea), AddChannel(Channel(s, 0), Channel(d, 0), ea));
}

// d / (1 - s * ea): a source at full strength saturates every lit channel.
inline uint32_t DodgeChannel(uint32_t s, uint32_t d, uint32_t ea)
{
  const uint32_t scaled = Div255(s * ea);
  // Handled apart because the divisor below would be 0; a black channel stays black.
  if (scaled >= 255u)
    return d == 0 ? 0u : 255u;
  // With s 255 and ea 128, scaled is 128, so d 100 becomes 25500 / 127, cut to 200.
  return Limit255((d * 255u) / (255u - scaled));
}

inline uint32_t Dodge(uint32_t s, uint32_t d, uint32_t ea)
{
  if (ea == 0)
    return d;
  return Pack(Limit255(Channel(d, 24) + ea), DodgeChannel(Channel(s, 16), Channel(d, 16), ea),
              DodgeChannel(Channel(s, 8), Channel(d, 8), ea), DodgeChannel(Channel(s, 0), Channel(d, 0), ea));
}

template <typename Op>
void BlendRows(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, uint32_t weight,
               bool useSourceAlpha, Op op)
{
  for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    for (int x = 0; x < w; ++x) {
      const uint32_t s = src[x];
      const uint32_t ea = useSourceAlpha ? Div255(Channel(s, 24) * weight) : weight;
      dst[x] = op(s, dst[x], ea);
    }
  }
}

// 64-bit fields keep the sums in ClipAxis from overflowing for any int arguments.
struct Block
{
  int64_t dx, dy, sx, sy, w, h;
};

// Cuts one axis of the block to both bitmaps.
void ClipAxis(int64_t& d, int64_t& s, int64_t& len, int64_t srcLen, int64_t dstLen)
{
  // Cutting the start on one side moves the other side by the same amount. With d -5, s 0, len 20,
  // a long source and dstLen 10, s becomes 5 and len shrinks to 15, then to 10. It may end at zero
  // or below, which the caller tests.
  if (s < 0) {
    d -= s;
    len += s;
    s = 0;
  }
  if (s + len > srcLen)
    len = srcLen - s;
  if (d < 0) {
    s -= d;
    len += d;
    d = 0;
  }
  if (d + len > dstLen)
    len = dstLen - d;
}

}  // namespace

bool RasterBlit(RasterBitmap* destination, const RasterBitmap* source, int dstX, int dstY, int srcX, int srcY, int w,
                int h, float weight, int mode, bool useSourceAlpha)
{
  if (!destination || !source)
    return false;
  // Written as a negation so that a NaN weight is caught too.
  if (!(weight > 0.0f))
    return true;
  if (weight > 1.0f)
    weight = 1.0f;
  uint32_t* dstPixels = destination->Pixels();
  const uint32_t* srcPixels = source->Pixels();
  if (!dstPixels || !srcPixels)
    return true;

  Block b = {dstX, dstY, srcX, srcY, w, h};
  ClipAxis(b.dx, b.sx, b.w, source->Width(), destination->Width());
  ClipAxis(b.dy, b.sy, b.h, source->Height(), destination->Height());
  if (b.w <= 0 || b.h <= 0)
    return true;

  destination->FlushNativeDrawing();
  const int dstStride = destination->RowPixels();
  const int srcStride = source->RowPixels();
  uint32_t* dst = dstPixels + b.dy * dstStride + b.dx;
  const uint32_t* src = srcPixels + b.sy * srcStride + b.sx;
  const int cw = static_cast<int>(b.w);
  const int ch = static_cast<int>(b.h);
  const uint32_t wf = static_cast<uint32_t>(weight * 255.0f + 0.5f);
  // A tiny weight such as 0.001 rounds to 0 and would leave the pixels unchanged.
  if (wf == 0)
    return true;

  if (mode == RasterBlitAdd) {
    BlendRows(dst, dstStride, src, srcStride, cw, ch, wf, useSourceAlpha, Add);
  } else if (mode == RasterBlitDodge) {
    BlendRows(dst, dstStride, src, srcStride, cw, ch, wf, useSourceAlpha, Dodge);
  } else if (useSourceAlpha) {
    BlendRows(dst, dstStride, src, srcStride, cw, ch, wf, true, Over);
  } else if (wf == 255) {
    // Copied row by row, since either stride may be wider than the clipped part.
    for (int y = 0; y < ch; ++y)
      std::memcpy(dst + y * dstStride, src + y * srcStride, sizeof(uint32_t) * cw);
  } else {
    BlendRows(dst, dstStride, src, srcStride, cw, ch, wf, false, ReplaceMixed);
  }
  return true;
}

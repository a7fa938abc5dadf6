#pragma once
#include <cstddef>
#include <cstdint>

class RasterMemBitmap;

// Decodes a PNG held in memory into straight-alpha 0xAARRGGBB pixels, for
// every colour type and bit depth. Answers a new bitmap the caller owns, or
// null when the bytes are not a PNG or decoding fails. Any thread.
RasterMemBitmap* RasterDecodePng(const uint8_t* bytes, size_t length);

// Largest width or height accepted; bigger images are refused rather than
// allocated (the editor's largest image is 3000 rows).
constexpr int kRasterPngMaxSide = 8192;

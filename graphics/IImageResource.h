#pragma once
#include <cstddef>
#include <cstdint>

class RasterBitmap;

// The platform-neutral steps of loading an image resource, shared by the
// window's LoadImageResource and by tests that load from memory or files.

// Whether name ends in png (any case): the text after the last '.', or after
// the first character when there is no '.'. Any thread.
bool ImageNameIsPng(const char* name);

// Decodes resource bytes: 7 bytes or fewer, or bytes that are not a decodable
// PNG, give null. The caller owns the result. Any thread.
RasterBitmap* DecodeImageResource(const uint8_t* bytes, size_t length);

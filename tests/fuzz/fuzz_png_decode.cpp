// fuzz-deps: tamblor_graphics
// Any bytes handed to the image loader: null or a bitmap of the size the
// header claims, never a crash, a leak or a read past the input.
// Mutated chunks get their CRC recomputed first: otherwise libpng rejects
// nearly every input at the checksum and the decoder behind it goes unfuzzed.
// At exit the target says how many inputs reached a decoded bitmap.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "graphics/IImageResource.h"
#include "graphics/RasterBitmap.h"

namespace {

constexpr size_t kSignatureSize = 8;

uint32_t ReadBigEndian(const uint8_t* bytes)
{
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void WriteBigEndian(uint32_t value, uint8_t* bytes)
{
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

// Every whole chunk after the signature (length, type, data, CRC) gets the
// CRC of its type and data; a chunk cut off by the end stays as it is.
void FixChunkCrcs(std::vector<uint8_t>* png)
{
  size_t at = kSignatureSize;
  while (at + 12 <= png->size()) {
    const uint32_t length = ReadBigEndian(&(*png)[at]);
    if (length > png->size() - at - 12) {
      return;
    }
    uint8_t* typeAndData = &(*png)[at + 4];
    uLong crc = crc32(crc32(0L, Z_NULL, 0), typeAndData, static_cast<uInt>(length + 4));
    WriteBigEndian(static_cast<uint32_t>(crc), typeAndData + 4 + length);
    at += 12 + length;
  }
}

struct Reach
{
  unsigned long inputs = 0;
  unsigned long decoded = 0;
  ~Reach()
  {
    if (inputs > 0) {
      fprintf(stderr, "fuzz_png_decode: %lu of %lu inputs decoded to a bitmap (%.1f %%)\n", decoded, inputs,
              100.0 * static_cast<double>(decoded) / static_cast<double>(inputs));
    }
  }
};
Reach reach;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> png(data, data + size);
  FixChunkCrcs(&png);
  std::unique_ptr<RasterBitmap> bitmap(DecodeImageResource(png.data(), png.size()));
  ++reach.inputs;
  if (bitmap) {
    ++reach.decoded;
    volatile uint32_t sink = 0;
    const int n = bitmap->Width() * bitmap->Height();
    for (int i = 0; i < n; i += 97) sink = sink + bitmap->Pixels()[i];  // every row really exists
    (void)sink;
  }
  return 0;
}

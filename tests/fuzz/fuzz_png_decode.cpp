// fuzz-deps: tamblor_graphics
// Any bytes handed to the image loader: null or a bitmap of the size the
// header claims, never a crash, a leak or a read past the input.
// Mutations know the file format: they change one chunk, or the inflated
// image data behind the IDAT chunks, and then write valid lengths, zlib
// streams and CRCs. Plain byte mutations would nearly always end at libpng's
// CRC or zlib check, and the decoder behind them would go unfuzzed. At exit
// the target says how many inputs reached a decoded bitmap.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/IImageResource.h"
#include "graphics/RasterBitmap.h"

// libFuzzer's byte mutator (the ctest driver has its own).
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kMaxInflated = 1u << 20;
// Images up to this many bytes of rows get rows to match; larger ones would
// cost more time per input than their extra size finds.
constexpr size_t kMaxPromisedRows = 1u << 12;

struct Chunk
{
  uint8_t type[4];
  Bytes data;
  bool IsImageData() const { return std::memcmp(type, "IDAT", 4) == 0; }
};

uint32_t ReadBigEndian(const uint8_t* bytes)
{
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void AppendBigEndian(uint32_t value, Bytes* out)
{
  for (int i = 0; i < 4; ++i) {
    out->push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
  }
}

// The whole chunks after the signature; a cut-off tail is dropped, so an
// earlier mutation that cut the file does not end its line of descendants.
// False without the signature.
bool Parse(const uint8_t* data, size_t size, std::vector<Chunk>* chunks)
{
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return false;
  }
  size_t at = sizeof kSignature;
  while (at < size) {
    if (size - at < 12) {
      break;
    }
    const uint32_t length = ReadBigEndian(data + at);
    if (length > size - at - 12) {
      break;
    }
    Chunk chunk;
    std::memcpy(chunk.type, data + at + 4, 4);
    chunk.data.assign(data + at + 8, data + at + 8 + length);
    chunks->push_back(chunk);
    at += 12 + length;
  }
  return true;
}

Bytes Serialize(const std::vector<Chunk>& chunks)
{
  Bytes out(kSignature, kSignature + sizeof kSignature);
  for (const Chunk& chunk : chunks) {
    AppendBigEndian(static_cast<uint32_t>(chunk.data.size()), &out);
    const size_t typeAt = out.size();
    out.insert(out.end(), chunk.type, chunk.type + 4);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    uLong crc = crc32(crc32(0L, Z_NULL, 0), &out[typeAt], static_cast<uInt>(chunk.data.size() + 4));
    AppendBigEndian(static_cast<uint32_t>(crc), &out);
  }
  return out;
}

// What inflates of the stream, also of a damaged one: re-deflated, it is a
// valid stream again.
bool Inflate(const Bytes& compressed, Bytes* raw)
{
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) {
    return false;
  }
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  uint8_t buffer[4096];
  int status = Z_OK;
  while (status == Z_OK && raw->size() <= kMaxInflated) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    raw->insert(raw->end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END || !raw->empty();
}

Bytes Deflate(const Bytes& raw)
{
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes compressed(size);
  if (compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
    return Bytes();
  }
  compressed.resize(size);
  return compressed;
}

// libFuzzer's mutations on one buffer, growing it to at most `room` bytes.
void MutateBytes(Bytes* bytes, size_t room)
{
  if (bytes->empty()) {
    bytes->push_back(0);
  }
  size_t size = bytes->size();
  bytes->resize(std::max(room, size));
  bytes->resize(LLVMFuzzerMutate(bytes->data(), size, bytes->size()));
}

// Bytes per row after the filter byte, from a non-interlaced IHDR; 0 otherwise.
size_t RowBytes(const std::vector<Chunk>& chunks, uint32_t* height)
{
  if (chunks.empty() || std::memcmp(chunks[0].type, "IHDR", 4) != 0 || chunks[0].data.size() != 13) {
    return 0;
  }
  const Bytes& header = chunks[0].data;
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  const int colourType = header[9];
  if (colourType > 6 || kChannels[colourType] == 0 || header[12] != 0) {
    return 0;
  }
  const uint64_t bits = uint64_t{ReadBigEndian(&header[0])} * kChannels[colourType] * header[8];
  *height = ReadBigEndian(&header[4]);
  return static_cast<size_t>((bits + 7) / 8);
}

// Every row starts with one of the five filter types.
void KeepFiltersValid(Bytes* raw, size_t rowBytes)
{
  for (size_t at = 0; rowBytes > 0 && at < raw->size(); at += rowBytes + 1) {
    (*raw)[at] %= 5;
  }
}

// The image data as one stream, mutated, then mostly cut or padded to the
// rows the header promises and given valid filter types: that is what gets
// past the row checks into the filters and transforms.
bool MutateImageData(std::vector<Chunk>* chunks, std::minstd_rand& random)
{
  Bytes compressed;
  size_t first = chunks->size();
  for (size_t i = 0; i < chunks->size(); ++i) {
    if ((*chunks)[i].IsImageData()) {
      first = std::min(first, i);
      compressed.insert(compressed.end(), (*chunks)[i].data.begin(), (*chunks)[i].data.end());
    }
  }
  Bytes raw;
  if (first == chunks->size() || !Inflate(compressed, &raw)) {
    return false;
  }
  MutateBytes(&raw, raw.size() + 64);
  uint32_t height = 0;
  const size_t rowBytes = RowBytes(*chunks, &height);
  const uint64_t promised = (uint64_t{rowBytes} + 1) * height;
  if (rowBytes > 0 && promised <= kMaxPromisedRows && random() % 16 != 0) {
    raw.resize(static_cast<size_t>(promised));
    KeepFiltersValid(&raw, rowBytes);
  }
  Chunk merged = (*chunks)[first];
  merged.data = Deflate(raw);
  std::vector<Chunk> rebuilt;
  for (size_t i = 0; i < chunks->size(); ++i) {
    if (i == first) {
      rebuilt.push_back(merged);
    } else if (!(*chunks)[i].IsImageData()) {
      rebuilt.push_back((*chunks)[i]);
    }
  }
  chunks->swap(rebuilt);
  return true;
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
  std::unique_ptr<RasterBitmap> bitmap(DecodeImageResource(data, size));
  ++reach.inputs;
  if (bitmap) {
    ++reach.decoded;
    volatile uint32_t sink = 0;
    const int n = bitmap->Width() * bitmap->Height();
    for (int i = 0; i < n; i += 97)
      sink = sink + bitmap->Pixels()[i];  // every row really exists
    (void)sink;
  }
  return 0;
}

// One mutation: mostly of the image data, sometimes of another chunk, and
// now and then of the raw bytes (which reaches the structure checks).
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
  std::minstd_rand random(seed);
  std::vector<Chunk> chunks;
  if (random() % 16 == 0 || !Parse(data, size, &chunks) || chunks.empty()) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  // A file cut before its end chunk gets one again: libpng reads up to it.
  if (std::memcmp(chunks.back().type, "IEND", 4) != 0) {
    Chunk end = {{'I', 'E', 'N', 'D'}, Bytes()};
    chunks.push_back(end);
  }
  if (random() % 4 == 0 || !MutateImageData(&chunks, random)) {
    Chunk& chunk = chunks[random() % chunks.size()];
    MutateBytes(&chunk.data, chunk.data.size() + 16);
  }
  Bytes mutated = Serialize(chunks);
  if (mutated.size() > maxSize) {
    return size;
  }
  std::memcpy(data, mutated.data(), mutated.size());
  return mutated.size();
}

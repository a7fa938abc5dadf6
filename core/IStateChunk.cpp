/*
 * Stores typed items back to back in one heap block and reads them again by position. Writers
 * encode to little-endian bytes and append through PutBytes, which relies on Resize for room.
 * Readers first have End check that the whole item lies within the bytes in use, then answer the
 * position after it, so each result feeds the next read. The header functions build on the same
 * integer calls.
 */
#include "core/IStateChunk.h"

#include "core/BoundedText.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kAllocatorOverhead = 96;
constexpr int64_t kPage = 4096;
constexpr int64_t kMaxStep = 4194304;
constexpr int64_t kReleaseSteps = 4;

// Capacity for n bytes in use: grows by about half, in whole pages including
// the allocator's own bookkeeping, so repeated small puts rarely reallocate.
int64_t CapacityFor(int64_t n, int64_t granularity)
{
  // For n = 10000 the step 5000 is cut to 4096; 14192 bytes with the overhead hold 3 whole pages,
  // so the capacity is 12288 - 96 = 12192. The minimum step of one page outweighs the final
  // rounding down, which keeps the result above n.
  int64_t step = n / 2 > granularity ? n / 2 : granularity;
  if (granularity < kPage) {
    return n + step;
  }
  step -= step % kPage;
  if (step < kPage) {
    step = kPage;
  }
  if (step > kMaxStep) {
    step = kMaxStep;
  }
  return ((n + step + kAllocatorOverhead) / kPage) * kPage - kAllocatorOverhead;
}

void StoreLittleEndian(uint8_t* to, uint64_t v, int width)
{
  // Shifting fixes the byte order whatever the machine's own: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < width; ++i) {
    to[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

uint64_t LoadLittleEndian(const uint8_t* from, int width)
{
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    v |= static_cast<uint64_t>(from[i]) << (8 * i);
  }
  return v;
}

}  // namespace

IStateChunk::~IStateChunk()
{
  free(bytes);
}

bool IStateChunk::Resize(int n, bool allowRelease)
{
  if (n < 0) {
    return false;
  }
  if (n == size) {
    return true;
  }
  bool grow = n > capacity;
  // Memory is given back only when under half is used and more than 16384 bytes would be spare, so
  // a size that swings a little does not reallocate each time. A capacity of 12192 never shrinks.
  bool shrink = allowRelease && n < size && n < capacity / 2 && n < capacity - kReleaseSteps * kGranularity;
  if (grow || shrink) {
    int64_t newCapacity = CapacityFor(n, kGranularity);
    if (newCapacity > INT32_MAX) {
      return false;
    }
    // The result goes to a separate pointer because a failed realloc leaves the old block valid
    // and still owned here.
    void* moved = realloc(bytes, static_cast<size_t>(newCapacity));
    if (!moved) {
      return false;
    }
    bytes = static_cast<uint8_t*>(moved);
    capacity = static_cast<int>(newCapacity);
  }
  size = n;
  return true;
}

int IStateChunk::GrowZeroed(int n)
{
  int oldSize = size;
  if (!Resize(n, true)) {
    return -1;
  }
  // A smaller n just cuts the chunk; the old size is answered all the same.
  if (n > oldSize) {
    memset(bytes + oldSize, 0, static_cast<size_t>(n - oldSize));
  }
  return oldSize;
}

bool IStateChunk::PutBytes(const void* source, int count)
{
  int oldSize = size;
  // Added in 64 bits, so the sum cannot wrap before it is compared.
  if (count < 0 || static_cast<int64_t>(oldSize) + count > INT32_MAX) {
    return false;
  }
  if (!Resize(oldSize + count, true)) {
    return false;
  }
  // With nothing to copy, either pointer may be null, which memmove does not allow even for zero
  // bytes.
  if (count > 0) {
    memmove(bytes + oldSize, source, static_cast<size_t>(count));
  }
  return true;
}

bool IStateChunk::PutInt32(int32_t v)
{
  uint8_t encoded[4];
  StoreLittleEndian(encoded, static_cast<uint32_t>(v), 4);
  return PutBytes(encoded, 4);
}

bool IStateChunk::PutDouble(double v)
{
  uint64_t raw = 0;
  // Copies the bit pattern; a cast would convert the number and lose its fraction.
  memcpy(&raw, &v, sizeof raw);
  uint8_t encoded[8];
  StoreLittleEndian(encoded, raw, 8);
  return PutBytes(encoded, 8);
}

bool IStateChunk::PutBoolean(bool v)
{
  uint8_t encoded = v ? 1 : 0;
  return PutBytes(&encoded, 1);
}

bool IStateChunk::PutString(const char* text)
{
  if (!text) {
    text = "";
  }
  size_t length = strlen(text);
  // Checks length prefix and text together before writing either: "abc" needs 4 + 3 = 7 bytes.
  if (length > static_cast<size_t>(INT32_MAX - 4) ||
      static_cast<int64_t>(size) + 4 + static_cast<int64_t>(length) > INT32_MAX) {
    return false;
  }
  int oldSize = size;
  if (!PutInt32(static_cast<int32_t>(length))) {
    return false;
  }
  if (!PutBytes(text, static_cast<int>(length))) {
    // Going back to a smaller size without release never reallocates, so this step cannot fail.
    Resize(oldSize, false);  // no half-written item
    return false;
  }
  return true;
}

bool IStateChunk::AppendChunk(const IStateChunk& other)
{
  int count = other.size;
  if (count == 0) {
    return true;
  }
  if (&other == this) {
    // Appending to itself: the source moves with the block when it grows.
    int oldSize = size;
    if (!Resize(oldSize + count, true)) {
      return false;
    }
    memmove(bytes + oldSize, bytes, static_cast<size_t>(count));
    return true;
  }
  return PutBytes(other.bytes, count);
}

int IStateChunk::End(int position, int64_t width) const
{
  // The end may equal the size: with 10 bytes in use, 4 bytes at position 6 fit and 5 do not. The
  // 64-bit sum keeps a huge stored length from wrapping past the check.
  if (position < 0 || width < 0 || static_cast<int64_t>(position) + width > size) {
    return -1;
  }
  return static_cast<int>(position + width);
}

int IStateChunk::GetInt32(int32_t* out, int position) const
{
  int next = End(position, 4);
  if (next < 0 || !out) {
    return -1;
  }
  *out = static_cast<int32_t>(static_cast<uint32_t>(LoadLittleEndian(bytes + position, 4)));
  return next;
}

int IStateChunk::GetDouble(double* out, int position) const
{
  int next = End(position, 8);
  if (next < 0 || !out) {
    return -1;
  }
  uint64_t raw = LoadLittleEndian(bytes + position, 8);
  memcpy(out, &raw, sizeof raw);
  return next;
}

int IStateChunk::GetBoolean(bool* out, int position) const
{
  int next = End(position, 1);
  if (next < 0 || !out) {
    return -1;
  }
  *out = bytes[position] != 0;
  return next;
}

int IStateChunk::StringSpan(int position, int32_t* length) const
{
  int32_t stored = 0;
  int start = GetInt32(&stored, position);
  if (start < 0 || stored < 0 || End(start, stored) < 0) {
    return -1;
  }
  *length = stored;
  return start;
}

int IStateChunk::GetString(std::string* out, int position) const
{
  int32_t length = 0;
  int start = StringSpan(position, &length);
  if (start < 0 || !out) {
    return -1;
  }
  const char* text = reinterpret_cast<const char*>(bytes + start);
  size_t kept = length > 0 ? strnlen(text, static_cast<size_t>(length)) : 0;
  out->assign(kept > 0 ? text : "", kept);
  // Skips the stored length, not the kept one, so a zero byte inside the text does not misplace
  // the next read.
  return start + length;
}

int IStateChunk::GetString(char* out, int outSize, int position) const
{
  int32_t length = 0;
  int start = StringSpan(position, &length);
  if (start < 0 || !out || outSize <= 0) {
    return -1;
  }
  CopyBounded(out, static_cast<size_t>(outSize), reinterpret_cast<const char*>(bytes + start),
              length > 0 ? static_cast<size_t>(length) : 0);
  return start + length;
}

bool WriteChunkHeader(IStateChunk* chunk)
{
  if (!chunk) {
    return false;
  }
  chunk->Clear();
  return chunk->PutInt32(kChunkMagic) && chunk->PutInt32(kChunkFormatVersion);
}

int ReadChunkHeader(IStateChunk* chunk, int* position)
{
  if (!chunk || !position) {
    return 0;
  }
  int32_t magic = 0;
  int next = chunk->GetInt32(&magic, *position);
  if (next < 0 || magic != kChunkMagic) {
    return 0;
  }
  int32_t version = 0;
  next = chunk->GetInt32(&version, next);
  if (next < 0) {
    *position = -1;
    return 0;
  }
  *position = next;
  return version;
}

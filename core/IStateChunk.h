#pragma once
#include <cstdint>
#include <string>

// Growable byte buffer for saved state. Items are little-endian and written
// back to back: int32 (4 bytes), double (8, IEEE 754), boolean (1 byte),
// string (int32 length, then the bytes, no terminator), chunk (raw bytes).
// Reads take a byte position and answer the next one, or -1 on failure; a
// failed read never touches its output and never reads outside the bytes in
// use. No lock of its own; not for the audio thread (it allocates).
class IStateChunk
{
public:
  IStateChunk() = default;
  ~IStateChunk();
  IStateChunk(const IStateChunk&) = delete;
  IStateChunk& operator=(const IStateChunk&) = delete;

  int Size() const { return size; }
  int Capacity() const { return capacity; }
  // The bytes in use, or null when there are none.
  uint8_t* Data() { return size > 0 ? bytes : nullptr; }
  const uint8_t* Data() const { return size > 0 ? bytes : nullptr; }

  void Clear() { Resize(0, true); }
  // Changes the number of bytes in use; new bytes are undefined. False (and
  // nothing changed) when memory cannot be had or n is negative.
  bool Resize(int n, bool allowRelease);
  // Resizes to n and zeroes every byte past the old size. Answers the old
  // size, or -1 when the chunk could not grow (size and bytes unchanged).
  int GrowZeroed(int n);

  // Appends one item; false (nothing written) when the chunk cannot grow.
  bool PutInt32(int32_t v);
  bool PutDouble(double v);
  bool PutBoolean(bool v);
  bool PutString(const char* text);
  bool AppendChunk(const IStateChunk& other);

  int GetInt32(int32_t* out, int position) const;
  int GetDouble(double* out, int position) const;
  int GetBoolean(bool* out, int position) const;
  // The text ends early at a zero byte among the stored characters.
  int GetString(std::string* out, int position) const;
  // Same, into a caller's field of outSize bytes: cut to outSize - 1
  // characters and always terminated (the answer still skips the whole item).
  int GetString(char* out, int outSize, int position) const;

  static constexpr int kGranularity = 4096;

private:
  bool PutBytes(const void* source, int count);
  // Position after `width` bytes at position, or -1 when they are not all in use.
  int End(int position, int64_t width) const;
  // Where a stored string's characters start, and how many there are.
  int StringSpan(int position, int32_t* length) const;

  uint8_t* bytes = nullptr;
  int size = 0;
  int capacity = 0;
};

// Header of a chunk handed to the host: magic "tffp" and the format version.
constexpr int32_t kChunkMagic = 0x70666674;
constexpr int32_t kChunkFormatVersion = 0x10000;

// Clears the chunk and writes the header; false when it could not be written.
bool WriteChunkHeader(IStateChunk* chunk);
// Answers the format version and moves *position past the header; answers 0
// and leaves *position alone when there is no header; answers 0 and sets
// *position to -1 when the magic is there but the version is cut off.
int ReadChunkHeader(IStateChunk* chunk, int* position);

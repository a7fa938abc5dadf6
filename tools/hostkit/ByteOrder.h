/*
 * Packs and unpacks numbers by shifting, so the byte order of the machine does not matter. Readers
 * check no bounds: the caller guarantees as many bytes as the width. Floating-point values travel
 * as bit patterns through the integer functions.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace hostkit {

// Fixed-order integer and float packing for the file formats. Any thread.

inline uint32_t ReadBigEndian32(const uint8_t* p)
{
  // The casts come before the shifts because a byte promotes to signed int, where 0x80 shifted by
  // 24 would not fit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t ReadBigEndian24(const uint8_t* p)
{
  // The bytes 07 A1 20 give 0x07A120, or 500000.
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

inline uint16_t ReadBigEndian16(const uint8_t* p)
{
  return uint16_t((p[0] << 8) | p[1]);
}

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint16_t ReadLittleEndian16(const uint8_t* p)
{
  return uint16_t(p[0] | (p[1] << 8));
}

inline uint64_t ReadLittleEndian64(const uint8_t* p)
{
  return uint64_t(ReadLittleEndian32(p)) | (uint64_t(ReadLittleEndian32(p + 4)) << 32);
}

inline float FloatFromBits(uint32_t bits)
{
  float value;
  // Copying the bytes avoids the undefined behavior of a pointer cast; 0x3F800000 becomes 1.0f.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline uint32_t BitsFromFloat(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double DoubleFromBits(uint64_t bits)
{
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline uint64_t BitsFromDouble(double value)
{
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline void AppendBigEndian32(std::string* out, uint32_t v)
{
  // Each cast keeps the low eight bits, so 0x01020304 is appended as 01 02 03 04.
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out->append(bytes, 4);
}

inline void AppendLittleEndian32(std::string* out, uint32_t v)
{
  const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out->append(bytes, 4);
}

inline void AppendLittleEndian64(std::string* out, uint64_t v)
{
  // The low half goes first, which keeps all eight bytes in little-endian order.
  AppendLittleEndian32(out, uint32_t(v));
  AppendLittleEndian32(out, uint32_t(v >> 32));
}

inline void AppendLittleEndian16(std::string* out, uint16_t v)
{
  const char bytes[2] = {char(v), char(v >> 8)};
  out->append(bytes, 2);
}

}  // namespace hostkit

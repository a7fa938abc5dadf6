/*
 * Reads program presets from memory. FactoryPreset picks a compiled-in file by index and passes it
 * to ReadProgramPreset, which checks the header and lengths before it copies the name and values
 * out.
 */
#include "clap/ClapFactoryPresets.h"

#include <cstring>

namespace {
// Preset files are big-endian throughout.
uint32_t ReadWord(const unsigned char* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr uint32_t Tag(char a, char b, char c, char d)
{
  // Through uint8_t first, so a negative char cannot spill sign bits into the higher bytes.
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

// Chunk magic, size, kind, version, plugin id, plugin version, value count, name.
constexpr int kKindAt = 8;
constexpr int kPluginIdAt = 16;
constexpr int kCountAt = 24;
constexpr int kNameAt = 28;
constexpr int kValuesAt = kNameAt + kPresetNameLength;
}  // namespace

bool ReadProgramPreset(const unsigned char* bytes, int size, int32_t uniqueId, ClapProgramPreset* out)
{
  if (!bytes || !out || size < kValuesAt)
    return false;
  if (ReadWord(bytes) != Tag('C', 'c', 'n', 'K') || ReadWord(bytes + kKindAt) != Tag('F', 'x', 'C', 'k') ||
      ReadWord(bytes + kPluginIdAt) != static_cast<uint32_t>(uniqueId))
    return false;
  const uint32_t count = ReadWord(bytes + kCountAt);
  // Values start at 28 + 28 = 56, so a full 64 need 56 + 256 = 312 bytes. Extra bytes at the end
  // are accepted.
  if (count > kMaxPresetValues || static_cast<int64_t>(size) < kValuesAt + 4 * static_cast<int64_t>(count))
    return false;
  ClapProgramPreset preset;
  std::memcpy(preset.name, bytes + kNameAt, kPresetNameLength);
  preset.name[kPresetNameLength] = '\0';
  preset.valueCount = static_cast<int>(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The bytes 3F 80 00 00 become the word 0x3F800000, whose bits are the float 1.0.
    const uint32_t word = ReadWord(bytes + kValuesAt + 4 * i);
    std::memcpy(&preset.values[i], &word, sizeof(float));
  }
  *out = preset;
  return true;
}

bool FactoryPreset(int index, int32_t uniqueId, ClapProgramPreset* out)
{
  if (index < 0 || index >= kClapFactoryPresetCount)
    return false;
  return ReadProgramPreset(kClapFactoryPresets[index].bytes, kClapFactoryPresets[index].size, uniqueId, out);
}

/*
 * Turns what a host says about itself into compact codes: its product name into an IHostKind by
 * table search, and its decimal version into a packed one. Neither function keeps state, and
 * unusable input gives 0 from both.
 */
#include "vst/IHostKind.h"

#include <cstring>

namespace {
struct HostNameRow
{
  // Must be lower case, because the name is lowered before the search.
  const char* word;
  IHostKind kind;
};

// Searched in this order: the order decides names that contain several words.
constexpr HostNameRow kHostNames[] = {
    {"cubase", HostKindCubase},
    {"reaper", HostKindReaper},
    {"nuendo", HostKindNuendo},
    {"cakewalk", HostKindCakewalk},
    {"samplitude", HostKindSamplitude},
    {"fruity", HostKindFruity},
    {"live", HostKindLive},
    {"melodyne", HostKindMelodyne},
    {"vstmanlib", HostKindVstmanlib},
    {"aulab", HostKindAulab},
    {"garageband", HostKindGarageband},
    {"forte", HostKindForte},
    {"chainer", HostKindChainer},
    {"audition", HostKindAudition},
    {"orion", HostKindOrion},
    {"sawstudio", HostKindSawstudio},
    {"logic", HostKindLogic},
    {"digital", HostKindDigital},
    {"audiomulch", HostKindAudiomulch},
    {"presonus", HostKindPresonus},
    {"vst3plugintesthost", HostKindVst3plugintesthost},
    {"protools", HostKindProtools},
    {"ardour", HostKindArdour},
    {"standalone", HostKindStandalone},
};

constexpr int kNameBufferSize = 256;

// Single-byte lower-casing of A to Z only, whatever the C locale says.
char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

IHostKind HostKindFromName(const char* productName)
{
  // Zero-filled, so the copy of at most 255 characters stays terminated and a null name matches no
  // row.
  char lowered[kNameBufferSize] = {};
  if (productName) {
    for (int i = 0; i < kNameBufferSize - 1 && productName[i] != '\0'; ++i)
      lowered[i] = LowerAscii(productName[i]);
  }
  // "Nuendo Live" contains two words and gives HostKindNuendo, whose row comes before "live".
  for (const HostNameRow& row : kHostNames) {
    if (std::strstr(lowered, row.word))
      return row.kind;
  }
  return HostKindUnknown;
}

int32_t PackDecimalVersion(intptr_t decimalVersion)
{
  // Hosts answer a small non-negative number; anything else is no version.
  if (decimalVersion < 0 || decimalVersion > 2147483647)
    return 0;
  const int32_t v = static_cast<int32_t>(decimalVersion);
  const int32_t major = v / 10000;
  // Keeps the shift below within a signed 32-bit value.
  if (major > 0x7FFF)
    return 0;
  // 20405 splits into 2, 4 and 5 and packs to 0x020405.
  return (major << 16) + (((v % 10000) / 100) << 8) + (v % 100);
}

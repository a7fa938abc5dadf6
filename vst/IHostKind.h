#pragma once
#include <cstdint>

// Code of the host program an instance runs in, classified from the host's
// product name. Codes are fixed (they are part of what hosts get compared
// against); 6, 10, 11 and 19 are never produced.
typedef int32_t IHostKind;

enum IHostKindCode : int32_t
{
  HostKindNotIdentified = -1,
  HostKindUnknown = 0,
  HostKindReaper = 1,
  HostKindProtools = 2,
  HostKindCubase = 3,
  HostKindNuendo = 4,
  HostKindCakewalk = 5,
  HostKindFruity = 7,
  HostKindSamplitude = 8,
  HostKindLive = 9,
  HostKindMelodyne = 12,
  HostKindVstmanlib = 13,
  HostKindAulab = 14,
  HostKindForte = 15,
  HostKindChainer = 16,
  HostKindAudition = 17,
  HostKindOrion = 18,
  HostKindSawstudio = 20,
  HostKindLogic = 21,
  HostKindGarageband = 22,
  HostKindDigital = 23,
  HostKindStandalone = 24,
  HostKindAudiomulch = 25,
  HostKindPresonus = 26,
  HostKindVst3plugintesthost = 27,
  HostKindArdour = 28,
};

// Table look-up of a product name (case-insensitive substring search; the
// first matching row wins). Null or empty gives HostKindUnknown. Any thread.
IHostKind HostKindFromName(const char* productName);

// Decimal host version (major * 10000 + minor * 100 + patch) packed as
// major << 16 | minor << 8 | patch. Any thread.
int32_t PackDecimalVersion(intptr_t decimalVersion);

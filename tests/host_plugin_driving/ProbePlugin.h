#pragma once
#include <cstdint>

// Side channel of the probe plugin: effVendorSpecific with this index and one
// of the queries as value answers what the probe observed of its host.
constexpr int32_t kProbeVendorIndex = 0x50726F62;  // 'Prob'

enum ProbeQuery : int32_t
{
  ProbeTimeMismatches = 1,  // blocks whose host sample position was not the frames processed so far
  ProbeHostVersion = 2,     // answer to audioMasterVersion
  ProbeProductMatches = 3,  // 1 when audioMasterGetProductString gave "Tamblor Host"
  ProbeProcessCalls = 4,
  ProbeEmptyProcessCalls = 5,  // calls with 0 frames
  ProbeLateEvents = 6,         // events whose deltaFrames fell outside the following block
  ProbeProcessLevel = 7,       // audioMasterGetCurrentProcessLevel during the last block
  ProbeTempoTimes100 = 8,      // tempo the host reported in the last block, times 100
};

// Parameters: 0 "Gain" (output 1 carries it), 1 "Skip Writing" (on: outputs
// left untouched), 2 a name far longer than any host buffer width.
constexpr int kProbeParameters = 3;

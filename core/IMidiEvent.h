#pragma once
#include <cstdint>

// One short MIDI message as the adapter hands it to the plugin. Plain value,
// copied freely; valid on any thread.
struct IMidiEvent
{
  int32_t sampleOffset = 0;  // frame within the current block
  uint8_t statusByte = 0;    // channel in the low four bits
  uint8_t dataByte1 = 0;
  uint8_t dataByte2 = 0;
};

// One system-exclusive message. The bytes are borrowed: valid only during the
// call the record is passed to.
struct ISysExEvent
{
  int32_t sampleOffset = 0;
  int32_t byteCount = 0;
  const uint8_t* bytes = nullptr;
};

#pragma once
// The factory presets compiled into the plugin, as the preset files the VST
// build's users load (program presets of normalized values), and what one of
// them holds once read. Plain data; any thread.
#include <cstdint>

struct ClapPresetFile
{
  const unsigned char* bytes;
  int size;
};

// Defined by the instrument, in the order hosts list them.
extern const ClapPresetFile kClapFactoryPresets[];
extern const int kClapFactoryPresetCount;

constexpr int kPresetNameLength = 28;
constexpr int kMaxPresetValues = 64;

struct ClapProgramPreset
{
  char name[kPresetNameLength + 1] = {};
  int valueCount = 0;
  float values[kMaxPresetValues] = {};
};

// Reads a program preset file for the plugin with that unique id; false for
// anything else (a bank, another plugin's preset, a file cut short).
bool ReadProgramPreset(const unsigned char* bytes, int size, int32_t uniqueId, ClapProgramPreset* out);
// The factory preset at index (0 .. kClapFactoryPresetCount - 1), read; false when out of range.
bool FactoryPreset(int index, int32_t uniqueId, ClapProgramPreset* out);

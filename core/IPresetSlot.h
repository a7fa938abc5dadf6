#pragma once
#include "core/BoundedText.h"
#include "core/IStateChunk.h"

// Preset names hold 255 characters and the terminator.
constexpr int kPresetNameSize = 256;

// One preset: whether it is in use, its name and its saved parameter state
// (the layout SaveState writes). Owned by the plugin base's preset list.
struct IPresetSlot
{
  IPresetSlot() { SetName("empty"); }

  // Copies text, cut to the field; null gives an empty name.
  void SetName(const char* text) { CopyBounded(name, kPresetNameSize, text); }

  bool used = false;
  char name[kPresetNameSize] = {};
  IStateChunk state;
};

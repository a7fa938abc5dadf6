#pragma once
#include "core/IStateChunk.h"

#include <cstring>

// Preset names hold 255 characters and the terminator.
constexpr int kPresetNameSize = 256;

// One preset: whether it is in use, its name and its saved parameter state
// (the layout SaveState writes). Owned by the plugin base's preset list.
struct IPresetSlot
{
  IPresetSlot() { SetName("empty"); }

  // Copies text, cut to the field; null gives an empty name.
  void SetName(const char* text)
  {
    if (!text) {
      text = "";
    }
    size_t length = strnlen(text, kPresetNameSize - 1);
    memcpy(name, text, length);
    name[length] = '\0';
  }

  bool used = false;
  char name[kPresetNameSize] = {};
  IStateChunk state;
};

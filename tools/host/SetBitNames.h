#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

// One named bit of a flag word, as info prints it.
struct NamedBit
{
  uint32_t bit;
  const char* name;
};

// Any thread. The names of the bits set in flags, in table order and one space
// apart; "" when none of them is set.
inline std::string SetBitNames(uint32_t flags, std::initializer_list<NamedBit> names)
{
  std::string text;
  for (const NamedBit& entry : names)
    if (flags & entry.bit)
      text += (text.empty() ? "" : " ") + std::string(entry.name);
  return text;
}

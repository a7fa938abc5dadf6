/*
 * Measures and copies text within byte limits; the copy takes its length from the bounded measure.
 */
#include "core/BoundedText.h"

#include <cstring>

size_t BoundedLength(const char* text, size_t maxLength)
{
  if (!text)
    return 0;
  size_t length = 0;
  while (length < maxLength && text[length] != '\0')
    ++length;
  return length;
}

size_t CopyBounded(char* out, size_t capacity, const char* text, size_t maxRead)
{
  if (!out || capacity == 0)
    return 0;
  // Capacity 4 leaves 3 bytes of text, keeping one for the terminator.
  const size_t length = BoundedLength(text, capacity - 1 < maxRead ? capacity - 1 : maxRead);
  if (length > 0)
    std::memcpy(out, text, length);
  out[length] = '\0';
  return length;
}

#pragma once
#include <cstddef>
#include <cstdint>

// Text copies into fixed-width fields. The destination always ends up
// terminated and nothing is written past capacity bytes. Any thread.

// Length of text, reading at most maxLength bytes (null counts as empty).
size_t BoundedLength(const char* text, size_t maxLength);

// Copies text (null counts as empty) into out, cut to capacity - 1 bytes. It
// reads at most maxRead bytes of text and stops at its terminator, so text
// need not be terminated within maxRead. Answers the number of bytes copied,
// without the terminator.
size_t CopyBounded(char* out, size_t capacity, const char* text, size_t maxRead = SIZE_MAX);

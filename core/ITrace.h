#pragma once

// Framework operations report their own name, a line and a formatted note
// here. Nothing in the product needs the notes, so the hook does nothing; it
// stays a single place to plug a logger into while debugging.
inline void ITraceHook(const char* /*function*/, int /*line*/, const char* /*format*/, ...) {}

#define ITRACE(function, ...) ITraceHook(function, __LINE__, __VA_ARGS__)

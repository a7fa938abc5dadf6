#pragma once
// Which image names the resource loader accepts.

// Any thread. Whether the name's extension (the text after its last '.', or
// after its first character when it has no '.') is "png", ignoring case.
bool NameHasPngExtension(const char* name);

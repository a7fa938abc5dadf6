#pragma once
#include <cstddef>

// The editor images compiled into the native build (the Windows builds carry
// them as "PNG" resources instead).
struct EmbeddedImage
{
  int id;
  const unsigned char* bytes;
  size_t size;
};

extern const EmbeddedImage kEmbeddedImages[];
extern const int kEmbeddedImageCount;

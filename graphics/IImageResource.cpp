/*
 * Screens an image resource before decoding, by the ending of its name and by a minimum length of
 * its bytes.
 */
#include "graphics/IImageResource.h"

#include <cctype>
#include <cstring>

#include "graphics/RasterMemBitmap.h"
#include "graphics/RasterPngDecoder.h"

bool ImageNameIsPng(const char* name)
{
  if (!name || !name[0])
    return false;
  const char* dot = std::strrchr(name, '.');
  const char* extension = dot ? dot + 1 : name + 1;
  const char* png = "png";
  for (int i = 0; i < 3; ++i) {
    // A short extension fails at its terminator, so nothing behind it is read.
    if (std::tolower(static_cast<unsigned char>(extension[i])) != png[i])
      return false;
  }
  return extension[3] == 0;
}

RasterBitmap* DecodeImageResource(const uint8_t* bytes, size_t length)
{
  if (!bytes || length <= 7)
    return nullptr;
  return RasterDecodePng(bytes, length);
}

#include "instrument/EmbeddedImageEditor.h"

#include "graphics/RasterMemBitmap.h"
#include "graphics/RasterPngDecoder.h"
#include "instrument/EmbeddedImages.h"
#include "win/ImageResourceName.h"

namespace
{
// A resource this short cannot even hold the PNG signature.
constexpr size_t kShortestImage = 7;
}  // namespace

RasterBitmap* EmbeddedImageEditor::LoadImageResource(int id, const char* name)
{
  return LoadEmbeddedImage(id, name);
}

RasterBitmap* LoadEmbeddedImage(int id, const char* name)
{
  if (!NameHasPngExtension(name))
    return nullptr;
  for (int i = 0; i < kEmbeddedImageCount; ++i)
  {
    const EmbeddedImage& image = kEmbeddedImages[i];
    if (image.id == id)
      return image.size > kShortestImage ? RasterDecodePng(image.bytes, image.size) : nullptr;
  }
  return nullptr;
}

/*
 * Finds an editor image by id in the compiled-in table and decodes it; the name only has to pass
 * the PNG check and selects nothing.
 */
#include "instrument/EmbeddedImageEditor.h"

#include "graphics/IImageResource.h"
#include "instrument/EmbeddedImages.h"

RasterBitmap* EmbeddedImageEditor::LoadImageResource(int id, const char* name)
{
  return LoadEmbeddedImage(id, name);
}

RasterBitmap* LoadEmbeddedImage(int id, const char* name)
{
  if (!ImageNameIsPng(name))
    return nullptr;
  for (int i = 0; i < kEmbeddedImageCount; ++i) {
    const EmbeddedImage& image = kEmbeddedImages[i];
    if (image.id == id)
      return DecodeImageResource(image.bytes, image.size);
  }
  return nullptr;
}

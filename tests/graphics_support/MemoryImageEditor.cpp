/*
 * Serves image resources from a map in memory and logs the regions it is asked to present.
 */
#include "tests/graphics_support/MemoryImageEditor.h"

#include "graphics/IImageResource.h"

MemoryImageEditor::MemoryImageEditor(IAudioPlugin* owner, int w, int h, int rate) : IGraphics(owner, w, h, rate) {}

RasterBitmap* MemoryImageEditor::LoadImageResource(int id, const char* name)
{
  if (!ImageNameIsPng(name))
    return nullptr;
  auto found = resources.find(id);
  if (found == resources.end())
    return nullptr;
  // Counted before decoding, so bytes that fail to decode still count, while a non-png name or an
  // unknown id does not.
  ++resourceLoads;
  return DecodeImageResource(found->second.data(), found->second.size());
}

bool MemoryImageEditor::PresentRegion(const IBounds* region)
{
  presented.push_back(*region);
  return true;
}

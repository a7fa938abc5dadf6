#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "graphics/IGraphics.h"

// An editor whose image resources live in memory, keyed by id, and that
// records what it presents. Ids are process-wide (the image cache is), so
// every test uses ids of its own.
class MemoryImageEditor : public IGraphics
{
public:
  MemoryImageEditor(IAudioPlugin* plugin, int width, int height, int frameRate = 25);

  // Same contract as the window: png name, resource present, > 7 bytes, decodable.
  RasterBitmap* LoadImageResource(int id, const char* name) override;
  bool PresentRegion(const IBounds* region) override;

  std::map<int, std::vector<uint8_t>> resources;
  std::vector<IBounds> presented;
  int resourceLoads = 0;
};

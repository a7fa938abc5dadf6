#pragma once
#include "graphics/IGraphics.h"

class RasterBitmap;

// Any thread. Decodes image id from the copies compiled into the library, by
// the same contract as the Windows window's resource loader (the name must
// end in png, the image must be longer than 7 bytes and decodable); null otherwise.
RasterBitmap* LoadEmbeddedImage(int id, const char* name);

// The editor core without a window, loading its images from the copies
// compiled into the library: the native build's editor. Every control works
// (routing, values, painting into the back buffer); no window ever opens.
class EmbeddedImageEditor : public IGraphics
{
public:
  using IGraphics::IGraphics;

  // Plugin constructor. Same contract as the window's resource loader.
  RasterBitmap* LoadImageResource(int id, const char* name) override;
};

#pragma once
#include "graphics/IGraphics.h"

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

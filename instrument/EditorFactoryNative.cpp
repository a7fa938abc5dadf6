#include "instrument/EditorFactory.h"

#include "graphics/IGraphics.h"

IGraphics* CreatePlatformEditor(IAudioPlugin* plugin, int width, int height, int frameRate)
{
  return new IGraphics(plugin, width, height, frameRate);
}

/*
 * Builds the native editor, whose images come from the compiled-in copies.
 */
#include "instrument/EditorFactory.h"

#include "instrument/EmbeddedImageEditor.h"

IGraphics* CreatePlatformEditor(IAudioPlugin* plugin, int width, int height, int frameRate)
{
  return new EmbeddedImageEditor(plugin, width, height, frameRate);
}

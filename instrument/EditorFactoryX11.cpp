#include "instrument/EditorFactory.h"

#include "instrument/EmbeddedImageEditor.h"
#include "x11/IGraphicsX11.h"

IGraphics* CreatePlatformEditor(IAudioPlugin* plugin, int width, int height, int frameRate)
{
  auto* editor = new IGraphicsX11(plugin, width, height, frameRate);
  // Before any image is loaded: the images are compiled into the library.
  editor->SetImageSource(LoadEmbeddedImage);
  return editor;
}

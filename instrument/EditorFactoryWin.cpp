#include "instrument/EditorFactory.h"

#include "core/ModuleHandle.h"
#include "win/IGraphicsWin.h"

IGraphics* CreatePlatformEditor(IAudioPlugin* plugin, int width, int height, int frameRate)
{
  auto* editor = new IGraphicsWin(plugin, width, height, frameRate);
  // Before any image is loaded: the resources live in the plugin library.
  editor->SetModuleHandle(PluginModuleHandle());
  return editor;
}

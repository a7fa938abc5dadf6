#pragma once

// What the plugin base and the host adapter need of an editor, declared here
// so the plugin core knows no editor class: the graphics editor implements it
// and the instrument, which builds the editor, hands it over.
class IEditor
{
public:
  // Plugin destructor (control thread). Closes the window if open, then
  // releases the controls and the back buffer.
  virtual ~IEditor() = default;
  // Any thread holding plugLock (the audio thread too): plugin -> every control
  // bound to paramIndex. Stores into the controls' atomics only, never takes an
  // editor lock, so the audio thread never waits on the editor.
  virtual void ApplyParameterFromPlug(int paramIndex, double value, bool normalized) = 0;
  // Construction thread, when the plugin attaches the editor.
  virtual void CreateBackBuffer() = 0;
  // GUI thread, without plugLock: creates the editor window inside the host's
  // parent; null when it cannot.
  virtual void* OpenEditorWindow(void* parent) = 0;
  // GUI thread, without plugLock.
  virtual void CloseEditorWindow() = 0;
  // Any thread once attached: the editor's size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // GUI thread, without plugLock: the host's idle call (effEditIdle).
  virtual void HostIdle() = 0;
  // Control thread, without plugLock, before the plugin is destroyed (effClose).
  virtual void PluginClosing() = 0;
};

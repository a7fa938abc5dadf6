#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "core/IEditor.h"
#include "graphics/IArgbColor.h"
#include "graphics/IBounds.h"
#include "graphics/IChoiceMenu.h"
#include "graphics/IEditGesture.h"
#include "graphics/IImageBlend.h"
#include "graphics/IImageStrip.h"
#include "graphics/IKeyCode.h"
#include "graphics/IPointerState.h"
#include "graphics/ITextStyle.h"

class IAudioPlugin;
class IControl;
class IParameter;
class RasterBitmap;
class RasterSysBitmap;

// The platform-neutral editor: owns the controls and the back buffer, routes
// pointer and key events, repaints what changed and keeps controls and
// parameters in step. Everything that needs a native window is a virtual
// operation the window subclass provides; the core's own bodies for those do
// nothing (or answer false / null), so the core also runs without a window.
// Those bodies are also the "not available" answers of the dialogs (message
// box 0, no file, no colour, no web page, no menu choice): a window that has
// no such service (X11) inherits them rather than pretending.
// It is the plugin's editor (IEditor). Takes no lock of its own.
class IGraphics : public IEditor
{
public:
  // Plugin constructor.
  IGraphics(IAudioPlugin* plugin, int width, int height, int frameRate);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- virtual operations, in slot order (after IEditor's, which the
  // window, size and parameter operations below implement) ----
  // GUI thread. Window: copy that region of the back buffer onto the window.
  virtual bool PresentRegion(const IBounds* region);
  // GUI thread. Measures text in style; adjusts rect to the text's extent.
  virtual bool MeasureText(ITextStyle* style, const char* text, IBounds* rect);
  // GUI thread. Window: cancel an open text-entry box.
  virtual void AbortTextEntry();
  // GUI thread. New size, controls deleted, new back buffer, plugin told.
  virtual void SetEditorSize(int width, int height);
  // GUI thread.
  virtual bool HasWindow();
  // GUI thread. Window: message box; answers its result.
  virtual int ShowMessage(const char* text, const char* caption, int type);
  // GUI thread. Window: shows menu at anchor; answers the menu holding the choice, or null.
  virtual IChoiceMenu* ShowChoiceMenu(IChoiceMenu* menu, IBounds* anchor);
  // GUI thread. Window: text-entry box over rect prefilled with text.
  virtual void OpenTextEntry(IControl* control, ITextStyle* style, IBounds* rect, const char* text, IParameter* param);
  // GUI thread. Window: folders, each with its trailing backslash where the window says so.
  virtual void GetHostFolder(std::string& out);
  virtual void GetPluginFolder(std::string& out);
  virtual void GetDesktopFolder(std::string& out);
  // GUI thread. Window: action 1 saves, any other opens; extensions separated by spaces.
  virtual void ChooseFile(std::string& fileName, int action, std::string& folder, const char* extensions);
  // GUI thread. Window: colour chooser; alpha is left as it is.
  virtual bool ChooseColour(IArgbColor* colour, const char* prompt);
  // GUI thread. Window: opens a web address after an optional confirmation.
  virtual bool OpenWebAddress(const char* address, const char* title, const char* confirmText, const char* errorText);
  // GUI thread. Window: creates the editor window inside the host's parent.
  void* OpenEditorWindow(void* parent) override;
  // GUI thread. Window.
  void CloseEditorWindow() override;
  // GUI thread. Window: the native window, or null when closed.
  virtual void* GetNativeWindow();
  // Plugin destructor. Deletes the controls (last first), then the back buffer.
  ~IGraphics() override;
  // GUI thread. The window hides / shows the mouse pointer.
  virtual void HidePointer();
  virtual void ShowPointer();
  // Plugin constructor (image loading). Window: decodes resource id if name ends in png.
  virtual RasterBitmap* LoadImageResource(int id, const char* name);
  // GUI thread, without plugLock: the host's idle call (effEditIdle). A window
  // that has no system timer to drive it handles its events and repaints here.
  void HostIdle() override;
  // Control thread, without plugLock, before the plugin is destroyed: a window
  // that works on threads of its own closes and stops them, while the plugin
  // its controls point into is still whole.
  void PluginClosing() override;

  // ---- construction and content (plugin constructor) ----
  // Takes ownership; answers the new control's index.
  int AddControl(IControl* control);
  // Makes the background control from image id and inserts it at index 0.
  void SetBackdrop(int id, const char* name);
  // Through the process-wide image cache; a failed image gives a null bitmap of zero size.
  IImageStrip LoadImageStrip(int id, const char* name, int frames, bool horizontal);
  // Creates the width x height back buffer (when the plugin attaches the editor;
  // a window editor makes it when its window opens instead).
  void CreateBackBuffer() override;

  // ---- painting (GUI thread) ----
  // Unites the bounds of every control that needs painting into region.
  bool CollectDirtyRegion(IBounds* region);
  // Paints the controls that meet region into the back buffer, then presents it.
  bool PaintRegion(const IBounds* region);
  // Composites the dest-sized block of strip at (srcX, srcY) onto the back
  // buffer at dest, clipped to the paint region. blend may be null.
  bool BlitStripFrame(const IImageStrip* strip, const IBounds* dest, int srcX, int srcY, const IImageBlend* blend);
  // Draws text into the back buffer within rect.
  bool RenderText(ITextStyle* style, const char* text, const IBounds* rect);

  // ---- pointer and keys (GUI thread) ----
  void RoutePointerDown(int x, int y, const IPointerState* state);
  void RoutePointerUp(int x, int y, const IPointerState* state);
  void RoutePointerDrag(int x, int y, const IPointerState* state);
  bool RouteDoubleClick(int x, int y, const IPointerState* state);
  bool RouteHover(int x, int y, const IPointerState* state);
  void RouteLeave();
  bool RouteKeyPress(int x, int y, int key);
  int FindControlAt(int x, int y, bool hover);
  // The window lost the mouse capture to someone else (another window, the
  // host, a switch of application): the captured control is released where
  // the pointer was last seen and its gesture ends at once.
  void RouteCaptureLost();

  // ---- parameter synchronisation ----
  // Any thread holding plugLock: plugin -> every control bound to paramIndex.
  void ApplyParameterFromPlug(int paramIndex, double value, bool normalized) override;
  // Any thread holding plugLock: one control's value by index; out of range is ignored.
  void ApplyControlValue(int controlIndex, double normalized);
  // GUI thread: choice menu or text entry for a control's parameter.
  void PromptForParameter(IControl* control, IParameter* param, IBounds* rect);
  // GUI thread: a value the user gave a control, to the plugin inside an edit gesture.
  void SendControlValue(int paramIndex, double normalized);

  // ---- accessors (any thread once the editor is attached) ----
  int Width() const override { return width; }
  int Height() const override { return height; }
  int FrameRate() const { return frameRate; }
  int ControlCount() const { return static_cast<int>(controls.size()); }
  IControl* Control(int index) const;
  IAudioPlugin* Plugin() const { return plugin; }
  // The graphics editor attached to plugin, or null (none attached, or another kind).
  static IGraphics* AttachedTo(const IAudioPlugin* plugin);
  RasterSysBitmap* BackBuffer() const { return backBuffer; }
  const IBounds& CurrentPaintRegion() const { return paintRegion; }
  int CapturedControl() const { return capturedControl; }
  int HoverControl() const { return hoverControl; }
  void SetHoverEnabled(bool enabled) { hoverEnabled = enabled; }
  // GUI thread: every control dirty, so the next tick paints the whole editor.
  void MarkAllDirty();

  // Called by PaintRegion between painting the controls and presenting, so a
  // test can hold a paint in the middle. Null in the product.
  using PaintHook = void (*)(IGraphics* editor);
  // Any thread; set it only while no editor paints.
  static void SetPaintHook(PaintHook hook) { paintHook.store(hook); }

protected:
  // Window subclass: forget the pointer capture and end its gesture (menus,
  // resizing, closing).
  void ReleaseCapture();
  void DeleteControls();
  // Window subclass, when its window goes: the back buffer (and its system objects) goes with it.
  void ReleaseBackBuffer();
  bool DrawOrMeasureText(ITextStyle* style, const char* text, IBounds* rect, bool measure);

  IAudioPlugin* plugin;
  std::vector<IControl*> controls;
  IBounds paintRegion;
  RasterSysBitmap* backBuffer = nullptr;
  int width;
  int height;
  int frameRate;
  int capturedControl = -1;
  int hoverControl = -1;
  int lastPointerX = 0;
  int lastPointerY = 0;
  bool hoverEnabled = false;
  IEditGesture gesture;

private:
  void ForgetCapture();

  static inline std::atomic<PaintHook> paintHook{nullptr};
};

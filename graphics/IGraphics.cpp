/*
 * Turns window events into calls on the controls and gathers their changes into repaints. An event
 * goes to the captured control, or else to the topmost one hit; a press captures its control and
 * opens an edit gesture, and the release ends both. Values from the plugin reach every control
 * bound to the parameter, while values from the user leave through the gesture. For painting,
 * CollectDirtyRegion unites the dirty bounds, and PaintRegion draws what meets them from index 0
 * upwards, then presents the result.
 */
#include "graphics/IGraphics.h"

#include <cmath>

#include "core/IAudioPlugin.h"
#include "core/IParameter.h"
#include "graphics/IBitmapControl.h"
#include "graphics/IControl.h"
#include "graphics/RasterSysBitmap.h"

IGraphics::IGraphics(IAudioPlugin* owner, int w, int h, int rate)
    : plugin(owner), width(w), height(h), frameRate(rate), gesture(owner)
{}

IGraphics::~IGraphics()
{
  DeleteControls();
  ReleaseBackBuffer();
}

void IGraphics::ReleaseBackBuffer()
{
  delete backBuffer;
  backBuffer = nullptr;
}

// ---- window operations: the core has no window, so these do nothing ----
bool IGraphics::PresentRegion(const IBounds*)
{
  return true;
}
void IGraphics::AbortTextEntry() {}
bool IGraphics::HasWindow()
{
  // Asks the virtual GetNativeWindow, so a window subclass that overrides that one gets the right
  // answer here too.
  return GetNativeWindow() != nullptr;
}
int IGraphics::ShowMessage(const char*, const char*, int)
{
  return 0;
}
IChoiceMenu* IGraphics::ShowChoiceMenu(IChoiceMenu*, IBounds*)
{
  // PromptForParameter takes null as no choice and leaves the control unchanged.
  return nullptr;
}
void IGraphics::OpenTextEntry(IControl*, ITextStyle*, IBounds*, const char*, IParameter*) {}
void IGraphics::GetHostFolder(std::string& out)
{
  out.clear();
}
void IGraphics::GetPluginFolder(std::string& out)
{
  out.clear();
}
void IGraphics::GetDesktopFolder(std::string& out)
{
  out.clear();
}
void IGraphics::ChooseFile(std::string& fileName, int, std::string&, const char*)
{
  fileName.clear();
}
bool IGraphics::ChooseColour(IArgbColor*, const char*)
{
  return false;
}
bool IGraphics::OpenWebAddress(const char*, const char*, const char*, const char*)
{
  return false;
}
void* IGraphics::OpenEditorWindow(void*)
{
  return nullptr;
}
void IGraphics::CloseEditorWindow() {}
void* IGraphics::GetNativeWindow()
{
  return nullptr;
}
void IGraphics::HidePointer() {}
void IGraphics::ShowPointer() {}
RasterBitmap* IGraphics::LoadImageResource(int, const char*)
{
  return nullptr;
}
void IGraphics::HostIdle() {}
void IGraphics::PluginClosing() {}

// ---- content ----
int IGraphics::AddControl(IControl* control)
{
  controls.push_back(control);
  return static_cast<int>(controls.size()) - 1;
}

IGraphics* IGraphics::AttachedTo(const IAudioPlugin* plugin)
{
  return plugin ? dynamic_cast<IGraphics*>(plugin->Editor()) : nullptr;
}

IControl* IGraphics::Control(int index) const
{
  if (index < 0 || index >= static_cast<int>(controls.size()))
    return nullptr;
  return controls[static_cast<size_t>(index)];
}

void IGraphics::SetBackdrop(int id, const char* name)
{
  const IImageStrip strip = LoadImageStrip(id, name, 1, false);
  IControl* background = new IBitmapControl(plugin, 0, 0, -1, strip, IImageBlend(BlendReplace, 1.0f));
  // Inserting at the front puts the background beneath the rest and moves every existing control
  // up by one, so an index AddControl answered earlier is then one too low.
  controls.insert(controls.begin(), background);
}

void IGraphics::DeleteControls()
{
  while (!controls.empty()) {
    delete controls.back();
    controls.pop_back();
  }
}

void IGraphics::MarkAllDirty()
{
  for (IControl* c : controls)
    c->MarkDirty(false);
}

void IGraphics::SetEditorSize(int w, int h)
{
  width = w;
  height = h;
  // Must come before the controls go: the captured index would otherwise outlive the control it
  // names, and the open gesture would never get its end.
  ReleaseCapture();
  DeleteControls();
  delete backBuffer;
  backBuffer = nullptr;
  CreateBackBuffer();
  // Told last, when the new size is set, the old controls are gone and the back buffer has been
  // remade.
  if (plugin)
    plugin->EditorResized(w, h);
}

// ---- painting ----
bool IGraphics::CollectDirtyRegion(IBounds* region)
{
  // The region is only grown, not reset, so the caller chooses its starting value. From an empty
  // one, dirty controls at (0, 0, 10, 10) and (50, 50, 60, 60) give (0, 0, 60, 60). Hidden
  // controls count as well, so the place one has just vacated is repainted.
  bool any = false;
  for (IControl* c : controls) {
    if (!c->NeedsPaint())
      continue;
    *region = region->Union(c->Bounds());
    any = true;
  }
  return any;
}

bool IGraphics::PaintRegion(const IBounds* region)
{
  if (controls.empty())
    return true;
  paintRegion = *region;
  for (IControl* c : controls) {
    if (!c->IsHidden() && region->Intersects(c->Bounds()))
      c->Paint(this);
    // Hidden controls are marked too; otherwise their dirty flag would stay up and
    // CollectDirtyRegion would report them on every pass.
    c->MarkPainted();
  }
  if (PaintHook hook = paintHook.load())
    hook(this);
  return PresentRegion(region);
}

// ---- pointer and keys ----
void IGraphics::ForgetCapture()
{
  capturedControl = -1;
  lastPointerX = -1;
  lastPointerY = -1;
}

void IGraphics::ReleaseCapture()
{
  // The control gets no PointerUp here, unlike in RouteCaptureLost.
  ForgetCapture();
  gesture.End();
}

int IGraphics::FindControlAt(int x, int y, bool hover)
{
  // A captured control keeps receiving events when the pointer leaves its bounds, so a drag can
  // run past its edge.
  if (capturedControl >= 0)
    return capturedControl;
  // Later controls are painted over earlier ones, so the search runs from the top down.
  for (int i = static_cast<int>(controls.size()) - 1; i >= 0; --i) {
    IControl* c = controls[static_cast<size_t>(i)];
    if (c->IsHidden())
      continue;
    // A dimmed control is passed over, and the event falls through to whatever lies beneath it,
    // except for a hover it has asked to get.
    if (!((hover && c->HoverWhileDimmed()) || !c->IsDimmed()))
      continue;
    if (c->HitTest(x, y))
      return i;
  }
  return -1;
}

void IGraphics::RoutePointerDown(int x, int y, const IPointerState* state)
{
  ReleaseCapture();
  const int i = FindControlAt(x, y, false);
  if (i < 0)
    return;
  capturedControl = i;
  lastPointerX = x;
  lastPointerY = y;
  IControl* c = controls[static_cast<size_t>(i)];
  // Before the handler: what a switch pushes on its press is part of the gesture.
  gesture.Begin(c->ParamIndex());
  c->PointerDown(x, y, state);
}

// Only the press's gesture ends here: a release without one (after a double
// click, or a lost capture) ends nothing.
void IGraphics::RoutePointerUp(int x, int y, const IPointerState* state)
{
  // Looked up before the capture is forgotten, so the release reaches the pressed control even
  // when the pointer has moved off it.
  const int i = FindControlAt(x, y, false);
  ForgetCapture();
  if (i >= 0)
    controls[static_cast<size_t>(i)]->PointerUp(x, y, state);
  // Ended after the handler, so a value sent on release, such as the 0 of IContactControl, still
  // belongs to the press's gesture.
  gesture.End();
}

void IGraphics::RouteCaptureLost()
{
  IControl* c = Control(capturedControl);
  // Saved first, because ForgetCapture overwrites both with -1.
  const int x = lastPointerX, y = lastPointerY;
  ForgetCapture();
  const IPointerState noButtons;
  if (c)
    c->PointerUp(x, y, &noButtons);
  gesture.End();
}

void IGraphics::RoutePointerDrag(int x, int y, const IPointerState* state)
{
  if (capturedControl < 0)
    return;
  // Movement since the last routed position: from (100, 50) to (103, 48) gives dx 3 and dy -2.
  const int dx = x - lastPointerX, dy = y - lastPointerY;
  if (dx == 0 && dy == 0)
    return;
  lastPointerX = x;
  lastPointerY = y;
  controls[static_cast<size_t>(capturedControl)]->PointerDrag(x, y, dx, dy, state);
}

bool IGraphics::RouteDoubleClick(int x, int y, const IPointerState* state)
{
  ReleaseCapture();
  const int i = FindControlAt(x, y, false);
  if (i < 0)
    return false;
  IControl* c = controls[static_cast<size_t>(i)];
  // For such a control the second click is a full press, with capture and gesture held until the
  // release. Only this path answers true.
  if (c->DoubleClickAsPress()) {
    capturedControl = i;
    lastPointerX = x;
    lastPointerY = y;
    gesture.Begin(c->ParamIndex());
    c->PointerDown(x, y, state);
    return true;
  }
  // No gesture is open at this point, so Send frames a value the handler pushes with a begin and
  // end of its own.
  c->DoubleClick(x, y, state);
  return false;
}

bool IGraphics::RouteHover(int x, int y, const IPointerState* state)
{
  if (!hoverEnabled)
    return false;
  const int i = FindControlAt(x, y, true);
  if (i >= 0) {
    lastPointerX = x;
    lastPointerY = y;
    controls[static_cast<size_t>(i)]->PointerHover(x, y, state);
    // The upper bound matters because deleting the controls does not reset hoverControl, which may
    // then exceed the new count.
    if (hoverControl >= 0 && hoverControl != i && hoverControl < ControlCount())
      controls[static_cast<size_t>(hoverControl)]->PointerLeave();
    hoverControl = i;
  }
  return true;
}

void IGraphics::RouteLeave()
{
  for (IControl* c : controls)
    c->PointerLeave();
  hoverControl = -1;
}

bool IGraphics::RouteKeyPress(int x, int y, int key)
{
  const int i = FindControlAt(x, y, false);
  // Covers both no hit (-1) and index 0, the background's place, which gets no keys.
  if (i < 1)
    return false;
  return controls[static_cast<size_t>(i)]->KeyPress(x, y, key);
}

// ---- parameter synchronisation ----

void IGraphics::ApplyParameterFromPlug(int paramIndex, double value, bool normalized)
{
  if (!normalized) {
    const IParameter* p = plugin ? plugin->Parameter(paramIndex) : nullptr;
    if (!p)
      return;
    // Controls hold normalised values, so a plain one is converted once here, before it is handed
    // out.
    value = p->NormalizedFrom(value);
  }
  for (IControl* c : controls)
    if (c->ParamIndex() == paramIndex)
      c->ApplyPlugValue(value);
}

void IGraphics::ApplyControlValue(int controlIndex, double normalized)
{
  IControl* c = Control(controlIndex);
  if (c)
    c->ApplyPlugValue(normalized);
}

void IGraphics::SendControlValue(int paramIndex, double normalized)
{
  gesture.Send(paramIndex, normalized);
}

void IGraphics::PromptForParameter(IControl* control, IParameter* param, IBounds* rect)
{
  if (!control || !param || !rect)
    return;
  const int n = param->DisplayTextCount();
  // An enum always gets the menu, a bool only when it has display texts; other kinds are typed in.
  const bool choice = param->Kind() == KindEnum || (param->Kind() == KindBool && n > 0);
  if (!choice) {
    char text[kParameterTextSize] = {};
    param->FormatDisplay(param->Value(), false, text, false);
    OpenTextEntry(control, control->TextStyle(), rect, text, param);
    return;
  }
  char current[kParameterTextSize] = {};
  param->FormatCurrentDisplay(current);
  IChoiceMenu menu;
  for (int i = 0; i < n; ++i) {
    const char* text = param->DisplayTextFor(i);
    // The check mark goes by text, so entries with the same text as the current display are all
    // checked.
    menu.AddEntry(text, std::string(text) == current ? ChoiceChecked : 0);
  }
  IChoiceMenu* chosen = ShowChoiceMenu(&menu, rect);
  if (!chosen)
    return;
  // The entry's position is taken as the parameter's plain value: choosing the third entry
  // normalises 2.0.
  const double v = param->NormalizedFrom(static_cast<double>(chosen->chosenIndex));
  if (v == control->Value())
    return;
  control->SetValue(v);
  // SetValue alone marks and sends nothing; this call clamps the value, sends it and requests the
  // repaint.
  control->MarkDirty(true);
  control->RaiseRepaintAgain();
}

// Editor painting: one knob's region, the whole 336 x 511 editor, and a tick
// with nothing dirty. Images are synthetic, at the sizes the editor uses.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/IBitmapControl.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ISwitchControl.h"
#include "graphics/ITextControl.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"
#include "tests/graphics_support/TestPng.h"

namespace {

// Each benchmark builds its own Editor, which fills an in-memory editor with six knobs, three
// switches and one text over generated images, then drives it through Tick, which collects the
// dirty region and paints it. The constructor ticks once, so the timed loops start after the first
// painting. The two painting loops dirty one knob or everything before each Tick and empty the
// presented list afterwards; the third dirties nothing and checks that the list has not grown.
std::vector<uint8_t> Image(int w, int h, bool translucent)
{
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < argb.size(); ++i) {
    // 7 and 256 share no factor, so the alpha takes all 256 values in every 256 pixels: 0, 7, 14
    // and so on, with pixel 37 giving 259 % 256 = 3.
    const uint32_t alpha = translucent ? static_cast<uint32_t>((i * 7) % 256) : 255u;
    argb[i] = alpha << 24 | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
  }
  return EncodeArgbPng(w, h, argb);
}

struct Editor
{
  Editor() : editor(new MemoryImageEditor(&plugin, 336, 511))
  {
    editor->resources[9101] = Image(50, 3000, true);
    editor->resources[9102] = Image(336, 511, false);
    editor->resources[9104] = Image(44, 48, true);
    editor->SetBackdrop(9102, "background.png");
    const IImageStrip knob = editor->LoadImageStrip(9101, "knob.png", 60, false);
    const IImageStrip sw = editor->LoadImageStrip(9104, "switch.png", 2, false);
    const int knobs[6][2] = {{237, 176}, {237, 266}, {49, 86}, {49, 266}, {49, 176}, {237, 86}};
    for (const auto& k : knobs) {
      const int index = editor->AddControl(new IKnobMultiControl(&plugin, k[0], k[1], 0, knob));
      if (firstKnob < 0)
        firstKnob = index;
    }
    for (int y : {99, 188, 278})
      editor->AddControl(new ISwitchControl(&plugin, 146, y, 1, sw));
    editor->AddControl(new ITextControl(&plugin, IBounds(48, 402, 100, 540), ITextStyle(), "0"));
    plugin.AttachEditor(editor);
    Tick();
  }
  bool Tick()
  {
    IBounds region;
    if (!editor->CollectDirtyRegion(&region))
      return false;
    editor->PaintRegion(&region);
    return true;
  }
  // Must stay ahead of editor: members are built in declaration order, and the editor's
  // initializer takes this plugin's address.
  GraphicsTestPlugin plugin;
  MemoryImageEditor* editor;
  int firstKnob = -1;
};

void BM_PaintOneKnobRegion(benchmark::State& state)
{
  Editor e;
  IControl* knob = e.editor->Control(e.firstKnob);
  double v = 0.0;
  for (auto _ : state) {
    // A step of 0.01 is finer than a sixtieth of the range, so neighbouring passes may fall on the
    // same knob image; the explicit MarkDirty still asks for a repaint.
    v = v >= 1.0 ? 0.0 : v + 0.01;
    knob->SetValue(v);
    knob->MarkDirty(false);
    benchmark::DoNotOptimize(e.Tick());
    e.editor->presented.clear();
  }
}
BENCHMARK(BM_PaintOneKnobRegion)->Unit(benchmark::kMicrosecond);

void BM_PaintWholeEditor(benchmark::State& state)
{
  Editor e;
  for (auto _ : state) {
    e.editor->MarkAllDirty();
    benchmark::DoNotOptimize(e.Tick());
    e.editor->presented.clear();
  }
}
BENCHMARK(BM_PaintWholeEditor)->Unit(benchmark::kMicrosecond);

void BM_TickNothingDirty(benchmark::State& state)
{
  Editor e;
  e.Tick();
  const size_t presentedBefore = e.editor->presented.size();
  for (auto _ : state)
    benchmark::DoNotOptimize(e.Tick());
  // Compared after the loop, so the check adds nothing to the timed ticks.
  if (e.editor->presented.size() != presentedBefore)
    state.SkipWithError("a clean tick painted");
}
BENCHMARK(BM_TickNothingDirty)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

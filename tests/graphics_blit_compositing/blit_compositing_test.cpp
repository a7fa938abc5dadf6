// Pixel results of each compositing mode and weight, clipping to both
// bitmaps and to the paint region, and the source offset that clipping moves.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "graphics/IBitmapControl.h"
#include "graphics/RasterBlit.h"
#include "graphics/RasterMemBitmap.h"
#include "graphics/RasterSysBitmap.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"
#include "tests/graphics_support/TestPng.h"

namespace {

// Blends one source pixel onto one destination pixel and returns the whole 32-bit result. It also
// expects RasterBlit to answer true, and the weight 0 rows of the table pass through here too, so
// true does not mean that something was drawn.
uint32_t BlitOne(uint32_t src, uint32_t dst, float weight, int mode, bool alpha)
{
  RasterMemBitmap s(1, 1), d(1, 1);
  s.Pixels()[0] = src;
  d.Pixels()[0] = dst;
  EXPECT_TRUE(RasterBlit(&d, &s, 0, 0, 0, 0, 1, 1, weight, mode, alpha));
  return d.Pixels()[0];
}

// One row of the table. The expected value is compared as a full ARGB word, so a wrong alpha fails
// a case just as a wrong colour does.
struct PixelCase
{
  const char* what;
  uint32_t src, dst;
  float weight;
  int mode;
  bool alpha;
  uint32_t expected;
};

TEST(BlitCompositing, PixelTable)
{
  // Colours are 0xAARRGGBB. In "replace w0.5" the alpha is 255 * 0.5 = 127.5, stored as 0x80, and
  // each colour is 254 * 0.5 = 127 = 0x7F. In "over dimmed grows alpha" the source alpha becomes
  // 255 * 0.25, about 0x40, and is added to the destination's 0x10 to give 0x50. In "dodge half"
  // 64 / (1 - 128/255) is about 128 = 0x80. In "dodge white source" the divisor is 0: a channel
  // above 0 goes to 255 and a channel at 0 stays 0.
  const PixelCase cases[] = {
      // Copy without alpha (BlendReplace): alpha copied too; below weight 1 every channel mixes.
      {"replace w1", 0x00112233, 0xFFFFFFFF, 1.0f, RasterBlitCopy, false, 0x00112233},
      {"replace w0.5", 0xFF000000, 0x00FEFEFE, 0.5f, RasterBlitCopy, false, 0x807F7F7F},
      {"replace w0.25", 0xFFFFFFFF, 0xFF000000, 0.25f, RasterBlitCopy, false, 0xFF404040},
      // Source-over (BlendOver).
      {"over alpha 0", 0x00FF0000, 0xFF00FF00, 1.0f, RasterBlitCopy, true, 0xFF00FF00},
      {"over alpha 255", 0xFF102030, 0x00FFFFFF, 1.0f, RasterBlitCopy, true, 0xFF102030},
      {"over alpha 128 opaque dst", 0x80FF0000, 0xFF0000FF, 1.0f, RasterBlitCopy, true, 0xFF80007F},
      {"over alpha 128 clear dst", 0x80FF0000, 0x000000FF, 1.0f, RasterBlitCopy, true, 0x8080007F},
      {"over dimmed", 0xFFFFFFFF, 0xFF000000, 0.25f, RasterBlitCopy, true, 0xFF404040},
      {"over dimmed grows alpha", 0xFFFFFFFF, 0x10000000, 0.25f, RasterBlitCopy, true, 0x50404040},
      // Additive, limited to 255.
      {"add full", 0xFF404040, 0xFF808080, 1.0f, RasterBlitAdd, true, 0xFFC0C0C0},
      {"add saturates", 0xFFC0C0C0, 0xFF808080, 1.0f, RasterBlitAdd, true, 0xFFFFFFFF},
      {"add half alpha", 0x80404040, 0xFF101010, 1.0f, RasterBlitAdd, true, 0xFF303030},
      {"add alpha 0", 0x00FFFFFF, 0xFF101010, 1.0f, RasterBlitAdd, true, 0xFF101010},
      {"add weight", 0xFF808080, 0xFF000000, 0.5f, RasterBlitAdd, true, 0xFF404040},
      // Colour dodge: dst / (1 - src * alpha).
      {"dodge half", 0xFF808080, 0xFF404040, 1.0f, RasterBlitDodge, true, 0xFF808080},
      {"dodge black source", 0xFF000000, 0xFF404040, 1.0f, RasterBlitDodge, true, 0xFF404040},
      {"dodge white source", 0xFFFFFFFF, 0xFF400000, 1.0f, RasterBlitDodge, true, 0xFFFF0000},
      {"dodge saturates", 0xFFC0C0C0, 0xFF808080, 1.0f, RasterBlitDodge, true, 0xFFFFFFFF},
      {"dodge alpha 0", 0x00FFFFFF, 0xFF404040, 1.0f, RasterBlitDodge, true, 0xFF404040},
      // Weight 0 (or below, or NaN) draws nothing in any mode.
      {"replace w0", 0xFF123456, 0xFF654321, 0.0f, RasterBlitCopy, false, 0xFF654321},
      {"over w0", 0xFF123456, 0xFF654321, 0.0f, RasterBlitCopy, true, 0xFF654321},
      {"add w0", 0xFF123456, 0xFF654321, 0.0f, RasterBlitAdd, true, 0xFF654321},
      {"dodge w0", 0xFF123456, 0xFF654321, 0.0f, RasterBlitDodge, true, 0xFF654321},
      {"negative weight", 0xFF123456, 0xFF654321, -1.0f, RasterBlitCopy, false, 0xFF654321},
      {"weight above 1", 0x80FF0000, 0xFF0000FF, 3.0f, RasterBlitCopy, true, 0xFF80007F},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The streamed BlitOne runs only when the comparison fails. It starts from fresh bitmaps, so
    // it repeats the same result in hex for the message.
    EXPECT_EQ(BlitOne(c.src, c.dst, c.weight, c.mode, c.alpha), c.expected)
        << std::hex << BlitOne(c.src, c.dst, c.weight, c.mode, c.alpha);
  }
}

// A destination with guard pixels around the visible area: RowPixels is
// wider than Width and extra rows follow, so a write outside shows up.
class GuardedBitmap : public RasterBitmap
{
public:
  // Four guard pixels lie on every side, hence the 8 added to each dimension. The visible area
  // starts out filled with the guard value as well. For 8 by 7 the store holds 16 * 15 = 240
  // pixels.
  GuardedBitmap(int w, int h) : width(w), height(h), store(static_cast<size_t>((w + 8) * (h + 8)), kGuard) {}
  int Width() const override { return width; }
  int Height() const override { return height; }
  // Skips four guard rows and then four guard pixels to reach visible (0,0). With a width of 8
  // that is 4 * 16 + 4 = 68 pixels into the store. Both overloads must use the same offset, and
  // DamagedGuards relies on it too.
  uint32_t* Pixels() override { return store.data() + 4 * Stride() + 4; }
  const uint32_t* Pixels() const override { return store.data() + 4 * Stride() + 4; }
  // A caller must step from row to row by this and not by Width, or its second row would start
  // inside the guards.
  int RowPixels() const override { return Stride(); }
  int Stride() const { return width + 8; }
  // Guard pixels that were overwritten.
  int DamagedGuards() const
  {
    // Walks the whole store in store coordinates, where the visible area begins at (4,4). A stray
    // write that happens to store kGuard itself would not be counted, so the sources used with
    // this class need other pixel values.
    int damaged = 0;
    for (int y = 0; y < height + 8; ++y)
      for (int x = 0; x < width + 8; ++x) {
        const bool inside = y >= 4 && y < height + 4 && x >= 4 && x < width + 4;
        if (!inside && store[static_cast<size_t>(y * Stride() + x)] != kGuard)
          ++damaged;
      }
    return damaged;
  }
  static constexpr uint32_t kGuard = 0xDEADBEEF;

private:
  int width, height;
  std::vector<uint32_t> store;
};

// Runs each geometry through every mode, with and without alpha. The answer of RasterBlit is not
// looked at, because several of these blocks have nothing left after clipping; only the guards
// decide.
TEST(BlitCompositing, NeverWritesOutsideEitherBitmap)
{
  RasterMemBitmap source(6, 5);
  for (int i = 0; i < 30; ++i)
    source.Pixels()[i] = 0xFF000000u | static_cast<uint32_t>(i);
  struct Geometry
  {
    int dx, dy, sx, sy, w, h;
  };
  // The first case hangs over the top left corner and keeps a 3 by 3 block. The second leaves one
  // column and two rows inside the 8 by 7 destination. In the third the source is only 6 wide, so
  // at x = -100 nothing reaches the destination. Later cases start at the source's last pixel,
  // start just past it, or have a negative width. In the INT_MAX and INT_MIN cases a plain int sum
  // such as dx + w would overflow, so clipping must not depend on one.
  const Geometry cases[] = {{-3, -2, 0, 0, 6, 5},
                            {7, 5, 0, 0, 6, 5},
                            {-100, 0, 0, 0, 1000, 1000},
                            {2, 2, -4, -4, 6, 5},
                            {0, 0, 5, 4, 100, 100},
                            {0, 0, 6, 5, 1, 1},
                            {0, 0, 0, 0, -5, 3},
                            {INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX},
                            {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                            {0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
  for (int mode : {RasterBlitCopy, RasterBlitAdd, RasterBlitDodge}) {
    for (bool alpha : {false, true}) {
      for (const Geometry& g : cases) {
        // A new destination for each case ties any damage to the geometry printed in the message.
        GuardedBitmap dest(8, 7);
        RasterBlit(&dest, &source, g.dx, g.dy, g.sx, g.sy, g.w, g.h, 1.0f, mode, alpha);
        EXPECT_EQ(dest.DamagedGuards(), 0) << g.dx << "," << g.dy << " " << g.sx << "," << g.sy;
      }
    }
  }
}

TEST(BlitCompositing, ClippedBlockKeepsSourceAlignment)
{
  // Each source pixel holds its own index, y * 4 + x, so a result tells exactly which source pixel
  // was copied.
  RasterMemBitmap source(4, 4);
  for (int i = 0; i < 16; ++i)
    source.Pixels()[i] = 0xFF000000u | static_cast<uint32_t>(i);
  RasterMemBitmap dest(3, 3);
  for (int i = 0; i < 9; ++i)
    dest.Pixels()[i] = 0;
  // Placed one up and one left of the destination: source (1,1) lands at (0,0).
  RasterBlit(&dest, &source, -1, -1, 0, 0, 4, 4, 1.0f, RasterBlitCopy, false);
  // Destination (0,0) gets source (1,1), index 1 * 4 + 1 = 5. Destination (2,0) gets source (3,1),
  // index 7, and destination (2,2) gets source (3,3), index 15 = 0x0F.
  EXPECT_EQ(dest.Pixels()[0], 0xFF000005u);
  EXPECT_EQ(dest.Pixels()[2], 0xFF000007u);
  EXPECT_EQ(dest.Pixels()[8], 0xFF00000Fu);
  // A negative source offset shifts the destination instead.
  for (int i = 0; i < 9; ++i)
    dest.Pixels()[i] = 0;
  // Source column 0 lands in destination column 1 and source row 0 in row 2, so only two pixels of
  // the 3 by 3 block are drawn. The opaque alpha tells copied source pixel 0, 0xFF000000, from a
  // cleared pixel, 0.
  RasterBlit(&dest, &source, 0, 0, -1, -2, 3, 3, 1.0f, RasterBlitCopy, false);
  EXPECT_EQ(dest.Pixels()[0], 0u);
  EXPECT_EQ(dest.Pixels()[2 * 3 + 1], 0xFF000000u);
  EXPECT_EQ(dest.Pixels()[2 * 3 + 2], 0xFF000001u);
}

// A null destination and a null source are each refused with false. This differs from weight 0,
// which draws nothing but still answers true.
TEST(BlitCompositing, MissingBitmapAnswersFalse)
{
  RasterMemBitmap b(1, 1);
  EXPECT_FALSE(RasterBlit(nullptr, &b, 0, 0, 0, 0, 1, 1, 1.0f, RasterBlitCopy, false));
  EXPECT_FALSE(RasterBlit(&b, nullptr, 0, 0, 0, 0, 1, 1, 1.0f, RasterBlitCopy, false));
}

TEST(BackBuffer, RowsArePaddedToFourPixels)
{
  // A width of 5 is rounded up to 8 pixels per row, while Width still reports 5. Code that indexes
  // the buffer has to multiply y by RowPixels.
  RasterSysBitmap b(5, 3);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.RowPixels(), 8);
  // One zero dimension is enough to leave the bitmap without pixels, whatever the other one is, so
  // Pixels can be null.
  RasterSysBitmap none(0, 10);
  EXPECT_EQ(none.Pixels(), nullptr);
  EXPECT_EQ(none.Width(), 0);
}

// Through the editor: a control half outside the paint region is drawn only
// inside it, with the source offset moved by the same amount.
class StripBlit : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::vector<uint32_t> argb;
    // Each pixel stores its image row in the green byte and its column in the blue byte, so a
    // painted pixel names the place it was read from.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 4; ++x)
        argb.push_back(0xFF000000u | static_cast<uint32_t>(y << 8 | x));
    // The resource has to be in place before LoadImageStrip asks for its number. The 8 rows make
    // two frames of 4 rows each.
    editor.resources[5201] = EncodeArgbPng(4, 8, argb);
    strip = editor.LoadImageStrip(5201, "strip.png", 2, false);
    // The back buffer must exist before Fill, which writes through it without a null check.
    editor.CreateBackBuffer();
    Fill(0xFFAAAAAA);
  }
  void Fill(uint32_t p)
  {
    RasterSysBitmap* b = editor.BackBuffer();
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        b->Pixels()[y * b->RowPixels() + x] = p;
  }
  uint32_t At(int x, int y) { return editor.BackBuffer()->Pixels()[y * editor.BackBuffer()->RowPixels() + x]; }

  // The plugin is declared before the editor because the editor is built with its address. Members
  // are destroyed in reverse order, so the plugin also outlives the editor.
  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 10, 10};
  IImageStrip strip;
};

TEST_F(StripBlit, PaintRegionClipsAndMovesTheSourceOffset)
{
  // The control covers x 2..5 and y 2..5. Parameter index -1 binds it to no parameter, so the test
  // alone sets its value.
  IBitmapControl* control = new IBitmapControl(&plugin, 2, 2, -1, strip);
  control->SetValue(1.0);  // second frame: rows 4..7 of the image
  editor.AddControl(control);
  const IBounds region(4, 3, 10, 10);
  editor.PaintRegion(&region);
  EXPECT_EQ(At(3, 3), 0xFFAAAAAAu);  // left of the region: untouched
  EXPECT_EQ(At(4, 2), 0xFFAAAAAAu);  // above it
  // Pixel (4,3) lies 2 right and 1 down inside the control. The second frame starts at row 4, so
  // it shows image row 5, column 2. If clipping did not move the source offset, the frame's
  // corner, row 4, column 0, would appear here.
  EXPECT_EQ(At(4, 3), 0xFF000000u | (5 << 8 | 2));
  EXPECT_EQ(At(5, 5), 0xFF000000u | (7 << 8 | 3));
  EXPECT_EQ(At(6, 3), 0xFFAAAAAAu);  // right of the control
}

TEST_F(StripBlit, BlendModesMapToTheKit)
{
  // Both frames are the same half-transparent red, so the frame the control picks has no effect on
  // the result.
  editor.resources[5202] = EncodeArgbPng(4, 8, std::vector<uint32_t>(32, 0x80FF0000));
  const IImageStrip red = editor.LoadImageStrip(5202, "red.png", 2, false);
  struct ModeCase
  {
    IImageBlend blend;
    uint32_t expected;
  };
  // Over the grey 0xAA, BlendOver gives red 128 + 170 * 127/255, about 213 = 0xD5, and 85 = 0x55
  // for the others. Additive red is 170 + 128, limited to 255. Dodge red is 170 / (1 - 128/255),
  // about 341, limited as well, so these two agree here. The unknown mode 77 gives the same pixel
  // as BlendOver.
  const ModeCase cases[] = {{IImageBlend(BlendOver, 1.0f), 0xFFD55555},
                            {IImageBlend(BlendReplace, 1.0f), 0x80FF0000},
                            {IImageBlend(BlendAdditive, 1.0f), 0xFFFFAAAA},
                            {IImageBlend(BlendDodge, 1.0f), 0xFFFFAAAA},
                            {IImageBlend(77, 1.0f), 0xFFD55555},
                            {IImageBlend(BlendOver, 0.0f), 0xFFAAAAAA}};
  const IBounds region(0, 0, 10, 10);
  for (const ModeCase& c : cases) {
    // Each case gets its own editor, so it starts from plain grey with a single control and
    // nothing left over from the case before.
    MemoryImageEditor e(&plugin, 10, 10);
    e.CreateBackBuffer();
    RasterSysBitmap* b = e.BackBuffer();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        b->Pixels()[y * b->RowPixels() + x] = 0xFFAAAAAA;
    e.AddControl(new IBitmapControl(&plugin, 0, 0, -1, red, c.blend));
    e.PaintRegion(&region);
    const uint32_t got = b->Pixels()[1 * b->RowPixels() + 1];
    EXPECT_EQ(got, c.expected) << c.blend.mode << " " << std::hex << got;
  }
}

}  // namespace

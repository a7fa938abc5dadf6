// System text drawn into the back buffer (GDI into the DIB on Windows,
// FreeType on Linux), measured, and shared through the font cache.
#include <gtest/gtest.h>

#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

#include "graphics/IFontCache.h"
#include "graphics/RasterSysBitmap.h"
#include "graphics/ITextControl.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"

namespace {

class TextRendering : public ::testing::Test
{
protected:
  void SetUp() override
  {
    editor.CreateBackBuffer();
    Fill(0xFF000000);
  }
  void Fill(uint32_t p)
  {
    RasterSysBitmap* b = editor.BackBuffer();
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        b->Pixels()[y * b->RowPixels() + x] = p;
  }
  // Pixels inside r whose colour is no longer black; outside counts separately.
  int Lit(const IBounds& r, int* outside)
  {
    RasterSysBitmap* b = editor.BackBuffer();
    b->FlushNativeDrawing();
    int inside = 0;
    *outside = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        if ((b->Pixels()[y * b->RowPixels() + x] & 0xFFFFFF) == 0)
          continue;
        if (r.Contains(x, y))
          ++inside;
        else
          ++*outside;
      }
    return inside;
  }
  uint32_t Brightest()
  {
    RasterSysBitmap* b = editor.BackBuffer();
    uint32_t best = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        const uint32_t red = (b->Pixels()[y * b->RowPixels() + x] >> 16) & 255;
        if (red > best)
          best = red;
      }
    return best;
  }

  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 120, 60};
};

#ifdef _WIN32
TEST_F(TextRendering, BackBufferIsATopDownDibInAMemoryDc)
{
  RasterSysBitmap* b = editor.BackBuffer();
  ASSERT_NE(b->DrawingContext(), nullptr);
  EXPECT_EQ(b->RowPixels(), 120);
  RasterSysBitmap odd(5, 3);
  EXPECT_EQ(odd.RowPixels(), 8);
  // GDI and direct pixel access see the same rows: a GDI fill at the top lands in row 0.
  HDC dc = static_cast<HDC>(b->DrawingContext());
  RECT top = {0, 0, 120, 1};
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  GdiFlush();
  EXPECT_EQ(b->Pixels()[5] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(b->Pixels()[b->RowPixels() + 5] & 0xFFFFFF, 0u);
}
#endif

TEST_F(TextRendering, DrawsWithinTheRectangleAndMeasuresCentredText)
{
  ITextStyle style;
  style.SetFace("Arial");
  style.color = IArgbColor(255, 255, 255, 255);
  style.quality = QualityNonAntialiased;
  const IBounds rect(20, 10, 100, 50);
  ASSERT_TRUE(editor.RenderText(&style, "0", &rect));
  int outside = 0;
  EXPECT_GT(Lit(rect, &outside), 0);
  EXPECT_EQ(outside, 0);

  IBounds measured(48, 402, 100, 540);
  ASSERT_TRUE(editor.MeasureText(&style, "0", &measured));
  const int w = measured.right - measured.left, h = measured.bottom - measured.top;
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(measured.left, 74 - w / 2);
  EXPECT_EQ(measured.top, 402);
  EXPECT_EQ(measured.bottom, 402 + h);

  style.align = AlignNear;
  IBounds nearRect(10, 5, 90, 20);
  ASSERT_TRUE(editor.MeasureText(&style, "00", &nearRect));
  EXPECT_EQ(nearRect.left, 10);
  EXPECT_GT(nearRect.right, 10 + w);
  style.align = AlignFar;
  IBounds farRect(10, 5, 90, 20);
  ASSERT_TRUE(editor.MeasureText(&style, "00", &farRect));
  EXPECT_EQ(farRect.right, 90);
  EXPECT_EQ(farRect.right - farRect.left, nearRect.right - nearRect.left);

  IBounds untouched(1, 2, 3, 4);
  EXPECT_TRUE(editor.MeasureText(&style, "", &untouched));
  EXPECT_EQ(untouched, IBounds(1, 2, 3, 4));
}

TEST_F(TextRendering, TranslucentColourBlendsInsteadOfPainting)
{
  ITextStyle style;
  style.SetFace("Arial");
  style.size = 30;
  style.quality = QualityNonAntialiased;
  style.color = IArgbColor(255, 255, 0, 0);
  const IBounds rect(0, 0, 120, 60);
  ASSERT_TRUE(editor.RenderText(&style, "W", &rect));
  EXPECT_EQ(Brightest(), 255u);
  Fill(0xFF000000);
  style.color = IArgbColor(128, 255, 0, 0);
  ASSERT_TRUE(editor.RenderText(&style, "W", &rect));
  EXPECT_EQ(Brightest(), 128u);
}

TEST_F(TextRendering, StylesDifferingOnlyInQualityOrColourShareOneFont)
{
  ITextStyle a;
  a.SetFace("Tahoma");
  a.size = 17;
  ITextStyle b = a;  // copied before the first draw: resolves again, gets the same font
  b.quality = QualityAntialiased;
  b.color = IArgbColor(255, 1, 2, 3);
  ITextStyle bigger = a;
  bigger.size = 18;
  ITextStyle otherCase = a;
  otherCase.SetFace("tahoma");
  const IBounds r(0, 0, 50, 20);
  const int before = IFontCache::Instance().Count();
  ASSERT_TRUE(editor.RenderText(&a, "x", &r));
  ASSERT_TRUE(editor.RenderText(&b, "x", &r));
  EXPECT_EQ(a.cachedFont, b.cachedFont);
  ASSERT_TRUE(editor.RenderText(&bigger, "x", &r));
  ASSERT_TRUE(editor.RenderText(&otherCase, "x", &r));
  EXPECT_NE(bigger.cachedFont, a.cachedFont);
  EXPECT_NE(otherCase.cachedFont, a.cachedFont);  // the face is compared byte for byte
  EXPECT_EQ(IFontCache::Instance().Count(), before + 3);
}

}  // namespace

// The same texts must land on the same pixels in every build: these are the
// sizes and the mask the Windows build (GDI, Verdana mapped to DejaVu Sans)
// gives, and the Linux build's FreeType text must give them too.
namespace {

ITextStyle ReadoutLike(int size, int weight)
{
  ITextStyle style;
  style.SetFace("Verdana");
  style.size = size;
  style.style = weight;
  style.color = IArgbColor(255, 238, 158, 0);
  style.quality = QualityNonAntialiased;
  return style;
}

}  // namespace

TEST_F(TextRendering, TextsMeasureAsTheWindowsFontMapperSizesThem)
{
  const struct
  {
    int size, weight;
    const char* text;
    int width, height;
  } cases[] = {
      {12, TextNormal, "0", 6, 11},     {12, TextNormal, "0.7500 ", 36, 11}, {12, TextNormal, "on ", 15, 11},
      {12, TextNormal, "-12 ", 19, 11}, {24, TextBold, "Ag", 31, 24},
  };
  for (const auto& c : cases) {
    ITextStyle style = ReadoutLike(c.size, c.weight);
    style.align = AlignNear;
    IBounds r(0, 0, 0, 0);
    ASSERT_TRUE(editor.MeasureText(&style, c.text, &r)) << c.text;
    EXPECT_EQ(r.Width(), c.width) << c.text;
    EXPECT_EQ(r.Height(), c.height) << c.text;
  }
}

// "0.7500 " centred in (4, 2, 56, 140): rows 4 to 10 of the back buffer from column 13.
const IBounds kReadoutRect(4, 2, 56, 140);
const char* const kReadoutMask[] = {
    ".###.....#####.####...###...###.", "#...#........#.#.....#...#.#...#", "#...#.......#..####..#...#.#...#",
    "#...#.......#......#.#...#.#...#", "#...#......#.......#.#...#.#...#", "#...#......#.......#.#...#.#...#",
    ".###..#...#....####...###...###.",
};

class ReadoutText : public TextRendering
{
protected:
  // The 76 lit pixels must be exactly those of the mask, and nothing lit elsewhere.
  void ExpectTheMask()
  {
    editor.BackBuffer()->FlushNativeDrawing();
    int outside = 0;
    EXPECT_EQ(Lit(IBounds(13, 4, 45, 11), &outside), 76);
    EXPECT_EQ(outside, 0);
    RasterSysBitmap* b = editor.BackBuffer();
    for (int row = 0; row < 7; ++row) {
      std::string shown;
      for (int col = 0; col < 32; ++col) {
        const uint32_t p = b->Pixels()[(4 + row) * b->RowPixels() + 13 + col] & 0xFFFFFF;
        shown += p == 0xEE9E00u ? '#' : p == 0 ? '.' : '?';
      }
      EXPECT_EQ(shown, kReadoutMask[row]) << "row " << 4 + row;
    }
  }
};

TEST_F(ReadoutText, TheReadoutTextCoversTheSamePixelsAsInTheWindowsBuild)
{
  ITextStyle style = ReadoutLike(12, TextNormal);
  ASSERT_TRUE(editor.RenderText(&style, "0.7500 ", &kReadoutRect));
  ExpectTheMask();
}

// The readout control paints the text it was last given, in its own style and
// rectangle: the same pixels as the text drawn there directly, not just some.
TEST_F(ReadoutText, AReadoutControlPaintsItsLatestTextInItsStyleAndPlace)
{
  ITextControl* readout = new ITextControl(&plugin, kReadoutRect, ReadoutLike(12, TextNormal), "0.5000 ");
  editor.AddControl(readout);
  readout->SetText("0.7500 ");
  const IBounds all(0, 0, 120, 60);
  editor.PaintRegion(&all);
  ExpectTheMask();
}

TEST_F(TextRendering, TurnedTextGoesUpFromTheRectanglesCornerAsInTheWindowsBuild)
{
  // "AB" at 90 degrees from (20, 30): rows 17 to 29, columns 22 to 28, as GDI draws it.
  const char* const expected[] = {
      ".##.##.", "#..#..#", "#..#..#", "#..#..#", "#######", ".......", "......#",
      "...###.", ".##.#..", "#...#..", ".##.#..", "...###.", "......#",
  };
  ITextStyle style = ReadoutLike(12, TextNormal);
  style.align = AlignNear;
  style.orientation = 90;
  const IBounds rect(20, 30, 56, 140);
  ASSERT_TRUE(editor.RenderText(&style, "AB", &rect));
  int outside = 0;
  EXPECT_GT(Lit(IBounds(22, 17, 29, 30), &outside), 0);
  EXPECT_EQ(outside, 0);
  RasterSysBitmap* b = editor.BackBuffer();
  for (int row = 0; row < 13; ++row) {
    std::string shown;
    for (int col = 0; col < 7; ++col)
      shown += (b->Pixels()[(17 + row) * b->RowPixels() + 22 + col] & 0xFFFFFF) == 0xEE9E00u ? '#' : '.';
    EXPECT_EQ(shown, expected[row]) << "row " << 17 + row;
  }
}

// GDI text drawn into the DIB back buffer, measured, and shared through the
// font cache.
#include <gtest/gtest.h>
#include <windows.h>

#include "graphics/IFontCache.h"
#include "graphics/RasterSysBitmap.h"
#include "graphics/ITextControl.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"

namespace {

class TextRendering : public ::testing::Test {
protected:
  void SetUp() override {
    editor.CreateBackBuffer();
    Fill(0xFF000000);
  }
  void Fill(uint32_t p) {
    RasterSysBitmap* b = editor.BackBuffer();
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) b->Pixels()[y * b->RowPixels() + x] = p;
  }
  // Pixels inside r whose colour is no longer black; outside counts separately.
  int Lit(const IBounds& r, int* outside) {
    RasterSysBitmap* b = editor.BackBuffer();
    b->FlushNativeDrawing();
    int inside = 0;
    *outside = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        if ((b->Pixels()[y * b->RowPixels() + x] & 0xFFFFFF) == 0) continue;
        if (r.Contains(x, y)) ++inside;
        else ++*outside;
      }
    return inside;
  }
  uint32_t Brightest() {
    RasterSysBitmap* b = editor.BackBuffer();
    uint32_t best = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        const uint32_t red = (b->Pixels()[y * b->RowPixels() + x] >> 16) & 255;
        if (red > best) best = red;
      }
    return best;
  }

  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 120, 60};
};

TEST_F(TextRendering, BackBufferIsATopDownDibInAMemoryDc) {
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

TEST_F(TextRendering, DrawsWithinTheRectangleAndMeasuresCentredText) {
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

TEST_F(TextRendering, TranslucentColourBlendsInsteadOfPainting) {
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

TEST_F(TextRendering, StylesDifferingOnlyInQualityOrColourShareOneFont) {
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

TEST_F(TextRendering, ReadoutControlPaintsItsText) {
  ITextStyle style;
  style.color = IArgbColor(255, 238, 158, 0);
  style.quality = QualityNonAntialiased;
  ITextControl* readout = new ITextControl(&plugin, IBounds(10, 10, 110, 50), style, "0.5000 ");
  editor.AddControl(readout);
  const IBounds all(0, 0, 120, 60);
  editor.PaintRegion(&all);
  int outside = 0;
  EXPECT_GT(Lit(IBounds(10, 10, 110, 50), &outside), 0);
}

}  // namespace

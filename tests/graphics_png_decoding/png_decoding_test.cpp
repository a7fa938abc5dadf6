// PNG files of every colour type and bit depth decode to straight-alpha
// 0xAARRGGBB pixels; bad images give null bitmaps and zero-size strips.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>

#include "graphics/IBitmapControl.h"
#include "graphics/IImageCache.h"
#include "graphics/IImageResource.h"
#include "graphics/RasterMemBitmap.h"
#include "graphics/RasterPngDecoder.h"
#include "graphics/RasterSysBitmap.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"
#include "tests/graphics_support/TestPng.h"

namespace {

// Encodes small PNG images in memory, runs them through the decoder and compares the pixels with
// values written out by hand. One loop walks a table of formats, while damaged and oversized files
// must come back as null. Later tests move up a layer, to the name check, the resource decoder and
// the editor's strip loading. Loaded images are cached by id and shared between editors, so each
// loading test uses ids of its own. A failed load becomes an empty strip, which a bitmap control
// must accept and draw as nothing.
std::unique_ptr<RasterMemBitmap> Decode(const std::vector<uint8_t>& bytes)
{
  return std::unique_ptr<RasterMemBitmap>(RasterDecodePng(bytes.data(), bytes.size()));
}

std::vector<uint32_t> PixelsOf(const RasterMemBitmap& b)
{
  // Reads the pixels as one block, which relies on rows following each other without padding. The
  // back buffer further down is different and has to be stepped by RowPixels().
  return std::vector<uint32_t>(b.Pixels(), b.Pixels() + b.Width() * b.Height());
}

struct FormatCase
{
  const char* what;
  TestPngImage image;
  std::vector<uint32_t> expected;  // 2 x 1 pixels
};

// Samples are listed one per channel and unpacked, whatever the bit depth: two pixels take 2
// values for grey or palette, 4 for grey with alpha, 6 for RGB and 8 for RGBA.
TestPngImage Image(int colourType, int bitDepth, std::vector<uint32_t> samples)
{
  TestPngImage i;
  i.width = 2;
  i.height = 1;
  i.colourType = colourType;
  i.bitDepth = bitDepth;
  i.samples = std::move(samples);
  return i;
}

std::vector<FormatCase> FormatCases()
{
  std::vector<FormatCase> cases;
  cases.push_back({"grey 1 bit", Image(PNG_COLOR_TYPE_GRAY, 1, {0, 1}), {0xFF000000, 0xFFFFFFFF}});
  // Low depths are stretched to the full range: 2-bit values are multiplied by 0x55, so 1 gives
  // 0x55 and 2 gives 0xAA. In the 4-bit case below the factor is 0x11.
  cases.push_back({"grey 2 bit", Image(PNG_COLOR_TYPE_GRAY, 2, {1, 2}), {0xFF555555, 0xFFAAAAAA}});
  cases.push_back({"grey 4 bit", Image(PNG_COLOR_TYPE_GRAY, 4, {1, 15}), {0xFF111111, 0xFFFFFFFF}});
  cases.push_back({"grey 8 bit", Image(PNG_COLOR_TYPE_GRAY, 8, {0x12, 0xFE}), {0xFF121212, 0xFFFEFEFE}});
  cases.push_back({"grey 16 bit", Image(PNG_COLOR_TYPE_GRAY, 16, {0x1234, 0xABCD}), {0xFF121212, 0xFFABABAB}});
  cases.push_back(
      {"grey alpha 8", Image(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80, 0xC0, 0x00}), {0x80404040, 0x00C0C0C0}});
  cases.push_back({"grey alpha 16",
                   Image(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x4000, 0xFFFF, 0xC0C0, 0x1000}),
                   {0xFF404040, 0x10C0C0C0}});
  cases.push_back({"rgb 8", Image(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}), {0xFF010203, 0xFFFAFBFC}});
  // 16-bit samples keep their high byte. 0xFA00 must give 0xFA; scaling by 255/65535 with rounding
  // would give 0xF9, so this case tells the two methods apart.
  cases.push_back({"rgb 16",
                   Image(PNG_COLOR_TYPE_RGB, 16, {0x0100, 0x0200, 0x0300, 0xFA00, 0xFB00, 0xFC00}),
                   {0xFF010203, 0xFFFAFBFC}});
  // Straight alpha: colours stay at full strength whatever the alpha.
  cases.push_back(
      {"rgba 8", Image(PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 0, 10, 20, 30, 128}), {0x00C86432, 0x800A141E}});
  // Premultiplied colours would fail here: the first pixel would become 0x00000000 and the second
  // 0x80050A0F.
  cases.push_back(
      {"rgba 16",
       Image(PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xC800, 0x6400, 0x3200, 0x0000, 0x0A00, 0x1400, 0x1E00, 0x8000}),
       {0x00C86432, 0x800A141E}});
  // For palette images the samples are indices, so {1, 0} yields the entries in reverse order,
  // each with its own alpha.
  TestPngImage palette = Image(PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
  palette.palette = {0x80112233, 0xFF445566};
  cases.push_back({"palette 8 with tRNS", palette, {0xFF445566, 0x80112233}});
  // Indices must not be stretched as grey values are: 3 means entry 3, not 255.
  TestPngImage palette2 = Image(PNG_COLOR_TYPE_PALETTE, 2, {3, 2});
  palette2.palette = {0xFF000000, 0xFF000001, 0x00ABCDEF, 0xFF010101};
  cases.push_back({"palette 2 bit", palette2, {0xFF010101, 0x00ABCDEF}});
  // Only a pixel equal to the key in all three channels turns transparent, and it keeps its
  // colour: 4,5,6 becomes 0x00040506.
  TestPngImage keyed = Image(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
  keyed.hasTransparentColour = true;
  keyed.transparentRgb[0] = 4;
  keyed.transparentRgb[1] = 5;
  keyed.transparentRgb[2] = 6;
  cases.push_back({"rgb with transparent colour", keyed, {0xFF010203, 0x00040506}});
  TestPngImage keyedGrey = Image(PNG_COLOR_TYPE_GRAY, 8, {7, 9});
  keyedGrey.hasTransparentColour = true;
  keyedGrey.transparentGrey = 9;
  cases.push_back({"grey with transparent value", keyedGrey, {0xFF070707, 0x00090909}});
  return cases;
}

TEST(PngDecoding, EveryColourTypeAndDepthGivesStraightArgb)
{
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.what);
    auto bitmap = Decode(EncodeTestPng(c.image));
    // Stops the whole test on null, as the lines below dereference the bitmap. The trace names the
    // format that failed.
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 2);
    EXPECT_EQ(bitmap->Height(), 1);
    EXPECT_EQ(PixelsOf(*bitmap), c.expected);
  }
}

TEST(PngDecoding, InterlacedImageMatchesPlainOne)
{
  TestPngImage image;
  // At 9 by 7 each of the seven Adam7 passes has pixels and the width runs past one 8-pixel tile.
  // The 63 colours all differ, so a misplaced pixel shows, and the largest, 62 * 0x030507 =
  // 0xBB37B2, does not spill into the alpha byte.
  image.width = 9;
  image.height = 7;
  std::vector<uint32_t> argb;
  for (int i = 0; i < 63; ++i)
    argb.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x030507));
  for (uint32_t p : argb) {
    image.samples.push_back((p >> 16) & 255);
    image.samples.push_back((p >> 8) & 255);
    image.samples.push_back(p & 255);
    image.samples.push_back(p >> 24);
  }
  image.interlaced = true;
  auto bitmap = Decode(EncodeTestPng(image));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(PixelsOf(*bitmap), argb);
}

TEST(PngDecoding, DamagedBytesGiveNull)
{
  const std::vector<uint8_t> good = EncodeArgbPng(4, 4, std::vector<uint32_t>(16, 0xFF336699));
  // The undamaged file has to decode first, or the nulls below would prove nothing about the
  // damage.
  ASSERT_TRUE(Decode(good));

  std::vector<uint8_t> badSignature = good;
  badSignature[1] = 'Q';
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> badCrc = good;
  // The signature takes 8 bytes, the chunk length and type 8 more and the header data 13, so the
  // checksum starts at byte 29.
  badCrc[29] ^= 0xFF;  // inside the IHDR checksum
  std::vector<uint8_t> onlySignature(good.begin(), good.begin() + 8);
  for (const auto* bytes : {&badSignature, &truncated, &badCrc, &onlySignature}) {
    EXPECT_EQ(Decode(*bytes), nullptr);
  }
  EXPECT_EQ(RasterDecodePng(nullptr, 100), nullptr);
}

TEST(PngDecoding, OversizedHeaderIsRefusedWithoutDecoding)
{
  TestPngImage image;
  // One pixel over the limit in an otherwise valid image, so size is the only ground for refusal.
  // One row at 1 bit keeps the file tiny.
  image.width = kRasterPngMaxSide + 1;
  image.height = 1;
  image.colourType = PNG_COLOR_TYPE_GRAY;
  image.bitDepth = 1;
  image.samples.assign(static_cast<size_t>(image.width), 0);
  EXPECT_EQ(Decode(EncodeTestPng(image)), nullptr);
}

TEST(ImageResourceContract, NameMustEndInPngInAnyCase)
{
  // The last dot counts, and what follows must be exactly "png": "a.b.Png" passes, while
  // "background.png.bak" and "knob.pngx" do not.
  EXPECT_TRUE(ImageNameIsPng("resources/img/background.png"));
  EXPECT_TRUE(ImageNameIsPng("resources/img/background.PNG"));
  EXPECT_TRUE(ImageNameIsPng("a.b.Png"));
  EXPECT_FALSE(ImageNameIsPng("resources/img/background.bmp"));
  EXPECT_FALSE(ImageNameIsPng("background.png.bak"));
  EXPECT_FALSE(ImageNameIsPng("png"));  // no '.': the text after the first character is "ng"
  EXPECT_TRUE(ImageNameIsPng("xpng"));  // ... and here "png"
  EXPECT_FALSE(ImageNameIsPng("knob.pngx"));
  EXPECT_FALSE(ImageNameIsPng("knob.pn"));
  EXPECT_FALSE(ImageNameIsPng("knob."));
  EXPECT_FALSE(ImageNameIsPng(""));
  EXPECT_FALSE(ImageNameIsPng(nullptr));
}

TEST(ImageResourceContract, SevenBytesOrFewerGiveNull)
{
  const std::vector<uint8_t> good = EncodeArgbPng(1, 1, {0xFF000000});
  // The buffer holds a whole valid image, so it is the length passed in that makes this null.
  EXPECT_EQ(DecodeImageResource(good.data(), 7), nullptr);
  std::unique_ptr<RasterBitmap> b(DecodeImageResource(good.data(), good.size()));
  EXPECT_TRUE(b);
}

class ImageStripLoading : public ::testing::Test
{
protected:
  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 40, 40};
};

TEST_F(ImageStripLoading, SameIdAnswersTheCachedBitmapWithoutTouchingResources)
{
  editor.resources[5101] = EncodeArgbPng(10, 20, std::vector<uint32_t>(200, 0xFF010203));
  const IImageStrip first = editor.LoadImageStrip(5101, "one.png", 2, false);
  const IImageStrip second = editor.LoadImageStrip(5101, "another-name.png", 4, true);
  ASSERT_NE(first.bitmap, nullptr);
  EXPECT_EQ(first.bitmap, second.bitmap);
  EXPECT_EQ(editor.resourceLoads, 1);
  // Size belongs to the cached image and covers the whole strip, not one frame. Frame count and
  // direction come from each request, so two strips can cut the same bitmap differently.
  EXPECT_EQ(second.width, 10);
  EXPECT_EQ(second.height, 20);
  EXPECT_EQ(second.frames, 4);
  EXPECT_TRUE(second.horizontal);

  // A second editor (another plugin instance) shares the cached image too.
  MemoryImageEditor other(&plugin, 40, 40);
  EXPECT_EQ(other.LoadImageStrip(5101, "one.png", 2, false).bitmap, first.bitmap);
  EXPECT_EQ(other.resourceLoads, 0);
}

TEST_F(ImageStripLoading, BadImagesGiveZeroSizeStripsWhoseControlsDrawNothing)
{
  editor.resources[5111] = EncodeArgbPng(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));  // asked for as .bmp
  editor.resources[5112] = {137, 80, 78, 71, 13, 10, 26};                              // 7 bytes
  std::vector<uint8_t> damaged = EncodeArgbPng(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  // The closing IEND chunk is 12 bytes long, so cutting 20 also damages the chunk before it.
  damaged.resize(damaged.size() - 20);
  editor.resources[5113] = damaged;
  // Four different failures: a name that is not .png, an id with no resource, too few bytes and a
  // damaged file.
  const IImageStrip strips[] = {
      editor.LoadImageStrip(5111, "x.bmp", 2, false), editor.LoadImageStrip(5110, "missing.png", 2, false),
      editor.LoadImageStrip(5112, "short.png", 2, false), editor.LoadImageStrip(5113, "damaged.png", 2, false)};
  // The buffer must exist before it can be filled with a marker value. Any pixel drawn by the
  // paint below would replace the marker and be noticed.
  editor.CreateBackBuffer();
  RasterSysBitmap* buffer = editor.BackBuffer();
  for (int y = 0; y < buffer->Height(); ++y)
    for (int x = 0; x < buffer->Width(); ++x)
      buffer->Pixels()[y * buffer->RowPixels() + x] = 0x12345678;
  for (const IImageStrip& s : strips) {
    EXPECT_EQ(s.bitmap, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    editor.AddControl(new IBitmapControl(&plugin, 3, 3, -1, s));
  }
  // Covers the whole editor, so no control is left out merely for lying outside the region.
  const IBounds all(0, 0, 40, 40);
  EXPECT_TRUE(editor.PaintRegion(&all));
  for (int y = 0; y < buffer->Height(); ++y)
    for (int x = 0; x < buffer->Width(); ++x)
      ASSERT_EQ(buffer->Pixels()[y * buffer->RowPixels() + x], 0x12345678u);
}

TEST_F(ImageStripLoading, FramesBelowOneCountAsOne)
{
  editor.resources[5121] = EncodeArgbPng(4, 6, std::vector<uint32_t>(24, 0xFF000000));
  const IImageStrip strip = editor.LoadImageStrip(5121, "f.png", 0, false);
  EXPECT_EQ(strip.frames, 1);
  IBitmapControl control(&plugin, 0, 0, -1, strip);
  // A request for 0 frames is raised to 1, so the single frame is the full 4 by 6 image.
  EXPECT_EQ(control.Bounds(), IBounds(0, 0, 4, 6));
}

}  // namespace

/*
 * Turns sample values into a PNG held in memory, using libpng. EncodeTestPng sets header, palette
 * and transparency, packs the samples into rows and lets libpng pass its output to a callback that
 * appends to a vector. EncodeArgbPng only splits pixels into samples and then takes the same path.
 */
#include "tests/graphics_support/TestPng.h"

#include <png.h>

namespace {

// libpng calls this repeatedly for one image. The io pointer is the vector given to
// png_set_write_fn, and each piece goes at its end.
void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed explicitly because libpng's default flush would treat the io pointer as a FILE.
void FlushNothing(png_structp) {}

int ChannelsOf(int colourType)
{
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // palette indexes
  }
}

// Packs one row of samples into PNG bytes (big-endian, sub-byte depths packed high first).
std::vector<uint8_t> PackRow(const TestPngImage& image, int y)
{
  const int perRow = image.width * ChannelsOf(image.colourType);
  // Rounds up to whole bytes: 5 samples of 2 bits are 10 bits and take 2 bytes. The zero fill
  // matters because sub-byte samples are ORed in.
  std::vector<uint8_t> row((perRow * image.bitDepth + 7) / 8, 0);
  for (int i = 0; i < perRow; ++i) {
    const uint32_t s = image.samples[static_cast<size_t>(y) * perRow + i];
    if (image.bitDepth == 16) {
      row[2 * i] = static_cast<uint8_t>(s >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(s);
    } else if (image.bitDepth == 8) {
      row[i] = static_cast<uint8_t>(s);
    } else {
      const int bit = i * image.bitDepth;
      // With bitDepth 2 and i = 1, bit is 2 and the shift is 8 - 2 - 2 = 4, so the sample lands in
      // bits 5 and 4 of byte 0. A sample of 2^bitDepth or more would spill into its neighbours.
      row[bit / 8] |= static_cast<uint8_t>(s << (8 - image.bitDepth - bit % 8));
    }
  }
  return row;
}

}  // namespace

std::vector<uint8_t> EncodeTestPng(const TestPngImage& image)
{
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  for (uint32_t c : image.palette) {
    colours.push_back(
        png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    alphas.push_back(static_cast<png_byte>(c >> 24));
  }
  if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  if (image.hasTransparentColour) {
    png_color_16 t = {};
    t.gray = static_cast<png_uint_16>(image.transparentGrey);
    t.red = static_cast<png_uint_16>(image.transparentRgb[0]);
    t.green = static_cast<png_uint_16>(image.transparentRgb[1]);
    t.blue = static_cast<png_uint_16>(image.transparentRgb[2]);
    png_set_tRNS(png, info, nullptr, 0, &t);
  }
  png_write_info(png, info);
  std::vector<std::vector<uint8_t>> rows;
  std::vector<png_bytep> pointers;
  for (int y = 0; y < image.height; ++y)
    rows.push_back(PackRow(image, y));
  // png_write_image takes all rows at once because an Adam7 image goes over them in several
  // passes, so the row vectors must outlive that call.
  for (auto& r : rows)
    pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeArgbPng(int width, int height, const std::vector<uint32_t>& argb)
{
  TestPngImage image;
  image.width = width;
  image.height = height;
  // Relies on the struct's defaults of RGBA and 8 bits. Alpha moves from first to last: 0x80FF0000
  // becomes 255, 0, 0, 128.
  for (uint32_t p : argb) {
    image.samples.push_back((p >> 16) & 255);
    image.samples.push_back((p >> 8) & 255);
    image.samples.push_back(p & 255);
    image.samples.push_back(p >> 24);
  }
  return EncodeTestPng(image);
}

/*
 * Decodes a PNG from memory with libpng, whose errors leave by longjmp rather than by a return
 * value. The public function checks the signature, creates libpng's structures and frees what was
 * allocated once DecodeInto comes back, finished or cut short. DecodeInto sets the jump target,
 * asks for four bytes a pixel and lets libpng write its rows straight into the bitmap.
 */
#include "graphics/RasterPngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/RasterMemBitmap.h"

namespace {

struct MemoryReader
{
  const uint8_t* bytes;
  size_t length;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
  MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // The position never passes the length, so the subtraction cannot wrap. png_error does not
  // return, so the copy is not reached on short input.
  if (count > reader->length - reader->position)
    png_error(png, "read past end");
  std::memcpy(out, reader->bytes + reader->position, count);
  reader->position += count;
}

void OnError(png_structp png, png_const_charp)
{
  // Lands at the setjmp in DecodeInto, which then answers false.
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit blue, green, red, alpha bytes whatever the file holds.
void RequestBgra8(png_structp png, png_infop info)
{
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  if (bitDepth == 16)
    png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no alpha: opaque
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Must follow the requests above: it makes the row size reported later include them.
  png_read_update_info(png, info);
}

// Kept free of objects with destructors between setjmp and a longjmp.
bool DecodeInto(png_structp png, png_infop info, MemoryReader* reader, RasterMemBitmap* volatile* result,
                png_bytep* volatile* rows)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  // Set before the header is read, so an oversized image fails there, ahead of the bitmap's
  // allocation.
  png_set_user_limits(png, kRasterPngMaxSide, kRasterPngMaxSide);
  png_read_info(png, info);
  RequestBgra8(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Rows lie packed at 4 bytes a pixel, so a longer row from libpng would run into the next one.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4u)
    return false;

  RasterMemBitmap* bitmap = new (std::nothrow) RasterMemBitmap(static_cast<int>(width), static_cast<int>(height));
  *result = bitmap;
  if (!bitmap || !bitmap->Pixels())
    return false;
  png_bytep* rowTable = new (std::nothrow) png_bytep[height];
  *rows = rowTable;
  if (!rowTable)
    return false;
  for (png_uint_32 y = 0; y < height; ++y)
    rowTable[y] = reinterpret_cast<png_bytep>(bitmap->Pixels() + y * width);
  png_read_image(png, rowTable);
  // Reads the chunks after the pixels; an error there still rejects the whole image.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

RasterMemBitmap* RasterDecodePng(const uint8_t* bytes, size_t length)
{
  if (!bytes || length < 8 || png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) != 0)
    return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png)
    return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  MemoryReader reader = {bytes, length, 0};
  // Filled in through pointers as soon as each block exists. Being volatile, the values survive a
  // longjmp and can be freed below.
  RasterMemBitmap* volatile bitmap = nullptr;
  png_bytep* volatile rows = nullptr;
  const bool decoded = DecodeInto(png, info, &reader, &bitmap, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  delete[] rows;
  if (decoded)
    return bitmap;
  delete bitmap;
  return nullptr;
}

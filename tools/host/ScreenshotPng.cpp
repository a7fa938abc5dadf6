/*
 * Encodes an RGBA buffer with libpng and streams the output into an atomic writer, so the target
 * changes only at the final Commit.
 */
#include "tools/host/ScreenshotPng.h"

#include <png.h>

#include "tools/hostkit/AtomicFile.h"

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
  // The result can be dropped because the writer remembers a failure and Commit then refuses.
  static_cast<hostkit::AtomicFileWriter*>(png_get_io_ptr(png))->Write(data, length);
}

// Commit does the flushing. A null callback would make libpng fall back to its default, which
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

bool WriteScreenshotPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                        std::string* error)
{
  hostkit::AtomicFileWriter file;
  if (!file.Open(path, error))
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "libpng could not start";
    return false;
  }
  // Built before setjmp, so that a longjmp out of libpng does not skip the vector's destructor.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "libpng failed to encode the image";
    return false;  // the writer's destructor drops the temporary file
  }
  png_set_write_fn(png, &file, PngWrite, PngFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.Commit(error);
}

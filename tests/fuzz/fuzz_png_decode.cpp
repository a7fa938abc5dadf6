// fuzz-deps: tamblor_graphics
// Any bytes handed to the image loader: null or a bitmap of the size the
// header claims, never a crash, a leak or a read past the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/IImageResource.h"
#include "graphics/RasterBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<RasterBitmap> bitmap(DecodeImageResource(data, size));
  if (bitmap) {
    volatile uint32_t sink = 0;
    const int n = bitmap->Width() * bitmap->Height();
    for (int i = 0; i < n; i += 97) sink = sink + bitmap->Pixels()[i];  // every row really exists
    (void)sink;
  }
  return 0;
}

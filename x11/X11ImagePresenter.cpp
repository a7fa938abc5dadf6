/*
 * Keeps one XImage of the given size and sends the requested part of the back buffer through it.
 * The constructor tries a shared-memory segment first and falls back to a heap block; if both
 * fail, image stays null and Present returns false. Present clips the region, copies it row by row
 * into the image, then issues the put request. Making the shared image counts on the error trap,
 * so the connection must be watched and a Scope alive at construction.
 */
#include "x11/X11ImagePresenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/RasterBitmap.h"
#include "x11/X11ErrorTrap.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// CopyRegion writes whole 32-bit words, so the image must have the back buffer's layout: 4 bytes a
// pixel, blue in the lowest byte.
bool ImageFits(const XImage* image)
{
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
         image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
}

}  // namespace

X11ImagePresenter::X11ImagePresenter(Display* d, Visual* visual, int depth, int w, int h)
    : display(d), width(w), height(h)
{
  if (w <= 0 || h <= 0)
    return;
  if (!MakeSharedImage(visual, depth))
    MakePlainImage(visual, depth);
}

X11ImagePresenter::~X11ImagePresenter()
{
  if (!image)
    return;
  if (shared) {
    XShmDetach(display, &segment);
    // Makes the server handle the detach before the memory is unmapped here.
    XSync(display, False);
    image->data = nullptr;  // the segment is not Xlib's to free
    XDestroyImage(image);
    shmdt(segment.shmaddr);
  } else {
    XDestroyImage(image);  // frees the pixel block with it
  }
}

bool X11ImagePresenter::VisualFits(const Visual* visual, int depth)
{
  return visual && (depth == 24 || depth == 32) && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

bool X11ImagePresenter::MakeSharedImage(Visual* visual, int depth)
{
  if (!XShmQueryExtension(display))
    return false;
  XImage* made = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!made)
    return false;
  if (!ImageFits(made)) {
    XDestroyImage(made);
    return false;
  }
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(made->bytes_per_line) * height, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(made);
    return false;
  }
  segment.shmaddr = made->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  // XShmAttach returns before the server has tried the segment; a refusal arrives later as a
  // protocol error. XSync brings it in, and a changed count reveals it.
  const unsigned long errorsBefore = X11ErrorTrap::ErrorCount(display);
  const bool attached = made->data != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment);
  XSync(display, False);
  // Marked for removal now: it goes away with the last detach, even if we crash.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached || X11ErrorTrap::ErrorCount(display) != errorsBefore) {
    // A server that cannot reach our memory (another machine, another namespace).
    if (made->data != reinterpret_cast<char*>(-1))
      shmdt(made->data);
    // XDestroyImage would otherwise call free() on memory that came from shmat.
    made->data = nullptr;
    XDestroyImage(made);
    return false;
  }
  image = made;
  shared = true;
  return true;
}

bool X11ImagePresenter::MakePlainImage(Visual* visual, int depth)
{
  char* pixels = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
  if (!pixels)
    return false;
  XImage* made = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, pixels,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
  // The block becomes the image's only on success; until then it has to be freed here.
  if (!made) {
    std::free(pixels);
    return false;
  }
  if (!ImageFits(made)) {
    XDestroyImage(made);
    return false;
  }
  image = made;
  return true;
}

void X11ImagePresenter::CopyRegion(const RasterBitmap& source, const IBounds& region)
{
  const int w = region.Width();
  for (int y = region.top; y < region.bottom; ++y) {
    // RowPixels counts pixels while bytes_per_line counts bytes, hence the cast after the row
    // offset below.
    const uint32_t* from = source.Pixels() + static_cast<long>(y) * source.RowPixels() + region.left;
    uint32_t* to =
        reinterpret_cast<uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line) + region.left;
    // A window of depth 32 would show the back buffer's alpha: the editor is opaque.
    for (int x = 0; x < w; ++x)
      to[x] = from[x] | kOpaque;
  }
}

bool X11ImagePresenter::Present(Window window, GC gc, const RasterBitmap& source, const IBounds& region)
{
  if (!image || !source.Pixels())
    return false;
  // Limits the copy to what both image and bitmap hold: with an image 400 wide and a bitmap 300
  // wide, a region from 250 to 350 shrinks to 250 to 300.
  const IBounds all(0, 0, width < source.Width() ? width : source.Width(),
                    height < source.Height() ? height : source.Height());
  const IBounds r = region.Intersection(all);
  // Nothing to draw counts as success.
  if (r.Width() <= 0 || r.Height() <= 0)
    return true;
  CopyRegion(source, r);
  const unsigned w = static_cast<unsigned>(r.Width()), h = static_cast<unsigned>(r.Height());
  if (shared) {
    XShmPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, w, h, False);
    // The server reads the segment when it handles the request: wait for it
    // before the next frame writes there.
    XSync(display, False);
  } else {
    XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, w, h);
    // XPutImage takes its own copy of the pixels, so the image can be rewritten without waiting
    // for the server.
    XFlush(display);
  }
  return true;
}

/*
 * Keeps decoded images in a vector that is searched from the front; Find, Add and Count each take
 * the lock themselves, and the destructor deletes the bitmaps.
 */
#include "graphics/IImageCache.h"

#include "graphics/RasterBitmap.h"

IImageCache& IImageCache::Instance()
{
  static IImageCache cache;
  return cache;
}

IImageCache::~IImageCache()
{
  for (Entry& e : entries)
    delete e.bitmap;
}

RasterBitmap* IImageCache::Find(int id, bool* found)
{
  std::lock_guard<std::mutex> guard(lock);
  // The first match wins, so a later duplicate id stays unseen.
  for (const Entry& e : entries) {
    if (e.id == id) {
      if (found)
        *found = true;
      return e.bitmap;
    }
  }
  if (found)
    *found = false;
  return nullptr;
}

void IImageCache::Add(int id, RasterBitmap* bitmap)
{
  std::lock_guard<std::mutex> guard(lock);
  entries.push_back(Entry{id, bitmap});
}

int IImageCache::Count()
{
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(entries.size());
}

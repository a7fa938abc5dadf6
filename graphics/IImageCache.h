#pragma once
#include <mutex>
#include <vector>

class RasterBitmap;

// Process-wide list of decoded images keyed by resource id alone, shared by
// every editor. Entries are only added; the bitmaps are deleted when the
// library is unloaded. The lock is held only for a lookup or an append.
class IImageCache
{
public:
  static IImageCache& Instance();
  ~IImageCache();

  // Any thread. found is false when the id has no entry (an entry may hold null).
  RasterBitmap* Find(int id, bool* found);
  // Any thread. Takes ownership of bitmap (which may be null).
  void Add(int id, RasterBitmap* bitmap);
  // Any thread.
  int Count();

private:
  IImageCache() = default;
  struct Entry
  {
    int id;
    RasterBitmap* bitmap;
  };
  std::mutex lock;
  std::vector<Entry> entries;
};

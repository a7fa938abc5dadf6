/*
 * Finds fonts by a linear search through one shared, mutex-guarded list. Find and Add both pass
 * the face through CopyFace, so a long name is bounded the same way on both sides and still
 * matches.
 */
#include "graphics/IFontCache.h"

#include <cstring>

#include "core/BoundedText.h"
#include "graphics/RasterCachedFont.h"

namespace {
void CopyFace(char (&out)[32], const char* face)
{
  std::memset(out, 0, sizeof out);
  CopyBounded(out, sizeof out, face);
}
}  // namespace

IFontCache& IFontCache::Instance()
{
  static IFontCache cache;
  return cache;
}

IFontCache::~IFontCache()
{
  for (Entry& e : entries)
    delete e.font;
}

RasterCachedFont* IFontCache::Find(int size, int orientation, int style, const char* face)
{
  char key[32];
  CopyFace(key, face);
  std::lock_guard<std::mutex> guard(lock);
  for (const Entry& e : entries) {
    if (e.size == size && e.orientation == orientation && e.style == style && std::strcmp(e.face, key) == 0)
      return e.font;
  }
  return nullptr;
}

void IFontCache::Add(int size, int orientation, int style, const char* face, RasterCachedFont* font)
{
  Entry e = {size, orientation, style, {}, font};
  CopyFace(e.face, face);
  std::lock_guard<std::mutex> guard(lock);
  // Duplicates are not looked for: a second font under the same key is owned too, but Find keeps
  // answering the first.
  entries.push_back(e);
}

int IFontCache::Count()
{
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(entries.size());
}

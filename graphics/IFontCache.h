#pragma once
#include <mutex>
#include <vector>

class RasterCachedFont;

// Process-wide list of fonts keyed by (size, orientation, style, face), the
// face compared byte for byte. Quality and colours are not part of the key.
// Entries are only added; fonts are deleted when the library is unloaded.
class IFontCache
{
public:
  static IFontCache& Instance();
  ~IFontCache();

  // Any thread; null when there is no such font yet.
  RasterCachedFont* Find(int size, int orientation, int style, const char* face);
  // Any thread; takes ownership of font.
  void Add(int size, int orientation, int style, const char* face, RasterCachedFont* font);
  // Any thread.
  int Count();

private:
  IFontCache() = default;
  struct Entry
  {
    int size;
    int orientation;
    int style;
    char face[32];
    RasterCachedFont* font;
  };
  std::mutex lock;
  std::vector<Entry> entries;
};

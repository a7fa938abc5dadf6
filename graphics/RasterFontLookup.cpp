#include "graphics/RasterFontLookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace {

struct StandIn
{
  const char* face;
  const char* replacement;
};

// Faces the editor asks for that Debian does not ship.
constexpr StandIn kStandIns[] = {
    {"Verdana", "DejaVu Sans"},
};

// A configuration of our own, so the host's fontconfig state is never
// touched, released when the library is unloaded.
class PrivateFontConfig
{
public:
  static FcConfig* Get()
  {
    // The language runs this initialisation once even when several threads arrive together. A
    // failed load leaves null for good, and every lookup then answers false.
    static PrivateFontConfig instance;
    return instance.config;
  }
  ~PrivateFontConfig()
  {
    if (config)
      FcConfigDestroy(config);
  }

private:
  PrivateFontConfig() : config(FcInitLoadConfigAndFonts()) {}
  FcConfig* config;
};

FcPattern* MatchFamily(FcConfig* config, const char* family, bool bold, bool italic)
{
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before the match: they add the configuration's aliases and fill
  // in the properties left open.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// Face names compare without regard to case, as the Windows font mapper does.
bool HasFamily(FcPattern* match, const char* family)
{
  // A font can carry several family names, such as translated ones, so each is compared until the
  // list ends.
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i)
    if (strcasecmp(reinterpret_cast<const char*>(found), family) == 0)
      return true;
  return false;
}

bool FileOf(FcPattern* match, RasterFontFile* out)
{
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
    return false;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  // The string belongs to the match, so it is copied before the caller destroys that.
  out->path = reinterpret_cast<const char*>(file);
  out->index = index;
  return true;
}

}  // namespace

const char* RasterFontStandIn(const char* face)
{
  if (!face)
    return nullptr;
  for (const StandIn& s : kStandIns)
    if (strcasecmp(s.face, face) == 0)
      return s.replacement;
  return nullptr;
}

bool RasterFindFontFile(const char* face, bool bold, bool italic, RasterFontFile* out)
{
  FcConfig* config = PrivateFontConfig::Get();
  if (!face || !out || !config)
    return false;
  FcPattern* match = MatchFamily(config, face, bold, italic);
  const char* standIn = RasterFontStandIn(face);
  // An installed Verdana is kept. If the second query fails, the first match still serves.
  if (match && standIn && !HasFamily(match, face)) {
    FcPattern* replaced = MatchFamily(config, standIn, bold, italic);
    if (replaced) {
      FcPatternDestroy(match);
      match = replaced;
    }
  }
  if (!match)
    return false;
  const bool found = FileOf(match, out);
  FcPatternDestroy(match);
  return found;
}

// Text on Linux: FreeType draws the glyphs of the face fontconfig finds, with
// the sizes and positions the Windows font mapper and DrawText give the same
// font, so the texts land where they land in the Windows builds.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "graphics/ITextStyle.h"
#include "graphics/RasterBitmap.h"
#include "graphics/RasterCachedFont.h"
#include "graphics/RasterFontLookup.h"

namespace {

// The native font handle of this build. Faces are not safe to use from two
// threads at once, and two editors may draw with one cached font.
struct FreeTypeFont
{
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int ascent = 0;   // pixels above the baseline, as the Windows metrics give them
  int descent = 0;  // pixels below it; a line is ascent + descent high
  bool monochrome = false;
  double escapement = 0.0;  // radians, counter-clockwise
  std::mutex lock;

  ~FreeTypeFont()
  {
    if (face)
      FT_Done_Face(face);
    if (library)
      FT_Done_FreeType(library);
  }
};

// Windows cell metrics: the font's Windows ascent and descent, or the
// horizontal header's when a font leaves them empty.
void CellUnits(FT_Face face, int* ascent, int* descent)
{
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
}

int RoundedScale(int units, int ppem, int unitsPerEm)
{
  return static_cast<int>(std::lround(static_cast<double>(units) * ppem / unitsPerEm));
}

// A positive size is the cell height (ascent + descent), a negative one the
// em height, zero the system's default, as for a Windows font.
bool SetSize(FreeTypeFont* font, int size)
{
  FT_Face face = font->face;
  int ascentUnits = 0, descentUnits = 0;
  CellUnits(face, &ascentUnits, &descentUnits);
  const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const int cell = ascentUnits + descentUnits > 0 ? ascentUnits + descentUnits : upem;
  constexpr int kDefaultCell = 12;
  int ppem = 0;
  if (size < 0)
    ppem = -size;
  else
    ppem = RoundedScale(size > 0 ? size : kDefaultCell, upem, cell);
  if (ppem < 1)
    ppem = 1;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0)
    return false;
  font->ascent = RoundedScale(ascentUnits, ppem, upem);
  font->descent = RoundedScale(descentUnits, ppem, upem);
  return true;
}

// Texts are single-byte: Windows-1252, as the Windows builds draw them.
uint32_t CodePointOf(unsigned char byte)
{
  static const uint16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte < 0xA0)
    return kHighControls[byte - 0x80];
  return byte;
}

// A text split where DrawText breaks lines (no single-line restriction).
std::vector<std::string> LinesOf(const char* text)
{
  std::vector<std::string> lines(1);
  for (const char* c = text; *c; ++c) {
    if (*c == '\r' && c[1] == '\n')
      continue;
    if (*c == '\n' || *c == '\r')
      lines.emplace_back();
    else
      lines.back() += *c;
  }
  return lines;
}

FT_Int32 LoadFlags(const FreeTypeFont& font)
{
  return font.monochrome ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
}

int AdvanceOf(FreeTypeFont& font, unsigned char byte)
{
  if (FT_Load_Char(font.face, CodePointOf(byte), LoadFlags(font)) != 0)
    return 0;
  return static_cast<int>((font.face->glyph->advance.x + 32) >> 6);
}

// Whole-pixel advances of a line's characters, taken before any turn.
std::vector<int> AdvancesOf(FreeTypeFont& font, const std::string& line)
{
  std::vector<int> advances;
  advances.reserve(line.size());
  for (unsigned char c : line)
    advances.push_back(AdvanceOf(font, c));
  return advances;
}

int Sum(const std::vector<int>& values)
{
  int total = 0;
  for (int v : values)
    total += v;
  return total;
}

struct Ink
{
  uint32_t rgb;
  uint32_t alpha;       // 0..255, the colour's strength
  RasterTextRect clip;  // pixels outside stay untouched
};

void Plot(RasterBitmap* bitmap, int x, int y, uint32_t coverage, const Ink& ink)
{
  if (x < ink.clip.left || y < ink.clip.top || x >= ink.clip.right || y >= ink.clip.bottom)
    return;
  const uint32_t weight = (coverage * ink.alpha + 127) / 255;
  if (weight == 0)
    return;
  uint32_t& pixel = bitmap->Pixels()[y * bitmap->RowPixels() + x];
  uint32_t out = pixel & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t under = (pixel >> shift) & 255, over = (ink.rgb >> shift) & 255;
    out |= ((under * (255 - weight) + over * weight + 127) / 255) << shift;
  }
  pixel = out;
}

void PaintGlyph(RasterBitmap* bitmap, const FT_GlyphSlot glyph, int originX, int originY, const Ink& ink)
{
  const FT_Bitmap& b = glyph->bitmap;
  const int left = originX + glyph->bitmap_left;
  const int top = originY - glyph->bitmap_top;
  for (unsigned row = 0; row < b.rows; ++row) {
    const unsigned char* line = b.buffer + static_cast<long>(row) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      const uint32_t coverage =
          b.pixel_mode == FT_PIXEL_MODE_MONO ? ((line[col / 8] >> (7 - col % 8)) & 1) * 255u : line[col];
      if (coverage)
        Plot(bitmap, left + static_cast<int>(col), top + static_cast<int>(row), coverage, ink);
    }
  }
}

// Pen start of a line inside rect, as DrawText aligns it.
int LineStart(const RasterTextRect& rect, int lineWidth, int flags)
{
  if (flags & RasterTextCentre)
    return (rect.left + rect.right - lineWidth) / 2;
  if (flags & RasterTextRight)
    return rect.right - lineWidth;
  return rect.left;
}

void DrawLine(FreeTypeFont& font, RasterBitmap* bitmap, const std::string& line, const std::vector<int>& advances,
              double startX, double startY, const Ink& ink)
{
  const FT_Render_Mode mode = font.monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
  const double along = std::cos(font.escapement), up = std::sin(font.escapement);
  // The baseline lies ascent below the line's top, turned with the text.
  const double baseX = startX + font.ascent * up, baseY = startY + font.ascent * along;
  double pen = 0.0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (FT_Load_Char(font.face, CodePointOf(static_cast<unsigned char>(line[i])), LoadFlags(font)) == 0 &&
        FT_Render_Glyph(font.face->glyph, mode) == 0) {
      const int x = static_cast<int>(std::lround(baseX + pen * along));
      const int y = static_cast<int>(std::lround(baseY - pen * up));
      PaintGlyph(bitmap, font.face->glyph, x, y, ink);
    }
    pen += advances[i];
  }
}

// Turns every glyph loaded after it by the font's escapement.
void SetTurn(FreeTypeFont& font)
{
  if (font.escapement == 0.0) {
    FT_Set_Transform(font.face, nullptr, nullptr);
    return;
  }
  const double c = std::cos(font.escapement), s = std::sin(font.escapement);
  FT_Matrix turn;
  turn.xx = static_cast<FT_Fixed>(std::lround(c * 0x10000));
  turn.xy = static_cast<FT_Fixed>(std::lround(-s * 0x10000));
  turn.yx = static_cast<FT_Fixed>(std::lround(s * 0x10000));
  turn.yy = static_cast<FT_Fixed>(std::lround(c * 0x10000));
  FT_Set_Transform(font.face, &turn, nullptr);
}

}  // namespace

RasterCachedFont::RasterCachedFont(void* font, bool owns, bool native)
    : nativeFont(font), ownsHandle(owns), nativeRendering(native)
{}

RasterCachedFont::~RasterCachedFont()
{
  if (ownsHandle)
    delete static_cast<FreeTypeFont*>(nativeFont);
}

bool RasterCachedFont::DrawString(RasterBitmap* destination, const char* text, RasterTextRect* rect, int flags)
{
  if (!text || !rect || !nativeFont)
    return false;
  FreeTypeFont& font = *static_cast<FreeTypeFont*>(nativeFont);
  std::lock_guard<std::mutex> hold(font.lock);
  const std::vector<std::string> lines = LinesOf(text);
  const int lineHeight = font.ascent + font.descent;
  std::vector<std::vector<int>> advances;
  int widest = 0;
  for (const std::string& line : lines) {
    advances.push_back(AdvancesOf(font, line));
    if (Sum(advances.back()) > widest)
      widest = Sum(advances.back());
  }

  if (flags & RasterTextMeasure) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + lineHeight * static_cast<int>(lines.size());
    return true;
  }
  if (!destination || !destination->Pixels())
    return false;
  Ink ink = {colour & 0xFFFFFFu, (flags & RasterTextUseAlpha) ? colour >> 24 : 255u, {}};
  ink.clip.right = destination->Width();
  ink.clip.bottom = destination->Height();
  if (!(flags & RasterTextNoClip)) {
    ink.clip.left = std::max(ink.clip.left, rect->left);
    ink.clip.top = std::max(ink.clip.top, rect->top);
    ink.clip.right = std::min(ink.clip.right, rect->right);
    ink.clip.bottom = std::min(ink.clip.bottom, rect->bottom);
  }
  const double c = std::cos(font.escapement), s = std::sin(font.escapement);
  SetTurn(font);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Alignment moves along the turned baseline, later lines down its vertical.
    const double offset = LineStart(*rect, Sum(advances[i]), flags) - rect->left;
    const double down = static_cast<double>(lineHeight) * static_cast<double>(i);
    DrawLine(font, destination, lines[i], advances[i], rect->left + offset * c + down * s,
             rect->top - offset * s + down * c, ink);
  }
  FT_Set_Transform(font.face, nullptr, nullptr);
  return true;
}

RasterCachedFont* RasterCreateFont(const ITextStyle& style)
{
  char face[32];
  std::memcpy(face, style.face, sizeof face);
  face[31] = 0;
  RasterFontFile file;
  if (!RasterFindFontFile(face, style.style == TextBold, style.style == TextItalic, &file))
    return nullptr;
  FreeTypeFont* font = new (std::nothrow) FreeTypeFont;
  if (!font)
    return nullptr;
  if (FT_Init_FreeType(&font->library) != 0 ||
      FT_New_Face(font->library, file.path.c_str(), file.index, &font->face) != 0 || !SetSize(font, style.size)) {
    delete font;
    return nullptr;
  }
  font->monochrome = style.quality == QualityNonAntialiased;
  constexpr double kPi = 3.14159265358979323846;
  font->escapement = style.orientation * kPi / 180.0;
  return new RasterCachedFont(font, true, true);
}

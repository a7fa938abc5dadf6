#pragma once
#include <cstdint>

class RasterBitmap;

// Format flags of RasterCachedFont::DrawString.
enum RasterTextFlag
{
  RasterTextLeftTop = 0,
  RasterTextCentre = 1,
  RasterTextRight = 2,
  RasterTextNoClip = 4,
  RasterTextUseAlpha = 8,  // draw with the colour's alpha
  RasterTextMeasure = 16   // answer the text's extent in the rectangle, draw nothing
};

struct RasterTextRect
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A font that draws and measures through the system's text rendering. On
// Windows it wraps a GDI font; on Linux a FreeType face found through
// fontconfig, sized and placed as the Windows font mapper does, which
// several editors' threads may draw with at once. GUI thread on Windows.
class RasterCachedFont
{
public:
  // nativeFont is an HFONT on Windows, the FreeType face's holder on Linux;
  // ownsHandle makes the font delete it.
  RasterCachedFont(void* nativeFont, bool ownsHandle, bool nativeRendering);
  ~RasterCachedFont();
  RasterCachedFont(const RasterCachedFont&) = delete;
  RasterCachedFont& operator=(const RasterCachedFont&) = delete;

  // Colour as 0xAARRGGBB for the texts drawn after this.
  void SetTextColour(uint32_t argb) { colour = argb; }
  uint32_t TextColour() const { return colour; }
  // Draws (transparent background, ampersands shown as such) or measures
  // zero-terminated text; answers false when nothing could be done.
  bool DrawString(RasterBitmap* destination, const char* text, RasterTextRect* rect, int flags);
  void* NativeFont() const { return nativeFont; }
  bool OwnsHandle() const { return ownsHandle; }
  bool RendersNatively() const { return nativeRendering; }

private:
  void* nativeFont;
  bool ownsHandle;
  bool nativeRendering;
  uint32_t colour = 0xFF000000u;
};

struct ITextStyle;
// Creates the system font for a style (size, orientation, style, face, quality),
// or null when the system refuses it. Platform file.
RasterCachedFont* RasterCreateFont(const ITextStyle& style);

#pragma once
#include <cstdint>
#include <cstring>

#include "core/BoundedText.h"
#include "graphics/IArgbColor.h"

class RasterCachedFont;

enum ITextStyleKind
{
  TextNormal = 0,
  TextBold = 1,
  TextItalic = 2
};
enum ITextAlign
{
  AlignNear = 0,
  AlignCentre = 1,
  AlignFar = 2
};
enum ITextQuality
{
  QualityDefault = 0,
  QualityNonAntialiased = 1,
  QualityAntialiased = 2,
  QualityClearType = 3
};

// How a piece of text is drawn; copied by value into controls. GUI thread.
struct ITextStyle
{
  char face[32] = "Verdana";
  int32_t size = 12;
  IArgbColor color = OpaqueBlack();
  IArgbColor entryBackground = OpaqueWhite();
  IArgbColor entryForeground = OpaqueBlack();
  int32_t style = TextNormal;
  int32_t align = AlignCentre;
  int32_t orientation = 0;
  int32_t quality = QualityDefault;
  // Font last resolved for this style; owned by the process-wide font cache.
  RasterCachedFont* cachedFont = nullptr;

  // Copies at most 31 characters of the name; longer names are cut.
  void SetFace(const char* name)
  {
    std::memset(face, 0, sizeof face);
    CopyBounded(face, sizeof face, name);
  }
};

#pragma once
#include "graphics/RasterBitmap.h"

// Compositing of the raster kit, on straight (not premultiplied) alpha.
enum RasterBlitMode
{
  RasterBlitCopy = 0,  // copy (source-over when the source alpha is used)
  RasterBlitAdd = 1,   // add, limited to 255
  RasterBlitDodge = 2  // colour dodge, limited to 255
};

// Composites the w x h block of source starting at (srcX, srcY) onto
// destination at (dstX, dstY). The block is cut to fit both bitmaps whatever
// the coordinates, so nothing outside either is ever touched. A weight of 0
// or below (or NaN) draws nothing; above 1 counts as 1. Answers false only
// when a bitmap is missing. Thread of the destination's owner.
bool RasterBlit(RasterBitmap* destination, const RasterBitmap* source, int dstX, int dstY, int srcX, int srcY, int w,
                int h, float weight, int mode, bool useSourceAlpha);

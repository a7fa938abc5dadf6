#pragma once
#include <string>

// Where a font face lives on this machine, found through fontconfig.
struct RasterFontFile
{
  std::string path;
  int index = 0;  // face within a collection file
};

// Any thread. The file of the face asked for (bold and italic as asked). A face
// that is not installed is replaced by its stand-in when it has one (Verdana by
// DejaVu Sans, as the Windows builds' Wine prefix maps it), otherwise by
// fontconfig's nearest match. False when fontconfig finds no font at all.
bool RasterFindFontFile(const char* face, bool bold, bool italic, RasterFontFile* out);

// Any thread. The stand-in for a face that may be missing, or null.
const char* RasterFontStandIn(const char* face);

// Linux finds faces through fontconfig. A face Debian lacks takes the stand-in
// the Windows builds' Wine prefix gives it, even where fontconfig's own
// fallback would pick another face: this program's configuration prefers
// Liberation Sans for every unknown family.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "graphics/RasterFontLookup.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Before the first lookup: the configuration is read once per process.
void PreferLiberationSans()
{
  const std::string path = ::testing::TempDir() + "tamblor-fonts.conf";
  std::ofstream conf(path);
  conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
          "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
          "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\" binding=\"strong\">"
          "<string>Liberation Sans</string></edit></match>\n"
          "  <alias binding=\"strong\"><family>sans-serif</family><prefer><family>Liberation Sans</family>"
          "</prefer></alias>\n</fontconfig>\n";
  conf.close();
  setenv("FONTCONFIG_FILE", path.c_str(), 1);
}

}  // namespace

TEST(FontLookup, MissingFacesTakeTheirStandInAndInstalledOnesStayThemselves)
{
  PreferLiberationSans();
  RasterFontFile unknown;
  ASSERT_TRUE(RasterFindFontFile("No Such Face", false, false, &unknown));
  ASSERT_TRUE(EndsWith(unknown.path, "/LiberationSans-Regular.ttf")) << "the fixture's fallback: " << unknown.path;

  const struct
  {
    const char* face;
    bool bold, italic;
    const char* file;
  } cases[] = {
      {"Verdana", false, false, "/DejaVuSans.ttf"},
      {"verdana", false, false, "/DejaVuSans.ttf"},
      {"Verdana", true, false, "/DejaVuSans-Bold.ttf"},
      {"Verdana", false, true, "/DejaVuSans-Oblique.ttf"},
      {"DejaVu Sans Mono", false, false, "/DejaVuSansMono.ttf"},
      {"Liberation Serif", false, false, "/LiberationSerif-Regular.ttf"},
  };
  for (const auto& c : cases) {
    RasterFontFile found;
    ASSERT_TRUE(RasterFindFontFile(c.face, c.bold, c.italic, &found)) << c.face;
    EXPECT_TRUE(EndsWith(found.path, c.file)) << c.face << " gave " << found.path;
  }
}

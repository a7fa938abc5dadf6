// The Linux editor looks and reacts like the Windows one: both hosts open
// their plugin's editor on this display (the Linux one natively on X11, the
// win32 one under Wine) and take its picture, at rest and after a real
// pointer drag of 50 pixels up on Tune.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 336, kHeight = 511;
// The only text of the editor: the VALUE readout's rectangle (clipped to the editor).
constexpr int kTextLeft = 48, kTextTop = 402, kTextRight = 100, kTextBottom = kHeight;
// Measured: FreeType with the hinting the Windows font mapper uses under Wine
// gives the same glyph pixels, so no pixel of the text differs either.
constexpr int kTextPixelBound = 0;

bool Exists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

struct HostRun
{
  int status = -1;
  std::string output;
};

HostRun Execute(const std::string& command, const std::string& outputFile)
{
  HostRun run;
  run.status = std::system((command + " >" + outputFile + " 2>&1 </dev/null").c_str());
  std::ifstream in(outputFile);
  std::stringstream text;
  text << in.rdbuf();
  for (char c : text.str())
    if (c != '\r')
      run.output += c;
  return run;
}

std::vector<uint32_t> ReadRgb(const std::string& path)
{
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return rgb;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (image.width != kWidth || image.height != kHeight ||
      !png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return rgb;
  }
  for (size_t i = 0; i < bytes.size(); i += 4)
    rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
  return rgb;
}

bool InText(int x, int y)
{
  return x >= kTextLeft && x < kTextRight && y >= kTextTop && y < kTextBottom;
}

// The lines from "edits:" on: what --drag reports.
std::string DragReport(const std::string& output)
{
  const size_t at = output.find("edits:");
  if (at == std::string::npos)
    return "";
  const size_t end = output.find("wrote ", at);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class EditorLikeWindows : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Exists(WINDOWS_HOST) && Exists(WINDOWS_PLUGIN))
        << "needs the win32 build beside this tree (make test builds it): " << WINDOWS_HOST;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: these tests run on the Xvfb of scripts/run-tests";
    std::system("mkdir -p " WORK_DIR);
  }
};

}  // namespace

TEST_P(EditorLikeWindows, SamePixelsOutsideTheTextAndTheSameDrag)
{
  const std::string options = GetParam();
  const std::string name = options.empty() ? "rest" : "drag";
  const std::string linuxPng = std::string(WORK_DIR) + "/linux-" + name + ".png";
  const std::string windowsPng = std::string(WORK_DIR) + "/win32-" + name + ".png";
  std::remove(linuxPng.c_str());
  std::remove(windowsPng.c_str());

  const HostRun onLinux =
      Execute(std::string(LINUX_HOST) + " editor " LINUX_PLUGIN " " + options + " --screenshot " + linuxPng,
              std::string(WORK_DIR) + "/linux-" + name + ".txt");
  ASSERT_EQ(onLinux.status, 0) << onLinux.output;
  const HostRun onWindows = Execute(std::string(WINE_RUN) + " win32 " WINDOWS_HOST " editor " WINDOWS_PLUGIN " " +
                                        options + " --screenshot " + windowsPng,
                                    std::string(WORK_DIR) + "/win32-" + name + ".txt");
  ASSERT_EQ(onWindows.status, 0) << onWindows.output;

  const std::vector<uint32_t> a = ReadRgb(linuxPng), b = ReadRgb(windowsPng);
  ASSERT_EQ(a.size(), size_t(kWidth * kHeight)) << linuxPng;
  ASSERT_EQ(b.size(), size_t(kWidth * kHeight)) << windowsPng;
  int outside = 0, inside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (a[size_t(y * kWidth + x)] != b[size_t(y * kWidth + x)])
        ++(InText(x, y) ? inside : outside);
  EXPECT_EQ(outside, 0) << "pixels outside the text differ";
  EXPECT_LE(inside, kTextPixelBound) << "pixels of the text differ";
  std::printf("%s: %d differing pixels outside the text, %d inside\n", name.c_str(), outside, inside);

  if (options.empty())
    return;
  // Tune (parameter 2) went from 0.5 to 0.75 in one gesture on both.
  const std::string report = DragReport(onLinux.output);
  EXPECT_EQ(report, DragReport(onWindows.output));
  EXPECT_EQ(report.rfind("edits: b2 ", 0), 0u) << report;
  EXPECT_NE(report.find(" a2 e2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("parameters: 0.500000 0.500000 0.750000 "), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(AtRestAndAfterADragOnTune, EditorLikeWindows, ::testing::Values("", "--drag 74,111,50"));

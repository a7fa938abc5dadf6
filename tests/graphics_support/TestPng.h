#pragma once
#include <cstdint>
#include <vector>

// Encodes test images with libpng. samples holds width * height * channels
// values (channels from the colour type), each below 2^bitDepth; palette
// images take indexes and a palette of 0xAARRGGBB entries (alpha goes to tRNS).
struct TestPngImage
{
  int width = 1;
  int height = 1;
  int colourType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint32_t> samples;
  std::vector<uint32_t> palette;
  // Grey or RGB colour made transparent by a tRNS chunk (16-bit samples for RGB: r, g, b).
  bool hasTransparentColour = false;
  uint32_t transparentGrey = 0;
  uint32_t transparentRgb[3] = {0, 0, 0};
};

std::vector<uint8_t> EncodeTestPng(const TestPngImage& image);

// An 8-bit RGBA PNG from 0xAARRGGBB pixels.
std::vector<uint8_t> EncodeArgbPng(int width, int height, const std::vector<uint32_t>& argb);

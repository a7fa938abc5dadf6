#pragma once
#include <cstdint>

// Compositing mode of a control's image; unknown modes behave as BlendOver.
enum IBlendMode
{
  BlendOver = 0,
  BlendReplace = 1,
  BlendAdditive = 2,
  BlendDodge = 3
};

struct IImageBlend
{
  int32_t mode = BlendOver;
  float weight = 1.0f;

  IImageBlend() = default;
  IImageBlend(int32_t m, float w) : mode(m), weight(w) {}
};

/*
 * Builds a plugin with four parameters and turns the editor's edit, automation and resize
 * callbacks into text lines appended to one list, so a test can compare both what was reported and
 * in which order.
 */
#include "tests/graphics_support/GraphicsTestPlugin.h"

#include <cstdio>

namespace {
IAudioPluginConfig TestConfig()
{
  IAudioPluginConfig c;
  c.parameterCount = 4;
  c.presetCount = 1;
  c.channelLayouts = "0-2";
  c.effectName = "Graphics test";
  c.productName = "Graphics test";
  c.makerName = "Test";
  return c;
}
}  // namespace

GraphicsTestPlugin::GraphicsTestPlugin() : IAudioPlugin(TestConfig())
{
  Parameter(0)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "ms");
  Parameter(1)->SetupBool("Switch", false, "");
  Parameter(2)->SetupInt("Tune", 0, -12, 12, "");
  IParameter* wave = Parameter(3);
  wave->SetupInt("Wave", 1, 0, 1, "");
  wave->AddDisplayText(0, "sine");
  wave->AddDisplayText(1, "square");
}

void GraphicsTestPlugin::HostBeginEdit(int index)
{
  calls.push_back("begin " + std::to_string(index));
}

void GraphicsTestPlugin::HostAutomate(int index, double normalized)
{
  char text[64];
  // %g drops trailing zeros and keeps six significant digits: 0.25 is logged as "automate 0 0.25",
  // 1.0 as "automate 0 1", and finer differences do not show.
  std::snprintf(text, sizeof text, "automate %d %g", index, normalized);
  calls.push_back(text);
}

void GraphicsTestPlugin::HostEndEdit(int index)
{
  calls.push_back("end " + std::to_string(index));
}

void GraphicsTestPlugin::EditorResized(int width, int height)
{
  calls.push_back("resized " + std::to_string(width) + " " + std::to_string(height));
}

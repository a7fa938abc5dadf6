/*
 * Shared steps for the tests: drawing random values, building note messages, loading and
 * configuring instances, and probing parameters. An audio test calls MakeAudioPair, returns the
 * early result if that answers false, and then sets up both instances through ConfigurePair. A
 * restore test picks parameters with SettableParameters, takes a ReadSeen before and after, and
 * lets CompareSeen judge the two. The checks answer an empty string when nothing is wrong.
 */
#include "tools/validate/TestHelpers.h"

#include <cmath>

namespace validate {

// Both limits can come out, and minimum must not exceed maximum.
int RandomInt(std::mt19937& random, int minimum, int maximum)
{
  return std::uniform_int_distribution<int>(minimum, maximum)(random);
}

float RandomUnit(std::mt19937& random)
{
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

MidiMessage NoteOn(int frame, int channel, int note, int velocity)
{
  MidiMessage message;
  message.frame = frame;
  // The upper four bits say note-on, the lower four hold the channel: channel 3 gives 0x93. The
  // masks wrap values out of range, so channel 16 becomes 0.
  message.status = static_cast<uint8_t>(0x90 | (channel & 15));
  message.data1 = static_cast<uint8_t>(note & 127);
  message.data2 = static_cast<uint8_t>(velocity & 127);
  return message;
}

MidiMessage NoteOff(int frame, int channel, int note)
{
  MidiMessage message;
  message.frame = frame;
  message.status = static_cast<uint8_t>(0x80 | (channel & 15));
  message.data1 = static_cast<uint8_t>(note & 127);
  message.data2 = 64;
  return message;
}

MidiMessage RandomNoteOn(std::mt19937& random, int frame)
{
  return NoteOn(frame, RandomInt(random, 0, 15), RandomInt(random, 24, 96), RandomInt(random, 90, 127));
}

// After a false answer the pair may still hold a loaded plugin without its twin.
bool MakePair(const TestContext& context, InstancePair* pair, std::string* error)
{
  pair->plugin = context.NewInstance(error);
  if (!pair->plugin)
    return false;
  if (pair->plugin->IsSynth()) {
    pair->twin = context.NewInstance(error);
    if (!pair->twin)
      return false;
  }
  return true;
}

// A false answer means *early is filled and the verdict finished or skipped; the caller only has
// to return it.
bool MakeAudioPair(const TestContext& context, Verdict& verdict, InstancePair* pair, TestResult* early)
{
  std::string error;
  if (!MakePair(context, pair, &error)) {
    verdict.Fail(error);
    *early = verdict.Finish("");
    return false;
  }
  if (pair->plugin->Outputs() == 0) {
    *early = verdict.Skip("the plugin has no outputs");
    return false;
  }
  return true;
}

void ConfigurePair(InstancePair* pair, double sampleRate, int blockSize)
{
  pair->plugin->Configure(sampleRate, blockSize);
  if (pair->twin)
    pair->twin->Configure(sampleRate, blockSize);
}

std::vector<int> SettableParameters(PluginInstance& plugin)
{
  std::vector<int> settable;
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    // The probe moves the parameter to two distant values and reads both back. A parameter that
    // ignores the host answers the same twice and is left out. The earlier value is set again
    // before the next parameter is probed.
    float before = plugin.GetParameter(i);
    plugin.SetParameter(i, 0.2f);
    float low = plugin.GetParameter(i);
    plugin.SetParameter(i, 0.8f);
    float high = plugin.GetParameter(i);
    plugin.SetParameter(i, before);
    if (low != high)
      settable.push_back(i);
  }
  return settable;
}

std::vector<SeenParameter> ReadSeen(PluginInstance& plugin)
{
  // Indexed by parameter number, read-only parameters included, so CompareSeen can use the
  // settable numbers directly.
  std::vector<SeenParameter> seen(static_cast<size_t>(plugin.ParameterCount()));
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    seen[i].value = plugin.GetParameter(i);
    seen[i].display = plugin.QueryText(effGetParamDisplay, i).text;
  }
  return seen;
}

std::string CompareSeen(const std::vector<SeenParameter>& restored, const std::vector<SeenParameter>& saved,
                        const std::vector<int>& indices, const std::string& how)
{
  for (int index : indices) {
    const SeenParameter& now = restored[index];
    const SeenParameter& was = saved[index];
    // Saved 0.5 and restored 0.50005 pass here. Restored 0.51 passes only if both show the same
    // text, such as "3 steps"; an empty text does not count as a match.
    if (std::fabs(now.value - was.value) <= kValueTolerance)
      continue;
    // Quantised parameters: a different float behind the same step is the same setting.
    if (!was.display.empty() && now.display == was.display)
      continue;
    return Format("%s: param %d: restored %.6g (\"%s\"), saved %.6g (\"%s\")", how.c_str(), index, now.value,
                  now.display.c_str(), was.value, was.display.c_str());
  }
  return "";
}

std::string CheckParameterRange(PluginInstance& plugin, int index, const std::string& after)
{
  // NaN, infinities and values such as 1.01 all end in the fault text.
  float value = plugin.GetParameter(index);
  if (std::isfinite(value) && value >= 0.0f && value <= 1.0f)
    return "";
  std::string problem = Format("param %d: getParameter answers %g, outside 0..1", index, value);
  return after.empty() ? problem : problem + " after " + after;
}

std::string CheckText(const PluginText& text, int maxLength, const std::string& what)
{
  // A missing end is reported before the length is judged.
  if (!text.terminated)
    return what + ": no terminating zero within " + std::to_string(kTextBufferSize) + " bytes";
  // A text of exactly maxLength bytes passes: with 8, a length of 9 is the first fault. The
  // message quotes at most 40 bytes.
  if (text.length > maxLength)
    return what + Format(": %d bytes long (\"%.40s...\"), more than the %d a host provides", text.length,
                         text.text.c_str(), maxLength);
  return "";
}

}  // namespace validate

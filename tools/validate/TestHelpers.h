#pragma once
// Small pieces the tests share: random choices, note messages, instance pairs
// and parameter probing. Control thread.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/validate/PluginInstance.h"
#include "tools/validate/ValidationSuite.h"

namespace validate {

constexpr double kSampleRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kBlockSizes[] = {1, 32, 64, 128, 256, 512, 1024};

int RandomInt(std::mt19937& random, int minimum, int maximum);
float RandomUnit(std::mt19937& random);

MidiMessage NoteOn(int frame, int channel, int note, int velocity);
MidiMessage NoteOff(int frame, int channel, int note);
// A note-on on a random channel and note with a strong velocity.
MidiMessage RandomNoteOn(std::mt19937& random, int frame);

// The instance under test plus, for instruments, a twin for the unwritten
// check. False with the reason in `error`.
struct InstancePair
{
  std::unique_ptr<PluginInstance> plugin;
  std::unique_ptr<PluginInstance> twin;
};
bool MakePair(const TestContext& context, InstancePair* pair, std::string* error);
// The pair for a test that plays audio. False when the test ends here:
// *early is then its result (the failure to load, or a skip without outputs).
bool MakeAudioPair(const TestContext& context, Verdict& verdict, InstancePair* pair, TestResult* early);
void ConfigurePair(InstancePair* pair, double sampleRate, int blockSize);

// Parameters whose value follows setParameter (read-only meters and constant
// parameters do not); the probe restores each value it moved.
std::vector<int> SettableParameters(PluginInstance& plugin);

// Values a host reads back may differ this much from what it saved: plugins
// that store a parameter in its own units (dB, Hz, steps) give back a nearby float.
constexpr float kValueTolerance = 1e-4f;

// A parameter as a host sees it: its value and its display text.
struct SeenParameter
{
  float value = 0.0f;
  std::string display;
};
std::vector<SeenParameter> ReadSeen(PluginInstance& plugin);
// The first of `indices` that a host would see changed (value beyond the
// tolerance and a different display text), as a failure text; "" when none.
std::string CompareSeen(const std::vector<SeenParameter>& restored, const std::vector<SeenParameter>& saved,
                        const std::vector<int>& indices, const std::string& how);

// getParameter answers a finite value in 0..1; "" or the fault, saying what
// came before (`after`, may be empty).
std::string CheckParameterRange(PluginInstance& plugin, int index, const std::string& after);

// Texts a plugin wrote must end within the host's buffer.
std::string CheckText(const PluginText& text, int maxLength, const std::string& what);

}  // namespace validate

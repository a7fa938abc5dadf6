// plugin-info and programs: identity, counts, texts and program switching.
#include <cmath>
#include <cstring>

#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

// Longest texts (without the zero) that the usual host buffers hold.
constexpr int kMaxEffectName = kVstMaxEffectNameLen - 1;
constexpr int kMaxVendorText = kVstMaxVendorStrLen - 1;
constexpr int kMaxParameterText = 63;
constexpr int kMaxProgramName = 63;

// Checks the plugin's AEffect fields directly, then its VST version by a call. Each failed check
// adds its own failure and the rest still run, so one run can report several.
void CheckRecord(PluginInstance& plugin, Verdict* verdict)
{
  AEffect* effect = plugin.Effect();
  if (effect->numParams < 0 || effect->numParams > 100000)
    verdict->Failf("numParams is %d", effect->numParams);
  if (effect->numPrograms < 0 || effect->numPrograms > 100000)
    verdict->Failf("numPrograms is %d", effect->numPrograms);
  if (effect->numInputs < 0 || effect->numInputs > 256)
    verdict->Failf("numInputs is %d", effect->numInputs);
  if (effect->numOutputs < 0 || effect->numOutputs > 256)
    verdict->Failf("numOutputs is %d", effect->numOutputs);
  if (plugin.IsSynth() && effect->numOutputs < 1)
    verdict->Fail("an instrument without outputs");
  // The flag and the function pointer are both required. For the 64-bit pair below, only a flag
  // without its function fails; a function without the flag passes.
  if (!(effect->flags & effFlagsCanReplacing) || !effect->processReplacing)
    verdict->Fail("no processReplacing (required by VST 2.4)");
  if ((effect->flags & effFlagsCanDoubleReplacing) && !effect->processDoubleReplacing)
    verdict->Fail("announces 64-bit processing without processDoubleReplacing");
  if (effect->uniqueID == 0)
    verdict->Fail("unique id is 0");
  intptr_t vstVersion = plugin.Dispatch(effGetVstVersion);
  // Only an older version fails: 2300 is reported, 2400 or higher passes. The cast is there
  // because %ld takes a long, which is narrower than intptr_t on 64-bit Windows.
  if (vstVersion < kVstVersion)
    verdict->Failf("effGetVstVersion answers %ld, not 2400", static_cast<long>(vstVersion));
}

void CheckIdentity(PluginInstance& plugin, Verdict* verdict)
{
  PluginText name = plugin.QueryText(effGetEffectName);
  std::string problem = CheckText(name, kMaxEffectName, "effect name");
  if (!problem.empty())
    verdict->Fail(problem);
  // An unterminated name is left to CheckText's result above, so its length is not judged here as
  // well. Only the effect name is tested for being empty; the vendor and product strings are not.
  if (name.terminated && name.length == 0)
    verdict->Fail("effGetEffectName gives an empty name");
  problem = CheckText(plugin.QueryText(effGetVendorString), kMaxVendorText, "vendor string");
  if (!problem.empty())
    verdict->Fail(problem);
  problem = CheckText(plugin.QueryText(effGetProductString), kMaxVendorText, "product string");
  if (!problem.empty())
    verdict->Fail(problem);
  for (int pin = 0; pin < plugin.Outputs(); ++pin) {
    VstPinProperties properties;
    // Filled with a non-zero byte so that a zero found in the label must have been written by the
    // plugin. A cleared struct would make a missing terminator look present.
    std::memset(&properties, 0x7F, sizeof properties);
    // An answer of 0 means the plugin gives no properties for this pin, which is allowed.
    if (plugin.Dispatch(effGetOutputProperties, pin, 0, &properties) == 0)
      continue;
    // The search is bounded by the label's size, so a missing zero cannot send it into the fields
    // that follow.
    if (!std::memchr(properties.label, 0, sizeof properties.label))
      verdict->Failf("output pin %d: label has no terminating zero", pin);
  }
}

// Returns the first problem among name, label and display, or an empty string. The explicit test
// for emptiness covers the name alone, since a parameter may well have no unit to show.
std::string CheckParameterTexts(PluginInstance& plugin, int index)
{
  PluginText name = plugin.QueryText(effGetParamName, index);
  std::string problem = CheckText(name, kMaxParameterText, Format("param %d name", index));
  if (!problem.empty())
    return problem;
  if (name.length == 0)
    return Format("param %d has an empty name", index);
  problem = CheckText(plugin.QueryText(effGetParamLabel, index), kMaxParameterText, Format("param %d label", index));
  if (!problem.empty())
    return problem;
  return CheckText(plugin.QueryText(effGetParamDisplay, index), kMaxParameterText, Format("param %d display", index));
}

std::string CheckParameterValue(PluginInstance& plugin, int index)
{
  return CheckParameterRange(plugin, index, "");
}

}  // namespace

// Makes no Configure call, so the texts and values are asked for before this test sets a sample
// rate or block size.
TestResult RunPluginInfo(TestContext& context)
{
  Verdict verdict("plugin-info");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  CheckRecord(*plugin, &verdict);
  CheckIdentity(*plugin, &verdict);
  // Texts and values at the defaults, then at random positions.
  const int rounds = context.level;
  // One check at the default and then one per round, so level 5 checks a parameter six times. The
  // first problem ends its rounds, which limits the report to one failure per parameter.
  for (int i = 0; i < plugin->ParameterCount(); ++i) {
    std::string problem = CheckParameterTexts(*plugin, i);
    if (problem.empty())
      problem = CheckParameterValue(*plugin, i);
    for (int round = 0; round < rounds && problem.empty(); ++round) {
      // The value is not put back, so later parameters are checked while earlier ones sit at their
      // last random position.
      plugin->SetParameter(i, RandomUnit(context.random));
      problem = CheckParameterTexts(*plugin, i);
      if (problem.empty())
        problem = CheckParameterValue(*plugin, i);
    }
    if (!problem.empty())
      verdict.Fail(problem);
  }
  PluginText name = plugin->QueryText(effGetEffectName);
  return verdict.Finish(Format("\"%s\", %d params, %d programs, %d in, %d out, %s", name.text.c_str(),
                               plugin->ParameterCount(), plugin->ProgramCount(), plugin->Inputs(), plugin->Outputs(),
                               plugin->IsSynth() ? "instrument" : "effect"));
}

// Runs in an order that matters: names by index first, as the reference; then switches compared
// with them; the rename last, because it may change a name.
TestResult RunPrograms(TestContext& context)
{
  Verdict verdict("programs");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  const int count = plugin->ProgramCount();
  // Leaving here at zero also keeps the range 0 to count - 1, used for the random picks below,
  // from being empty.
  if (count == 0)
    return verdict.Skip("the plugin has no programs");
  plugin->Configure(44100, 64);
  // The block size of 64 matches the Configure call above and the blocks that switchTo runs.
  SignalProbe<float> probe(plugin.get(), nullptr, 64, context.random());

  // Every name through effGetProgramNameIndexed, then through switching.
  std::vector<std::string> indexedNames(static_cast<size_t>(count));
  // One non-empty name is enough to show that the plugin answers this call. If all are empty,
  // switchTo has no reference and leaves the comparison out.
  bool indexedAnswered = false;
  for (int i = 0; i < count; ++i) {
    PluginText name = plugin->QueryText(effGetProgramNameIndexed, i);
    std::string problem = CheckText(name, kMaxProgramName, Format("program %d name", i));
    if (!problem.empty())
      verdict.Fail(problem);
    indexedNames[i] = name.text;
    if (name.length > 0)
      indexedAnswered = true;
  }

  // Switches to one program and checks the number read back, the current name, the parameter
  // values and one block of audio. The program must lie in 0 to count - 1, since it indexes
  // indexedNames. Failures go straight to the verdict and do not stop the run.
  auto switchTo = [&](int program) {
    plugin->Dispatch(effBeginSetProgram);
    // The program number goes in the value argument; effGetProgramNameIndexed above takes it in
    // the index argument instead.
    plugin->Dispatch(effSetProgram, 0, program);
    plugin->Dispatch(effEndSetProgram);
    intptr_t current = plugin->Dispatch(effGetProgram);
    if (current != program)
      verdict.Failf("effSetProgram %d, then effGetProgram answers %ld", program, static_cast<long>(current));
    PluginText name = plugin->QueryText(effGetProgramName);
    std::string problem = CheckText(name, kMaxProgramName, Format("program %d current name", program));
    if (!problem.empty())
      verdict.Fail(problem);
    else if (indexedAnswered && name.text != indexedNames[program])
      verdict.Failf("program %d: current name \"%s\" but indexed name \"%s\"", program, name.text.c_str(),
                    indexedNames[program].c_str());
    // Stops at the first bad parameter, so a broken program adds one failure here and not one per
    // parameter.
    for (int p = 0; p < plugin->ParameterCount(); ++p) {
      problem = CheckParameterValue(*plugin, p);
      if (!problem.empty()) {
        verdict.Fail(Format("after program %d: ", program) + problem);
        break;
      }
    }
    // A note in the block gives an instrument something to play with the new program.
    MidiMessage note = RandomNoteOn(context.random, 0);
    problem = probe.RunBlock(&note, 1, 64);
    if (!problem.empty())
      verdict.Fail(Format("after program %d: ", program) + problem);
  };

  for (int i = 0; i < count; ++i)
    switchTo(i);
  const int randomSwitches = 5 * context.level;
  // Jumps in random order reach transitions the ascending pass does not, such as from a high
  // program to a low one or to the same one again.
  for (int i = 0; i < randomSwitches; ++i)
    switchTo(RandomInt(context.random, 0, count - 1));

  // A rename is either kept or ignored; anything else garbles the name.
  int program = RandomInt(context.random, 0, count - 1);
  // This switch still compares the current name with the indexed one, so it has to come before the
  // rename.
  switchTo(program);
  // Read after the switch, as this is the name a plugin that ignores the rename must still give.
  std::string before = plugin->QueryText(effGetProgramName).text;
  // A writable array, because the plugin receives it through a pointer that is not const.
  char newName[] = "Validate 7";
  plugin->Dispatch(effSetProgramName, 0, 0, newName);
  std::string after = plugin->QueryText(effGetProgramName).text;
  if (after != newName && after != before)
    verdict.Failf("program %d renamed \"%s\" reads back as \"%s\"", program, newName, after.c_str());

  // The extra one is the switch before the rename: 8 programs at level 5 make 8 + 25 + 1 = 34.
  return verdict.Finish(Format("%d programs, %d switches", count, count + randomSwitches + 1));
}

}  // namespace validate

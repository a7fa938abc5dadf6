// state-restoration: random values, save (chunks and parameters), disturb,
// restore; what a host sees (values within a tolerance, or the same display
// text) must come back, and saving what was restored must settle on one chunk.
#include "tools/validate/TestHelpers.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// A host that saves and restores through parameters does it once per
// session: a value that creeps on every cycle is lost after enough of them.
constexpr int kParameterCycles = 20;

void Randomise(PluginInstance& plugin, const std::vector<int>& settable, std::mt19937& random)
{
  for (int index : settable)
    plugin.SetParameter(index, RandomUnit(random));
}

std::string CompareBytes(const std::vector<uint8_t>& second, const std::vector<uint8_t>& first, const std::string& how)
{
  if (second.size() != first.size())
    return Format("%s: second save has %zu bytes, the first %zu", how.c_str(), second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
    if (second[i] != first[i])
      return Format("%s: second save differs from the first at byte %zu (%02x != %02x)", how.c_str(), i, second[i],
                    first[i]);
  return "";
}

// Saves a chunk of the given kind, disturbs the instance (or takes a fresh
// one), restores and compares. `offered` says whether the plugin answered.
void RoundTripChunk(TestContext& context, PluginInstance& source, const std::vector<int>& settable,
                    const std::vector<SeenParameter>& saved, bool wholeBank, bool freshTarget, Verdict* verdict,
                    bool* offered)
{
  const std::string how =
      std::string(wholeBank ? "bank chunk" : "program chunk") + (freshTarget ? " into a new instance" : "");
  std::vector<uint8_t> first = source.SaveChunk(wholeBank);
  *offered = !first.empty();
  if (first.empty()) {
    if (source.UsesChunks())
      verdict->Fail(how + ": effGetChunk answers 0 although chunks are announced");
    return;
  }
  std::string error;
  std::unique_ptr<PluginInstance> fresh;
  PluginInstance* target = &source;
  if (freshTarget) {
    fresh = context.NewInstance(&error);
    if (!fresh) {
      verdict->Fail(error);
      return;
    }
    target = fresh.get();
  } else {
    // The disturbance: other values and a suspend/resume cycle.
    Randomise(source, settable, context.random);
    source.Suspend();
    source.Resume();
  }
  Breadcrumb("effSetChunk (%s, %zu bytes)", how.c_str(), first.size());
  // Many plugins answer 0 after taking the chunk: what was restored decides.
  const bool answered = target->LoadChunk(wholeBank, first);
  std::string problem = CompareSeen(ReadSeen(*target), saved, settable, how);
  if (!problem.empty()) {
    verdict->Fail(answered ? problem : problem + " (effSetChunk answered 0)");
    return;
  }
  if (!answered)
    verdict->Note(how + ": effSetChunk answers 0, yet the state was restored");
  // A chunk may change once on its way through a restore (a plugin that keeps
  // fewer bits than a float): it must then stay as it is.
  const std::vector<uint8_t> second = target->SaveChunk(wholeBank);
  problem = CompareBytes(second, first, how);
  if (problem.empty())
    return;
  target->LoadChunk(wholeBank, second);
  if (CompareBytes(target->SaveChunk(wholeBank), second, how).empty())
    verdict->Note(how + ": the chunk changed once through a restore, then stayed (values within the tolerance)");
  else
    verdict->Fail(problem + ", and every later save differs again");
}

// Restoring through setParameter, the way hosts without chunks do it.
void RoundTripParameters(TestContext& context, const std::vector<int>& settable,
                         const std::vector<SeenParameter>& saved, Verdict* verdict)
{
  std::string error;
  std::unique_ptr<PluginInstance> target = context.NewInstance(&error);
  if (!target) {
    verdict->Fail(error);
    return;
  }
  Randomise(*target, settable, context.random);
  for (int index : settable)
    target->SetParameter(index, saved[index].value);
  const std::vector<SeenParameter> first = ReadSeen(*target);
  std::string problem = CompareSeen(first, saved, settable, "parameters");
  if (!problem.empty()) {
    verdict->Fail(problem);
    return;
  }
  // Reading the values back and setting them again, session after session.
  std::vector<SeenParameter> now = first;
  for (int cycle = 0; cycle < kParameterCycles; ++cycle) {
    for (int index : settable)
      target->SetParameter(index, now[index].value);
    now = ReadSeen(*target);
  }
  problem = CompareSeen(now, first, settable, Format("parameters saved and restored %d times", kParameterCycles));
  if (!problem.empty())
    verdict->Fail(problem);
}

}  // namespace

TestResult RunStateRestoration(TestContext& context)
{
  Verdict verdict("state-restoration");
  const int rounds = 1 + context.level / 2;
  bool programChunks = false, bankChunks = false;
  size_t settableCount = 0;
  for (int round = 0; round < rounds && !verdict.Failed(); ++round) {
    std::string error;
    std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
    if (!plugin) {
      verdict.Fail(error);
      break;
    }
    plugin->Configure(44100, 512);
    std::vector<int> settable = SettableParameters(*plugin);
    settableCount = settable.size();
    Randomise(*plugin, settable, context.random);
    const std::vector<SeenParameter> saved = ReadSeen(*plugin);
    bool offered = false;
    RoundTripChunk(context, *plugin, settable, saved, false, false, &verdict, &offered);
    programChunks = programChunks || offered;
    RoundTripChunk(context, *plugin, settable, saved, false, true, &verdict, &offered);
    if (context.level >= 4) {
      // The bank chunk also carries the program just restored.
      RoundTripChunk(context, *plugin, settable, saved, true, true, &verdict, &offered);
      bankChunks = bankChunks || offered;
    }
    RoundTripParameters(context, settable, saved, &verdict);
  }
  std::string detail = Format("%d rounds, %zu settable params, ", rounds, settableCount);
  if (programChunks)
    detail += bankChunks ? "program and bank chunks, " : "program chunks, ";
  else
    detail += "no chunks offered, ";
  return verdict.Finish(detail + "parameters");
}

}  // namespace validate

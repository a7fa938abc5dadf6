// fuzz-deps: tamblor_core
// Restores arbitrary bytes the way the host adapter restores a program or
// bank chunk, and reads them with every chunk getter. Reads must stay inside
// the chunk (the sanitizers watch), values must stay in range, and a bank
// the plugin writes after any restore must read back to the same bytes.
#include "core/IAudioPlugin.h"
#include "core/IStateChunk.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class FuzzPlugin : public IAudioPlugin
{
public:
  FuzzPlugin() : IAudioPlugin(Config())
  {
    Parameter(0)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "");
    Parameter(1)->SetupDouble("Tone", 0.5, 0.0, 1.0, 0.0001, "");
    Parameter(2)->SetupInt("Tune", 0, -12, 12, "");
    Parameter(3)->SetupInt("Fine", 0, -100, 100, "");
    Parameter(4)->SetupDouble("Decay", 0.5, 0.0, 1.0, 0.0001, "");
    Parameter(5)->SetupDouble("Accent", 0.5, 0.0, 1.0, 0.0001, "");
    for (int i = 6; i < 11; ++i) {
      Parameter(i)->SetupBool("Switch", false, "");
    }
    AddPreset("Init", 0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0);
    FillEmptyPresets(PresetCount());
  }
  void HostBeginEdit(int) override {}
  void HostAutomate(int, double) override {}
  void HostEndEdit(int) override {}
  void HostPresetsChanged() override {}
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int*, int*) override {}
  void HostTransport(ITransportInfo*) override {}
  void EditorResized(int, int) override {}
  bool SendMidiToHost(IMidiEvent*) override { return false; }

private:
  static IAudioPluginConfig Config()
  {
    IAudioPluginConfig config;
    config.parameterCount = 11;
    config.presetCount = 3;
    config.channelLayouts = "0-1 0-2";
    return config;
  }
};

void Require(bool condition)
{
  if (!condition) {
    abort();
  }
}

void Fill(IStateChunk* chunk, const uint8_t* data, size_t size)
{
  chunk->Clear();
  Require(chunk->GrowZeroed(static_cast<int>(size)) == 0);
  if (size > 0) {
    memcpy(chunk->Data(), data, size);
  }
}

// The adapter's restore: a bank with a current header, else a program state.
int Restore(FuzzPlugin& plugin, IStateChunk* chunk, bool asBank)
{
  int position = 0;
  int version = ReadChunkHeader(chunk, &position);
  if (asBank && version >= kChunkFormatVersion) {
    return plugin.UnserializePresets(chunk, position);
  }
  position = plugin.LoadState(chunk, position);
  plugin.ModifyCurrentPreset(nullptr);
  return position;
}

void CheckInvariants(FuzzPlugin& plugin)
{
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    const IParameter* p = plugin.Parameter(i);
    Require(!std::isnan(p->Value()) && p->Value() >= p->Minimum() && p->Value() <= p->Maximum());
    char text[kParameterTextSize];
    p->FormatCurrentDisplay(text);
    Require(strnlen(text, sizeof text) < sizeof text);
  }
  for (int i = 0; i < plugin.PresetCount(); ++i) {
    Require(strnlen(plugin.PresetName(i), kPresetNameSize) < static_cast<size_t>(kPresetNameSize));
  }
}

std::string Bank(FuzzPlugin& plugin)
{
  IStateChunk chunk;
  Require(WriteChunkHeader(&chunk) && plugin.SerializePresets(&chunk));
  return std::string(reinterpret_cast<const char*>(chunk.Data()), static_cast<size_t>(chunk.Size()));
}

void ReadEverywhere(const IStateChunk& chunk)
{
  int limit = chunk.Size() + 2;
  for (int position = -2; position < limit; ++position) {
    int32_t i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    char field[16];
    int answers[] = {chunk.GetInt32(&i, position), chunk.GetDouble(&d, position), chunk.GetBoolean(&b, position),
                     chunk.GetString(&s, position), chunk.GetString(field, sizeof field, position)};
    for (int next : answers) {
      Require(next == -1 || (next > position && next <= chunk.Size()));
    }
    Require(s.size() <= static_cast<size_t>(chunk.Size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) {
    return 0;
  }
  IStateChunk chunk;
  Fill(&chunk, data, size);
  ReadEverywhere(chunk);

  FuzzPlugin program;
  int end = Restore(program, &chunk, false);
  Require(end >= -1 && end <= static_cast<int>(size));
  CheckInvariants(program);

  FuzzPlugin bank;
  end = Restore(bank, &chunk, true);
  Require(end >= -1 && end <= static_cast<int>(size));
  CheckInvariants(bank);

  // What the plugin writes after any restore, it reads back to the same bank.
  std::string written = Bank(bank);
  IStateChunk again;
  Fill(&again, reinterpret_cast<const uint8_t*>(written.data()), written.size());
  FuzzPlugin copy;
  Require(Restore(copy, &again, true) == static_cast<int>(written.size()));
  Require(Bank(copy) == written);
  return 0;
}

// The saved state: the same bytes as the VST build's bank chunk, so either
// format restores what the other saved. The host's streams are read and
// written outside plugLock; a load that fails changes nothing. Main thread.

#include <mutex>

#include "clap/ClapCalls.h"
#include "clap/IAudioPluginClap.h"
#include "core/IStateChunk.h"

namespace {
using Guard = std::lock_guard<IReentrantLock>;

// A state far larger than ours is no state of ours; it is not read whole.
constexpr int kLargestState = 16 * 1024 * 1024;

bool WriteAll(const clap_ostream* stream, const uint8_t* bytes, int size)
{
  int done = 0;
  while (done < size) {
    const int64_t written = stream->write(stream, bytes + done, static_cast<uint64_t>(size - done));
    if (written <= 0 || written > size - done)
      return false;
    done += static_cast<int>(written);
  }
  return true;
}

bool ReadAll(const clap_istream* stream, IStateChunk* chunk)
{
  uint8_t buffer[4096];
  for (;;) {
    const int64_t got = stream->read(stream, buffer, sizeof(buffer));
    if (got == 0)
      return true;
    if (got < 0 || got > static_cast<int64_t>(sizeof(buffer)) || chunk->Size() + got > kLargestState)
      return false;
    const int at = chunk->Size();
    if (!chunk->Resize(at + static_cast<int>(got), false))
      return false;
    for (int64_t i = 0; i < got; ++i)
      chunk->Data()[at + i] = buffer[i];
  }
}
}  // namespace

bool IAudioPluginClap::SaveStateTo(const clap_ostream* stream)
{
  if (!stream || !stream->write)
    return false;
  IStateChunk chunk;
  {
    Guard hold(plugLock);
    if (!WriteBankChunk(&chunk))
      return false;
  }
  return WriteAll(stream, chunk.Data(), chunk.Size());
}

bool IAudioPluginClap::LoadStateFrom(const clap_istream* stream)
{
  if (!stream || !stream->read)
    return false;
  IStateChunk chunk;
  if (!ReadAll(stream, &chunk) || chunk.Size() == 0)
    return false;
  // Only a bank chunk, header first: anything else is no state of ours.
  int position = 0;
  if (ReadChunkHeader(&chunk, &position) < kChunkFormatVersion || position < 0)
    return false;
  Guard hold(plugLock);
  if (RestoreHostChunk(&chunk, true) < 0)
    return false;
  // A CLAP host reads stepped parameters as whole numbers; a state the VST
  // build saved after a typed fraction holds one, which is rounded here.
  for (int i = 0; i < ParameterCount(); ++i) {
    const double value = Parameter(i)->Value();
    const double whole = Parameter(i)->SnappedToStep(value);
    if (whole != value)
      MoveParameter(i, whole, false, false);
  }
  return true;
}

struct ClapStateCalls
{
  static bool CLAP_ABI Save(const clap_plugin* plugin, const clap_ostream* stream)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.SaveStateTo(stream); });
  }
  static bool CLAP_ABI Load(const clap_plugin* plugin, const clap_istream* stream)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.LoadStateFrom(stream); });
  }
};

const clap_plugin_state ClapCalls::kState = {&ClapStateCalls::Save, &ClapStateCalls::Load};

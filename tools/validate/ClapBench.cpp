/*
 * Takes one plugin instance through its whole life and hands its audio calls to a worker thread
 * while the caller waits. Activate builds guarded buffers and the records pointing into them;
 * Process then fills the inputs, prefills the outputs, makes the call and inspects the guards.
 * Activate must come before Process, and no block may exceed its maxFrames. The running position,
 * the last block's length and its prefill are shared state, so LastBlock describes the latest
 * Process call alone. Faults reports the first problem noticed along the way.
 */
#include "tools/validate/ClapBench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "tools/validate/SampleChecks.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The worker is the last member declared, so the mutex, condition and flags that Loop uses exist
// before the thread starts. Keep it last.
ClapAudioThread::ClapAudioThread() : worker([this] { Loop(); }) {}

ClapAudioThread::~ClapAudioThread()
{
  {
    std::lock_guard<std::mutex> guard(lock);
    quit = true;
  }
  wake.notify_all();
  worker.join();
}

// The job is passed by address, which holds because this call does not return until the job is
// done. There is one slot, so calls must not overlap, and a job must not call Run itself: it would
// wait for the thread it occupies.
void ClapAudioThread::Run(hostkit::ClapHost& host, const std::function<void()>& job)
{
  std::unique_lock<std::mutex> guard(lock);
  pending = &job;
  pendingHost = &host;
  // Cleared under the lock before the worker can wake; a value left from the previous job would
  // end the wait at once.
  done = false;
  wake.notify_all();
  // Both sides wait on the same condition, so each needs its predicate to ignore wakeups meant for
  // the other.
  wake.wait(guard, [this] { return done; });
}

void ClapAudioThread::Loop()
{
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard, [this] { return quit || pending; });
    // Quitting takes effect once no job is pending, so a job already posted is still run.
    if (!pending)
      return;
    const std::function<void()>* job = pending;
    hostkit::ClapHost* host = pendingHost;
    // Emptied before unlocking, so the next turn of the loop does not run the same job again.
    pending = nullptr;
    guard.unlock();
    {
      // The scope closes before `done` is set, so the audio role has ended by the time the caller
      // goes on.
      hostkit::ClapHost::AudioScope scope(*host);
      (*job)();
    }
    guard.lock();
    done = true;
    wake.notify_all();
  }
}

std::unique_ptr<ClapBench> ClapBench::Create(const std::string& path, std::string* error)
{
  std::unique_ptr<ClapBench> bench(new ClapBench);
  Breadcrumb("loading and creating the plugin");
  bench->plugin = hostkit::ClapPlugin::Load(path, "", error);
  if (!bench->plugin)
    return nullptr;
  return bench;
}

ClapBench::~ClapBench()
{
  // `plugin` is null after a failed Create. Otherwise processing has to stop before the plugin is
  // deactivated.
  if (plugin && plugin->Processing())
    Stop();
  if (plugin)
    Deactivate();
  Breadcrumb("destroying the plugin");
  // Released here by hand because `plugin` is the first member and would otherwise be destroyed
  // last, after the audio thread and the buffers.
  plugin.reset();
}

bool ClapBench::IsInstrument() const
{
  return plugin->NotePortCount(true) > 0;
}

bool ClapBench::AcceptsMidi() const
{
  // Only the first note input is asked. If the query fails, && stops before the unfilled info is
  // read.
  clap_note_port_info info;
  return IsInstrument() && plugin->NotePort(0, true, &info) && (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
}

bool ClapBench::AcceptsClapNotes() const
{
  clap_note_port_info info;
  return IsInstrument() && plugin->NotePort(0, true, &info) && (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP);
}

// Allocates both sample types for every channel, but the record handed to the plugin points at the
// one chosen by doublePrecision. Ports and channels are each capped at 64.
void ClapBench::BuildPorts(bool input, uint32_t maxFrames)
{
  std::vector<Port>& ports = input ? inputs : outputs;
  std::vector<clap_audio_buffer>& records = input ? inputRecords : outputRecords;
  const uint32_t count = std::min<uint32_t>(plugin->AudioPortCount(input), 64);
  ports.assign(count, Port());
  records.assign(count, clap_audio_buffer());
  // For 1024 frames this is 1152 samples, with frame 0 at index 64.
  const size_t length = size_t(maxFrames) + 2 * kClapGuardFrames;
  for (uint32_t p = 0; p < count; ++p) {
    clap_audio_port_info info;
    const uint32_t channels = plugin->AudioPort(p, input, &info) ? std::min<uint32_t>(info.channel_count, 64) : 0;
    Port& port = ports[p];
    port.floats.assign(channels, std::vector<float>(length));
    port.doubles.assign(channels, std::vector<double>(length));
    // At least one entry, so that a port without channels still hands over a pointer array that is
    // not null.
    port.floatPointers.assign(std::max<uint32_t>(channels, 1), nullptr);
    port.doublePointers.assign(std::max<uint32_t>(channels, 1), nullptr);
    for (uint32_t c = 0; c < channels; ++c) {
      // These point into the sample vectors, which must not be resized until the next BuildPorts.
      port.floatPointers[c] = port.floats[c].data() + kClapGuardFrames;
      port.doublePointers[c] = port.doubles[c].data() + kClapGuardFrames;
    }
    std::memset(&records[p], 0, sizeof records[p]);
    records[p].channel_count = channels;
    if (doublePrecision)
      records[p].data64 = port.doublePointers.data();
    else
      records[p].data32 = port.floatPointers.data();
  }
}

bool ClapBench::Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames, bool wantDouble)
{
  // Set first because BuildPorts reads it to choose between data32 and data64.
  doublePrecision = wantDouble;
  BuildPorts(true, maxFrames);
  BuildPorts(false, maxFrames);
  Breadcrumb("activate(%g, %u, %u)", sampleRate, minFrames, maxFrames);
  // Back to zero, so that instances activated anew receive the same input signal.
  position = 0;
  return plugin->Activate(sampleRate, minFrames, maxFrames);
}

void ClapBench::Deactivate()
{
  Breadcrumb("deactivate");
  plugin->Deactivate();
}

bool ClapBench::Start()
{
  bool started = false;
  Breadcrumb("start_processing");
  OnAudio([&] { started = plugin->StartProcessing(); });
  return started;
}

void ClapBench::Stop()
{
  Breadcrumb("stop_processing");
  OnAudio([&] { plugin->StopProcessing(); });
}

void ClapBench::Reset()
{
  Breadcrumb("reset");
  OnAudio([&] { plugin->Reset(); });
}

void ClapBench::FillInputs(uint32_t frames)
{
  // A sine sweep and a steady tone, the same for every instance at the same position.
  for (Port& port : inputs)
    for (size_t c = 0; c < port.floats.size(); ++c)
      for (uint32_t i = 0; i < frames; ++i) {
        // Time is counted at 48000 Hz whatever the real rate, so the signal depends on the
        // position alone. Channel 0 centres on 110 Hz and channel 1 on 330 Hz at that rate, with a
        // peak of 0.5.
        const double t = double(position + i) / 48000.0;
        const double value = 0.5 * std::sin(2.0 * kPi * (110.0 + 220.0 * double(c)) * t + 0.3 * std::sin(7.0 * t));
        port.floats[c][kClapGuardFrames + i] = float(value);
        port.doubles[c][kClapGuardFrames + i] = value;
      }
}

clap_process_status ClapBench::Process(uint32_t frames, const hostkit::ClapInputEvents& events, uint32_t noiseSeed)
{
  // Rewritten for each call, so nothing a plugin left in its input buffers reaches the next block.
  FillInputs(frames);
  std::mt19937 noise(noiseSeed);
  for (Port& port : outputs)
    for (size_t c = 0; c < port.floats.size(); ++c) {
      FillGuard(port.floats[c].data(), kClapGuardFrames);
      FillGuard(port.doubles[c].data(), kClapGuardFrames);
      // The rear guard starts right after this block, not at maxFrames, so a short block that
      // overruns by one sample is noticed. For 100 frames it covers indices 164 to 227.
      FillGuard(port.floats[c].data() + kClapGuardFrames + frames, kClapGuardFrames);
      FillGuard(port.doubles[c].data() + kClapGuardFrames + frames, kClapGuardFrames);
      if (noiseSeed) {
        FillNoise(noise, port.floats[c].data() + kClapGuardFrames, int(frames));
        FillNoise(noise, port.doubles[c].data() + kClapGuardFrames, int(frames));
      } else {
        std::fill_n(port.floats[c].data() + kClapGuardFrames, frames, 0.0f);
        std::fill_n(port.doubles[c].data() + kClapGuardFrames, frames, 0.0);
      }
    }
  // Copied now because the call is about to overwrite the buffers.
  prefill.clear();
  for (Port& port : outputs)
    for (size_t c = 0; c < port.floats.size(); ++c)
      for (uint32_t i = 0; i < frames; ++i)
        prefill.push_back(doublePrecision ? port.doubles[c][kClapGuardFrames + i]
                                          : double(port.floats[c][kClapGuardFrames + i]));
  // Cleared so that a bit found after the call was set in this block.
  for (clap_audio_buffer& record : outputRecords)
    record.constant_mask = 0;
  for (clap_audio_buffer& record : inputRecords)
    record.constant_mask = 0;

  clap_event_transport transport;
  std::memset(&transport, 0, sizeof transport);
  transport.header = {uint32_t(sizeof transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
  transport.tempo = 120.0;
  // Unlike the test signal, the transport uses the real sample rate: position 24000 at 48000 Hz is
  // half a second, scaled to CLAP's fixed-point unit.
  transport.song_pos_seconds = clap_sectime(double(position) / plugin->SampleRate() * double(CLAP_SECTIME_FACTOR));
  transport.tsig_num = 4;
  transport.tsig_denom = 4;

  clap_process process;
  std::memset(&process, 0, sizeof process);
  process.steady_time = position;
  process.frames_count = frames;
  process.transport = &transport;
  process.audio_inputs = inputRecords.empty() ? nullptr : inputRecords.data();
  process.audio_inputs_count = uint32_t(inputRecords.size());
  process.audio_outputs = outputRecords.empty() ? nullptr : outputRecords.data();
  process.audio_outputs_count = uint32_t(outputRecords.size());
  process.in_events = events.List();
  process.out_events = outEvents.List();
  // Must precede the call, since the plugin may push events during it.
  outEvents.Begin(frames);
  clap_process_status status = CLAP_PROCESS_ERROR;
  Breadcrumb("process(%u frames at %lld)", frames, (long long)position);
  OnAudio([&] { status = plugin->Process(process); });
  // Advances even when the plugin answers ERROR.
  position += frames;
  lastFrames = frames;
  // The first damage is kept: once guardFault is set, neither further ports nor later blocks are
  // searched.
  for (size_t p = 0; p < outputs.size() && guardFault.empty(); ++p)
    for (size_t c = 0; c < outputs[p].floats.size(); ++c) {
      const Port& port = outputs[p];
      const bool damaged =
          doublePrecision
              ? FindGuardDamage(port.doubles[c].data(), kClapGuardFrames) >= 0 ||
                    FindGuardDamage(port.doubles[c].data() + kClapGuardFrames + frames, kClapGuardFrames) >= 0
              : FindGuardDamage(port.floats[c].data(), kClapGuardFrames) >= 0 ||
                    FindGuardDamage(port.floats[c].data() + kClapGuardFrames + frames, kClapGuardFrames) >= 0;
      if (damaged) {
        guardFault = "process wrote outside the host buffer of output " + std::to_string(p) + " channel " +
                     std::to_string(c) + " (a block of " + std::to_string(frames) + " frames)";
        break;
      }
    }
  return status;
}

void ClapBench::Flush(const hostkit::ClapInputEvents& events)
{
  Breadcrumb("params.flush");
  // CLAP wants a flush on the audio thread while the plugin is active and on the main thread
  // otherwise.
  if (plugin->Active())
    OnAudio([&] { plugin->FlushParameters(events, &outEvents); });
  else
    plugin->FlushParameters(events, &outEvents);
}

uint32_t ClapBench::OutputChannels(uint32_t port) const
{
  return port < outputs.size() ? uint32_t(outputs[port].floats.size()) : 0;
}

const float* ClapBench::Output32(uint32_t port, uint32_t channel) const
{
  // The indices are not checked; keep them below OutputPorts and OutputChannels.
  return outputs[port].floats[channel].data() + kClapGuardFrames;
}

const double* ClapBench::Output64(uint32_t port, uint32_t channel) const
{
  return outputs[port].doubles[channel].data() + kClapGuardFrames;
}

std::vector<double> ClapBench::LastBlock() const
{
  // With 100 frames, frame 5 of the second channel lands at index 105.
  std::vector<double> all;
  for (uint32_t p = 0; p < outputs.size(); ++p)
    for (uint32_t c = 0; c < outputs[p].floats.size(); ++c)
      for (uint32_t i = 0; i < lastFrames; ++i)
        all.push_back(doublePrecision ? Output64(p, c)[i] : double(Output32(p, c)[i]));
  return all;
}

std::string ClapBench::Faults() const
{
  // One fault is returned, in a fixed order: broken host rules, then bad output events, then guard
  // damage.
  const std::vector<std::string> violations = plugin->Host().Violations();
  if (!violations.empty())
    return "the plugin broke a host rule: " + violations.front();
  if (!outEvents.FirstFault().empty())
    return outEvents.FirstFault();
  return guardFault;
}

}  // namespace validate

#pragma once
// One CLAP plugin instance on the validator's bench: the instance, an audio
// thread of its own that makes every [audio] call, host buffers for every
// audio port with guard zones past both ends, and a deterministic test signal
// on the inputs. The thread that creates the bench is the instance's main
// thread and makes every other call.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/hostkit/ClapPlugin.h"

namespace validate {

// Runs jobs one at a time on one thread, each marked as the audio thread of a host.
class ClapAudioThread
{
public:
  ClapAudioThread();
  ~ClapAudioThread();
  ClapAudioThread(const ClapAudioThread&) = delete;
  ClapAudioThread& operator=(const ClapAudioThread&) = delete;
  // Runs `job` there and waits for it. Caller's thread.
  void Run(hostkit::ClapHost& host, const std::function<void()>& job);

private:
  void Loop();

  std::mutex lock;
  std::condition_variable wake;
  const std::function<void()>* pending = nullptr;
  hostkit::ClapHost* pendingHost = nullptr;
  bool done = false;
  bool quit = false;
  std::thread worker;
};

class ClapBench
{
public:
  static std::unique_ptr<ClapBench> Create(const std::string& path, std::string* error);
  ~ClapBench();

  hostkit::ClapPlugin& Plugin() { return *plugin; }
  const clap_plugin* Instance() const { return plugin->Instance(); }
  hostkit::ClapHost& Host() { return plugin->Host(); }
  bool IsInstrument() const;  // has a note input port
  bool AcceptsMidi() const;   // its first note input takes raw MIDI
  bool AcceptsClapNotes() const;

  // Main thread: activate (building the buffers for maxFrames) / deactivate.
  bool Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames, bool doublePrecision = false);
  void Deactivate();
  // start_processing / stop_processing / reset, made on the audio thread.
  bool Start();
  void Stop();
  void Reset();
  // One process call on the audio thread: outputs prefilled with noise from
  // `noiseSeed` (0: zeros), inputs carrying the test signal at the running
  // position, guard zones checked afterwards.
  clap_process_status Process(uint32_t frames, const hostkit::ClapInputEvents& events, uint32_t noiseSeed = 0);
  // Main thread, inactive: a flush with these events.
  void Flush(const hostkit::ClapInputEvents& events);
  // Runs a job on the audio thread (with the audio role).
  void OnAudio(const std::function<void()>& job) { audio.Run(Host(), job); }

  uint32_t OutputPorts() const { return uint32_t(outputs.size()); }
  uint32_t OutputChannels(uint32_t port) const;
  // The last block's samples of one output channel (frames long); 32-bit or 64-bit as activated.
  const float* Output32(uint32_t port, uint32_t channel) const;
  const double* Output64(uint32_t port, uint32_t channel) const;
  bool DoublePrecision() const { return doublePrecision; }
  // Every channel of every output port of the last block, as doubles, channel after channel.
  std::vector<double> LastBlock() const;
  // What the outputs held before that call, in the same layout.
  const std::vector<double>& LastPrefill() const { return prefill; }
  // The constant_mask bits the plugin set on output port `port` in the last call.
  uint64_t ConstantMask(uint32_t port) const
  {
    return port < outputRecords.size() ? outputRecords[port].constant_mask : 0;
  }
  uint32_t LastFrames() const { return lastFrames; }
  int64_t Position() const { return position; }

  hostkit::ClapOutputEvents& OutputEvents() { return outEvents; }
  // What went wrong outside the test's own checks: host rules the plugin broke,
  // output events that broke a rule, writes past the host buffers. "" when nothing.
  std::string Faults() const;

private:
  ClapBench() = default;
  struct Port
  {
    std::vector<std::vector<float>> floats;  // guard + frames + guard
    std::vector<std::vector<double>> doubles;
    std::vector<float*> floatPointers;
    std::vector<double*> doublePointers;
  };
  void BuildPorts(bool input, uint32_t maxFrames);
  void FillInputs(uint32_t frames);

  std::unique_ptr<hostkit::ClapPlugin> plugin;
  ClapAudioThread audio;
  std::vector<Port> inputs, outputs;
  std::vector<clap_audio_buffer> inputRecords, outputRecords;
  hostkit::ClapOutputEvents outEvents;
  bool doublePrecision = false;
  uint32_t lastFrames = 0;
  int64_t position = 0;
  std::string guardFault;
  std::vector<double> prefill;
};

// The guard zone's length on each side of a host buffer, in samples.
constexpr int kClapGuardFrames = 64;

}  // namespace validate

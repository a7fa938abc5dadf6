#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "clap/ClapAbi.h"

namespace hostkit {

// CLAP events built by the host, each a complete record of its own type.
clap_event_note ClapNote(uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity);
clap_event_midi ClapMidi(uint32_t time, const uint8_t bytes[3]);
clap_event_param_value ClapParamValue(uint32_t time, clap_id id, double value, void* cookie = nullptr);

// The host's list of input events for one process or flush call: records
// copied in, handed to the plugin in the order added. Filled by the thread
// that then calls the plugin.
class ClapInputEvents
{
public:
  ClapInputEvents();
  ClapInputEvents(const ClapInputEvents&) = delete;
  ClapInputEvents& operator=(const ClapInputEvents&) = delete;

  void Add(const clap_event_header& event);
  void Clear();
  size_t Size() const { return offsets.size(); }
  const clap_input_events* List() const { return &list; }
  // Times a plugin asked for an index past the end.
  int64_t OutOfRangeReads() const { return outOfRange; }

private:
  static uint32_t CLAP_ABI SizeOf(const clap_input_events* list);
  static const clap_event_header* CLAP_ABI Get(const clap_input_events* list, uint32_t index);

  clap_input_events list;
  std::vector<uint64_t> storage;  // 8-aligned records
  std::vector<size_t> offsets;    // in bytes
  int64_t outOfRange = 0;
};

// The host's output list: every event the plugin pushes is copied and kept;
// pushes that break the rules (time going back, time past the block, a size
// below the header or not the type's) are counted and described.
class ClapOutputEvents
{
public:
  ClapOutputEvents();
  ClapOutputEvents(const ClapOutputEvents&) = delete;
  ClapOutputEvents& operator=(const ClapOutputEvents&) = delete;

  // The frames of the call about to be made (0 for a flush: every time is then 0).
  void Begin(uint32_t framesInCall);
  const clap_output_events* List() const { return &list; }

  // Room for this many bytes of events, so pushes within it do not allocate.
  void Reserve(size_t bytes);
  size_t Count() const { return offsets.size(); }
  const clap_event_header& At(size_t index) const
  {
    return *reinterpret_cast<const clap_event_header*>(reinterpret_cast<const uint8_t*>(storage.data()) +
                                                       offsets[index]);
  }
  template <typename T>
  const T& As(size_t index) const
  {
    return reinterpret_cast<const T&>(At(index));
  }
  void ClearEvents();
  // The first rule a push broke since construction, or "".
  const std::string& FirstFault() const { return firstFault; }
  int64_t Faults() const { return faults; }

private:
  static bool CLAP_ABI TryPush(const clap_output_events* list, const clap_event_header* event);
  void Fault(const std::string& what);

  clap_output_events list;
  std::vector<uint64_t> storage;  // 8-aligned copies
  std::vector<size_t> offsets;    // in bytes
  uint32_t frames = 0;
  uint32_t lastTime = 0;
  bool anyInCall = false;
  std::string firstFault;
  int64_t faults = 0;
};

// The record size a core event of this type must declare on this platform, or 0 for an unknown type.
uint32_t ClapCoreEventSize(uint16_t type);

}  // namespace hostkit

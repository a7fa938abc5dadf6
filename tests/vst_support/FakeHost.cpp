/*
 * Plays the host's side of the plugin callback for tests: the static callback reaches the current
 * FakeHost through one file-wide pointer, logs the request and answers from that object's fields.
 * A new host remembers the one it replaces and puts it back when destroyed, so hosts can nest.
 * Nested hosts have to be destroyed in reverse order of construction, or the pointer ends up at
 * the wrong one.
 */
#include "tests/vst_support/FakeHost.h"

#include <cstring>

namespace {
FakeHost* currentHost = nullptr;
}

FakeHost::FakeHost() : previous(currentHost)
{
  // Room up front, so recording a request does not allocate inside a block
  // whose allocations a test counts.
  requests.reserve(4096);
  sent.reserve(256);
  currentHost = this;
}

FakeHost::~FakeHost()
{
  currentHost = previous;
}

intptr_t FakeHost::Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  FakeHost* host = currentHost;
  if (!host)
    return 0;
  // Logged before the switch, so opcodes that only get the default 0 are counted too.
  host->requests.push_back(HostRequest{effect, opcode, index, value, ptr != nullptr, opt});
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetProductString:
      if (ptr) {
        // A name of 256 characters or more fills the whole 256-byte buffer
        // without a terminator, like a careless host.
        char* out = static_cast<char*>(ptr);
        // At 255 characters the copy plus its terminator fills exactly 256 bytes.
        if (host->productName.size() >= 256)
          std::memset(out, 'x', 256);
        else
          std::memcpy(out, host->productName.c_str(), host->productName.size() + 1);
      }
      return 1;
    case audioMasterGetVendorVersion:
      return host->vendorVersion;
    case audioMasterGetCurrentProcessLevel:
      return host->processLevel;
    case audioMasterGetTime:
      return host->hasTime ? reinterpret_cast<intptr_t>(&host->time) : 0;
    case audioMasterProcessEvents:
      if (ptr) {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        // Only the first event is copied, while numEvents keeps the full count: a list of three
        // gives one entry with numEvents 3.
        SentEvent copy = {};
        copy.numEvents = events->numEvents;
        if (events->numEvents > 0 && events->events[0]) {
          if (events->events[0]->type == kVstMidiType)
            std::memcpy(&copy.midi, events->events[0], sizeof(VstMidiEvent));
          else
            std::memcpy(&copy.sysex, events->events[0], sizeof(VstMidiSysexEvent));
        }
        host->sent.push_back(copy);
      }
      return host->eventsAnswer;
    default:
      return 0;
  }
}

int FakeHost::Count(int32_t opcode) const
{
  int n = 0;
  for (const HostRequest& r : requests)
    n += r.opcode == opcode ? 1 : 0;
  return n;
}

std::vector<HostRequest> FakeHost::Requests(int32_t opcode) const
{
  std::vector<HostRequest> found;
  for (const HostRequest& r : requests) {
    if (r.opcode == opcode)
      found.push_back(r);
  }
  return found;
}

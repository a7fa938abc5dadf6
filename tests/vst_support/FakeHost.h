#pragma once
// A host callback for adapter tests: records every request and answers from
// fields the test sets. One host is current at a time (the callback is a
// plain function); install it with FakeHost::Scope.
#include <cstdint>
#include <string>
#include <vector>

#include "vst/VstAbi.h"

struct HostRequest
{
  AEffect* effect;
  int32_t opcode;
  int32_t index;
  intptr_t value;
  bool hadPointer;
  float opt;
};

// Copy of one event the plugin sent with audioMasterProcessEvents.
struct SentEvent
{
  VstMidiEvent midi;
  VstMidiSysexEvent sysex;
  int32_t numEvents;
};

class FakeHost
{
public:
  FakeHost();
  ~FakeHost();

  static intptr_t VST_CALLCONV Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt);

  int Count(int32_t opcode) const;
  std::vector<HostRequest> Requests(int32_t opcode) const;
  void Forget()
  {
    requests.clear();
    sent.clear();
  }

  // Answers.
  std::string productName;     // written for audioMasterGetProductString
  intptr_t vendorVersion = 0;  // audioMasterGetVendorVersion
  intptr_t processLevel = 0;   // audioMasterGetCurrentProcessLevel
  intptr_t eventsAnswer = 1;   // audioMasterProcessEvents
  bool hasTime = false;        // audioMasterGetTime answers &time when set
  VstTimeInfo time = {};

  std::vector<HostRequest> requests;
  std::vector<SentEvent> sent;

private:
  FakeHost* previous;
};

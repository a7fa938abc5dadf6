#pragma once
#include "tools/hostkit/Plugin.h"
#include "vst/VstAbi.h"

// Sends the plugin a note-on of key 36 for its next block. From the thread
// that processes.
inline void SendNoteOn(hostkit::Plugin& plugin, int velocity)
{
  VstMidiEvent note = {};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.midiData[0] = char(0x90);
  note.midiData[1] = 36;
  note.midiData[2] = static_cast<char>(velocity);
  VstEvents events = {};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&note);
  plugin.Dispatch(effProcessEvents, 0, 0, &events);
}

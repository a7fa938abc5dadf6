#pragma once
#include <string>
#include <vector>

#include "tools/hostkit/WavFile.h"

// A state change applied after the plugin is opened, in command-line order.
struct StateAction
{
  enum Kind
  {
    SetNormalized,  // --set NAME=VALUE
    SetText,        // --set-text NAME=TEXT
    LoadPreset,     // --load FILE
    SelectProgram,  // --program N
  };
  Kind kind;
  std::string target;  // parameter name or index, or the file
  std::string value;
};

// editor --drag X,Y,DY: a real pointer drag from (X, Y) of the editor, DY pixels up.
struct PointerDrag
{
  bool wanted = false;
  int x = 0;
  int y = 0;
  int dy = 0;
};

struct HostOptions
{
  std::string command;
  std::string pluginPath;
  std::string filePath;  // render: the WAV; save: the preset to write; load: the preset to apply; compare: A; presets:
                         // the table
  std::string otherFilePath;  // compare: B; presets: the output folder
  double tolerance = 0.0;     // compare: largest difference still counted as equal
  std::string midiPath;
  bool demo = false;
  int sampleRate = 48000;
  std::vector<int> blockSizes{512};
  bool doublePrecision = false;
  hostkit::WavSampleFormat format = hostkit::WavSampleFormat::Float32;
  bool noiseFill = false;
  bool realtime = false;
  std::string noteDialect;      // CLAP: "clap", "midi" or empty for the note port's preferred one
  double lengthSeconds = -1.0;  // negative: from the MIDI file or the demo
  double tailSeconds = 1.0;
  int chunkChoice = 0;  // save: -1 parameters, 1 chunk, 0 as the plugin announces
  int bankChoice = 0;   // save: -1 program, 1 bank, 0 by the file extension
  std::string screenshotPath;
  PointerDrag drag;
  std::vector<StateAction> actions;
};

// Parses argv; false with a message for anything malformed. Main thread.
bool ParseCommandLine(int argc, char** argv, HostOptions* out, std::string* error);
const char* UsageText();

/*
 * Turns argv into a HostOptions in two passes. The first walks the arguments, stores each option
 * as it is met and collects the rest as positional words; the second reads the command from the
 * first word and checks that the number of words and the required options fit it. State options
 * are not applied here but queued in actions, in the order typed. The small Parse helpers return
 * only true or false, and ParseCommandLine words the message, so the text the user typed can be
 * quoted in it.
 */
#include "tools/host/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/hostkit/Failure.h"

namespace {

using hostkit::Fail;

// Accepts a decimal whole number from minimum to maximum, both included, and leaves *out untouched
// on failure.
bool ParseInteger(const std::string& text, long minimum, long maximum, long* out)
{
  // strtol would read an empty string as 0 with end at the terminator, which would pass the checks
  // below wherever 0 is in range.
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a leftover value from an earlier call
  // would reject a good number.
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  // *end is nonzero when anything follows the digits, so "12x" fails instead of being read as 12.
  if (errno != 0 || *end != 0 || value < minimum || value > maximum)
    return false;
  *out = value;
  return true;
}

bool ParseNumber(const std::string& text, double* out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod also accepts "nan" and "inf". NaN is the one value unequal to itself, so the second
  // test drops it, and the limits of 1e12 drop the infinities.
  if (*end != 0 || !(value == value) || value > 1e12 || value < -1e12)
    return false;
  *out = value;
  return true;
}

bool ParseBlockList(const std::string& text, std::vector<int>* out)
{
  // Clears the default of 512 or the sizes from an earlier option, so the list holds only what
  // this text names.
  out->clear();
  size_t start = 0;
  // The <= lets the loop run once more after a trailing comma: for "64," start becomes 3, the size
  // of the text, the item is empty and ParseInteger rejects it. An empty text fails the same way.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long value;
    if (!ParseInteger(item, 0, 1 << 20, &value))
      return false;
    out->push_back(int(value));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  for (int size : *out)
    if (size > 0)
      return true;
  return false;  // only empty blocks would never finish
}

bool ParseDrag(const std::string& text, PointerDrag* drag)
{
  long values[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', start);
    // A comma must follow the first two numbers and must not follow the third, so both "74,111"
    // and "74,111,50,2" fail.
    if ((comma == std::string::npos) != (i == 2))
      return false;
    const std::string part = text.substr(start, i == 2 ? std::string::npos : comma - start);
    // Only the third number, DY, may be negative, which means a drag downwards. X and Y start at
    // 0, the editor's own corner.
    if (!ParseInteger(part, i == 2 ? -4096 : 0, 4096, &values[i]))
      return false;
    start = comma + 1;
  }
  // The drag is filled in only after all three numbers have passed, so a failed parse leaves it
  // unchanged.
  drag->wanted = true;
  drag->x = int(values[0]);
  drag->y = int(values[1]);
  drag->dy = int(values[2]);
  return true;
}

bool SplitAssignment(const std::string& text, StateAction* action)
{
  // Splits at the last equals sign, so a parameter name may contain one: "A=B=0.5" gives target
  // "A=B" and value "0.5". An empty value passes here, and --set then refuses it in ParseNumber.
  size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  action->target = text.substr(0, equals);
  action->value = text.substr(equals + 1);
  return true;
}

}  // namespace

const char* UsageText()
{
  // The ranges and defaults in this text are written out by hand, so a change to ParseCommandLine
  // or to the defaults in HostOptions has to be repeated here.
  return "usage:\n"
         "  tamblor-host info   PLUGIN [state options]\n"
         "  tamblor-host render PLUGIN OUT.wav (--midi FILE.mid | --demo) [render options] [state options]\n"
         "  tamblor-host save   PLUGIN OUT.fxp|OUT.fxb [--chunk|--params] [--bank|--program-file] [state options]\n"
         "  tamblor-host load   PLUGIN IN.fxp|IN.fxb [state options]   (applies it, then lists as info does)\n"
         "  tamblor-host presets PLUGIN TABLE OUT_DIR   (one .fxp per table row, values as the plugin shows them)\n"
         "  tamblor-host editor PLUGIN --screenshot OUT.png [--drag X,Y,DY]   (Windows, or X11 on DISPLAY)\n"
         "      --drag: a real pointer drag from X,Y of the editor, DY pixels up, before the picture;\n"
         "      prints the edit requests the plugin sent and the parameters after it\n"
         "  tamblor-host compare A.wav B.wav [--tolerance T]\n"
         "      exit 0 when every sample differs by at most T (default 0: identical), else 1\n"
         "state options, applied in the order given after the plugin is opened:\n"
         "  --set NAME|INDEX=VALUE       normalized value 0..1 through setParameter\n"
         "  --set-text NAME|INDEX=TEXT   value from text through effString2Parameter\n"
         "  --load FILE                  apply an .fxp or .fxb file\n"
         "  --program N                  select program N\n"
         "render options:\n"
         "  --sample-rate HZ             8000..384000, default 48000\n"
         "  --block-size N               frames per process call, default 512\n"
         "  --blocks N,N,...             cycle through these sizes (0 = an empty process call)\n"
         "  --precision 32|64            32-bit (processReplacing) or 64-bit (processDoubleReplacing)\n"
         "  --format float32|float64|pcm24  WAV sample format, default float32\n"
         "  --length SECONDS             total length (default: MIDI file end + tail, demo 16 s)\n"
         "  --tail SECONDS               time after the last MIDI event, default 1\n"
         "  --noise                      fill outputs with noise before every process call\n"
         "  --realtime                   report the realtime process level instead of offline\n"
         "  --notes clap|midi            CLAP plugins: notes as CLAP note events or raw MIDI\n"
         "                               (default: the note port's preferred dialect)\n"
         "PLUGIN is a VST 2.4 library or a .clap file; for a .clap file save and load move the\n"
         "plugin's own state bytes (load also takes an .fxp/.fxb: its chunk, or its values by index),\n"
         "and --set is normalized over the parameter's range.\n";
}

bool ParseCommandLine(int argc, char** argv, HostOptions* out, std::string* error)
{
  *out = HostOptions{};
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not see
    // it again. The value may itself begin with dashes.
    auto value = [&](std::string* text) {
      if (i + 1 >= argc)
        return false;
      *text = argv[++i];
      return true;
    };
    std::string text;
    long number;
    // Order matters in this chain: options without a value come first, then the value call, and
    // each branch after it can count on text being filled. A single dash, as in "-x", makes a
    // positional word.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0)
      positional.push_back(arg);
    else if (arg == "--demo")
      out->demo = true;
    else if (arg == "--noise")
      out->noiseFill = true;
    else if (arg == "--realtime")
      out->realtime = true;
    else if (arg == "--chunk")
      out->chunkChoice = 1;
    else if (arg == "--params")
      out->chunkChoice = -1;
    else if (arg == "--bank")
      out->bankChoice = 1;
    else if (arg == "--program-file")
      out->bankChoice = -1;
    else if (!value(&text))
      return Fail(error, "option " + arg + " needs a value");
    else if (arg == "--midi")
      out->midiPath = text;
    else if (arg == "--notes") {
      if (text != "clap" && text != "midi")
        return Fail(error, "--notes is clap or midi, not '" + text + "'");
      out->noteDialect = text;
    } else if (arg == "--screenshot")
      out->screenshotPath = text;
    else if (arg == "--drag") {
      if (!ParseDrag(text, &out->drag))
        return Fail(error, "--drag wants X,Y,DY (editor pixels, DY up) like 74,111,50, not '" + text + "'");
    } else if (arg == "--sample-rate") {
      if (!ParseInteger(text, 8000, 384000, &number))
        return Fail(error, "--sample-rate wants a whole number from 8000 to 384000, not '" + text + "'");
      out->sampleRate = int(number);
    } else if (arg == "--block-size") {
      if (!ParseInteger(text, 1, 1 << 20, &number))
        return Fail(error, "--block-size wants a whole number from 1 to 1048576, not '" + text + "'");
      // Replaces the whole list, as --blocks does, so the later of the two options wins.
      out->blockSizes.assign(1, int(number));
    } else if (arg == "--blocks") {
      if (!ParseBlockList(text, &out->blockSizes))
        return Fail(error, "--blocks wants sizes like 1,64,0,333 with at least one above 0, not '" + text + "'");
    } else if (arg == "--precision") {
      if (text != "32" && text != "64")
        return Fail(error, "--precision is 32 or 64, not '" + text + "'");
      out->doublePrecision = text == "64";
    } else if (arg == "--format") {
      if (text == "float32")
        out->format = hostkit::WavSampleFormat::Float32;
      else if (text == "float64")
        out->format = hostkit::WavSampleFormat::Float64;
      else if (text == "pcm24")
        out->format = hostkit::WavSampleFormat::Pcm24;
      else
        return Fail(error, "--format is float32, float64 or pcm24, not '" + text + "'");
    } else if (arg == "--tolerance") {
      if (!ParseNumber(text, &out->tolerance) || out->tolerance < 0.0)
        return Fail(error, "--tolerance wants a number of 0 or more, not '" + text + "'");
    } else if (arg == "--length" || arg == "--tail") {
      double seconds;
      if (!ParseNumber(text, &seconds) || seconds < 0.0 || seconds > 24 * 3600.0)
        return Fail(error, arg + " wants seconds from 0 to 86400, not '" + text + "'");
      (arg == "--length" ? out->lengthSeconds : out->tailSeconds) = seconds;
    } else if (arg == "--set" || arg == "--set-text") {
      StateAction action{arg == "--set" ? StateAction::SetNormalized : StateAction::SetText, "", ""};
      if (!SplitAssignment(text, &action))
        return Fail(error, arg + " wants NAME=VALUE, not '" + text + "'");
      double v;
      // v is compared only after ParseNumber has set it. ApplyAction relies on this check when it
      // converts the text again.
      if (action.kind == StateAction::SetNormalized && (!ParseNumber(action.value, &v) || v < 0.0 || v > 1.0))
        return Fail(error, "--set wants a normalized value from 0 to 1, not '" + action.value + "'");
      out->actions.push_back(action);
    } else if (arg == "--load")
      out->actions.push_back(StateAction{StateAction::LoadPreset, text, ""});
    else if (arg == "--program") {
      if (!ParseInteger(text, 0, 1 << 20, &number))
        return Fail(error, "--program wants a program number, not '" + text + "'");
      // The number is only checked; the action keeps the typed text in value and leaves target
      // empty.
      out->actions.push_back(StateAction{StateAction::SelectProgram, "", text});
    } else
      return Fail(error, "unknown option " + arg);
  }

  if (positional.empty())
    return Fail(error, "no command given");
  out->command = positional[0];
  // The compare and presets commands return early because their positional words fill the path
  // fields differently from the other commands.
  if (out->command == "compare") {
    if (positional.size() != 3)
      return Fail(error, "'compare' wants two WAV files");
    out->filePath = positional[1];
    out->otherFilePath = positional[2];
    return true;
  }
  if (out->command == "presets") {
    if (positional.size() != 4)
      return Fail(error, "'presets' wants a plugin, a table and an output folder");
    out->pluginPath = positional[1];
    out->filePath = positional[2];
    out->otherFilePath = positional[3];
    return true;
  }
  const bool needsFile = out->command == "render" || out->command == "save" || out->command == "load";
  const bool known = needsFile || out->command == "info" || out->command == "editor";
  if (!known)
    return Fail(error, "unknown command '" + out->command + "'");
  // Counts the command word itself: "render PLUGIN OUT.wav" is 3 and "info PLUGIN" is 2.
  const size_t wanted = needsFile ? 3 : 2;
  if (positional.size() != wanted)
    return Fail(error, "'" + out->command + "' wants " + (needsFile ? "a plugin and a file" : "a plugin"));
  out->pluginPath = positional[1];
  if (needsFile)
    out->filePath = positional[2];
  // The two sides are equal when both sources are given (true and true) or neither is (false and
  // false), and both cases are errors.
  if (out->command == "render" && out->demo == !out->midiPath.empty())
    return Fail(error, "render wants exactly one of --midi FILE and --demo");
  if (out->command == "editor" && out->screenshotPath.empty())
    return Fail(error, "editor wants --screenshot FILE.png");
  return true;
}

// tamblor-kicks: measures rendered kicks against what the kick table's knob
// settings promise. Used by the factory-preset and real-host tests and by the
// picture of the library.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/PresetFile.h"
#include "tools/hostkit/PresetTable.h"
#include "tools/hostkit/WavFile.h"
#include "tools/kicks/HitAnalysis.h"
#include "tools/kicks/KickFormulas.h"

namespace {

// Largest pitch or decay error that passes, as a fraction: 1 %, which for the pitch is about 17
// cents.
constexpr double kRelativeTolerance = 0.01;
// Length of ring that the check command fits, 12000 frames at 48 kHz.
constexpr double kRingSeconds = 0.25;
// The attack level is the peak within this time from the onset.
constexpr double kAttackSeconds = 0.01;
// Two kicks sound alike unless one of these tells them apart.
constexpr double kDistinctSemitones = 0.9;
// The longer decay divided by the shorter, so the order of the two kicks does not matter.
constexpr double kDistinctDecayRatio = 1.25;
constexpr double kDistinctAttackDb = 3.0;

const char* const kUsage =
    "usage:\n"
    "  tamblor-kicks list  TABLE [--note N]\n"
    "      one line per row: file, name, note, Hz, decay seconds, character (tab-separated)\n"
    "  tamblor-kicks check TABLE DIR [--note N] [--hit-frame F]\n"
    "      DIR holds for each row 'NN Name.wav' (one hit of note N at frame F, 64-bit float)\n"
    "      and 'NN Name.txt' (the host's listing after loading the preset)\n"
    "  tamblor-kicks hits  WAV TABLE PRESET --at S,S,... --notes N,N,... [--tolerance-ms MS]\n"
    "      hits of these notes at these times, each with the pitch and decay the preset's row\n"
    "      promises for its note, both channels equal\n"
    "  tamblor-kicks vestige TABLE FXP\n"
    "      the preset's values as the parameter attributes of a VeSTige project element\n";

// Gives exit status 2, which keeps a wrong command line apart from a failed measurement (1).
int Usage()
{
  std::fputs(kUsage, stderr);
  return 2;
}

// Signed error as a fraction: 101 measured against 100 expected gives +0.01.
double Relative(double measured, double expected)
{
  return measured / expected - 1.0;
}

// For amplitudes, hence the factor 20: 1.0 is 0 dB, 0.5 about -6.02 dB, and 0 gives minus
// infinity.
double Db(double value)
{
  return 20.0 * std::log10(value);
}

// Reads numbers separated by commas, such as "0.5,1,1.5". One unreadable item empties the whole
// list; main then answers with the usage for --at, and RunHits sees a difference in length for
// --notes.
std::vector<double> NumberList(const std::string& text)
{
  std::vector<double> values;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    values.push_back(std::strtod(p, &end));
    // strtod leaves end at p when it converts nothing. Without this return the loop would stay on
    // the same character forever.
    if (end == p)
      return {};
    p = *end == ',' ? end + 1 : end;
  }
  return values;
}

bool LoadTable(const char* path, hostkit::PresetTable* table)
{
  std::string error;
  if (hostkit::ReadPresetTable(path, table, &error))
    return true;
  std::fprintf(stderr, "tamblor-kicks: %s\n", error.c_str());
  return false;
}

bool LoadWav(const std::string& path, hostkit::WavData* wav)
{
  std::string error;
  if (!hostkit::ReadWavFile(path, wav, &error)) {
    std::fprintf(stderr, "tamblor-kicks: %s\n", error.c_str());
    return false;
  }
  // The callers read samples[0] and samples[1] without a check of their own, so a file that is not
  // stereo has to stop here.
  if (wav->channels != 2) {
    std::fprintf(stderr, "tamblor-kicks: %s has %d channels, not 2\n", path.c_str(), wav->channels);
    return false;
  }
  return true;
}

// Cuts the last four characters whatever they are, so the name must end in a dot and three
// letters: "01 Name.txt" becomes "01 Name".
std::string StripExtension(const std::string& file)
{
  return file.substr(0, file.size() - 4);
}

// Stops at the first row whose knobs cannot be read; the rows before it have been printed by then.
int RunList(const hostkit::PresetTable& table, int note)
{
  for (size_t i = 0; i < table.rows.size(); ++i) {
    const hostkit::PresetTableRow& row = table.rows[i];
    KickExpectation kick;
    std::string error;
    if (!ExpectedKick(table, row, note, &kick, &error)) {
      std::fprintf(stderr, "tamblor-kicks: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\t%s\t%s%s\t%.2f\t%.3f\t%s\n", hostkit::PresetFileName(table, i).c_str(), row.name.c_str(),
                NoteName(kick.note).c_str(), kick.followsNote ? " as played" : "", kick.frequency, kick.decayTime,
                row.character.c_str());
  }
  return 0;
}

// The host's listing after the load shows the row's name as the program and
// every parameter with exactly the table's text.
bool ListingMatches(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, const std::string& path)
{
  std::string text, error;
  if (!hostkit::ReadWholeFile(path, &text, 1 << 20, &error)) {
    std::printf("  %s\n", error.c_str());
    return false;
  }
  // A mismatch only clears this flag, so one run reports every difference in the listing.
  bool ok = true;
  // The line break after the name makes the match cover the whole name; a program that merely
  // begins with the row's name does not pass.
  const std::string program = "\nprograms: 1 (current 0)\n  0: " + row.name + "\n";
  if (text.find(program) == std::string::npos) {
    std::printf("  FAIL: the listing does not name the program '%s'\n", row.name.c_str());
    ok = false;
  }
  for (size_t column = 0; column < table.parameterNames.size(); ++column) {
    // The text compared is what stands in brackets after the value: from ": Tune = 0.5 (12)" and a
    // line break, shown becomes "12".
    const std::string key = ": " + table.parameterNames[column] + " = ";
    const size_t at = text.find(key);
    // A failed search hands npos on to the next one, so a missing name, bracket or line end all
    // come out as "(missing)".
    const size_t open = at == std::string::npos ? at : text.find(" (", at + key.size());
    const size_t close = open == std::string::npos ? open : text.find(")\n", open);
    const std::string shown = close == std::string::npos ? "(missing)" : text.substr(open + 2, close - open - 2);
    if (shown != row.values[column]) {
      std::printf("  FAIL: %s shows '%s', the table says '%s'\n", table.parameterNames[column].c_str(), shown.c_str(),
                  row.values[column].c_str());
      ok = false;
    }
  }
  return ok;
}

// What one kick measured, kept so that AllDistinct can compare the kicks after each has been
// checked alone.
struct Measured
{
  std::string name;
  double frequency, decayTime, attackDb;
};

// Checks one row's listing and recording. When the knobs or the recording cannot be read, it
// returns before writing to out, which then keeps the zeros RunCheck created it with.
bool CheckOne(const hostkit::PresetTable& table, size_t index, const std::string& dir, int note, size_t hitFrame,
              Measured* out)
{
  const hostkit::PresetTableRow& row = table.rows[index];
  const std::string base = dir + "/" + StripExtension(hostkit::PresetFileName(table, index));
  KickExpectation kick;
  std::string error;
  hostkit::WavData wav;
  if (!ExpectedKick(table, row, note, &kick, &error)) {
    std::printf("%s: %s\n", row.name.c_str(), error.c_str());
    return false;
  }
  // A wrong listing does not end the check; the sound is still measured and reported.
  bool ok = ListingMatches(table, row, base + ".txt");
  if (!LoadWav(base + ".wav", &wav))
    return false;
  const std::vector<double>& y = wav.samples[0];
  const double fs = wav.sampleRate;
  // The onset is the first sample that is not exactly zero, so the recording must be silent up to
  // the hit. In an entirely silent file it ends up at y.size().
  size_t onset = 0;
  while (onset < y.size() && y[onset] == 0.0)
    ++onset;
  const size_t ringFirst = onset + size_t(RingStartSeconds() * fs);
  // The window is cut to what the file still holds. The inner min keeps the unsigned subtraction
  // from wrapping: with 10000 frames and ringFirst at 12000 it gives 10000 - 10000 = 0 frames.
  const RingMeasure ring =
      MeasureRing(y, ringFirst, std::min(size_t(kRingSeconds * fs), y.size() - std::min(y.size(), ringFirst)), fs);
  const double peak = PeakIn(y, 0, y.size());
  out->name = row.name;
  out->frequency = ring.frequency;
  out->decayTime = ring.decayTime;
  out->attackDb = Db(PeakIn(y, onset, size_t(kAttackSeconds * fs)));

  const double pitchError = Relative(ring.frequency, kick.frequency);
  const double decayError = Relative(ring.decayTime, kick.decayTime);
  std::printf(
      "%-14s %-11s %8.3f Hz measured %8.3f Hz (%+.4f %%)  decay %.5f s measured %.5f s (%+.4f %%)  "
      "attack %6.2f dBFS  peak %6.2f dBFS  misfit %.1e\n",
      row.name.c_str(), NoteName(kick.note).c_str(), kick.frequency, ring.frequency, 100.0 * pitchError, kick.decayTime,
      ring.decayTime, 100.0 * decayError, out->attackDb, Db(peak), ring.residual);
  // Prints the message and carries on, so one kick can show several failures.
  auto fail = [&](const char* what) {
    std::printf("  FAIL: %s\n", what);
    ok = false;
  };
  if (onset != hitFrame)
    fail(("the hit starts at frame " + std::to_string(onset) + ", not at the note's " + std::to_string(hitFrame))
             .c_str());
  if (wav.samples[1] != wav.samples[0])
    fail("the two channels differ");
  // The residual is a root, so 1e-9 allows a misfit energy of 1e-18 of the signal's.
  if (!ring.fitted || ring.residual > 1e-9)
    fail("the ring after the glide is not one decaying sinusoid");
  if (std::fabs(pitchError) > kRelativeTolerance)
    fail("the pitch is not the formula's");
  if (std::fabs(decayError) > kRelativeTolerance)
    fail("the decay time is not the formula's");
  // Written as a negation so that a NaN peak fails as well.
  if (!(peak < 1.0))
    fail("the peak reaches 0 dBFS");
  return ok;
}

// Looks at each pair once. Two kicks are alike only when all three differences are below their
// limits: 0.5 semitones and a decay ratio of 1.1 still pass if the attacks lie 4 dB apart.
bool AllDistinct(const std::vector<Measured>& kicks)
{
  bool ok = true;
  for (size_t i = 0; i < kicks.size(); ++i)
    for (size_t j = i + 1; j < kicks.size(); ++j) {
      const Measured& a = kicks[i];
      const Measured& b = kicks[j];
      // A kick that was not measured has frequency 0, which makes this infinite or NaN. Neither is
      // below the limit, so such a kick is not reported here a second time.
      const double semitones = std::fabs(12.0 * std::log2(a.frequency / b.frequency));
      const double decayRatio = std::max(a.decayTime, b.decayTime) / std::min(a.decayTime, b.decayTime);
      const double attack = std::fabs(a.attackDb - b.attackDb);
      if (semitones < kDistinctSemitones && decayRatio < kDistinctDecayRatio && attack < kDistinctAttackDb) {
        std::printf("FAIL: %s and %s sound alike (%.2f semitones, decay ratio %.2f, attack %.1f dB apart)\n",
                    a.name.c_str(), b.name.c_str(), semitones, decayRatio, attack);
        ok = false;
      }
    }
  return ok;
}

int RunCheck(const hostkit::PresetTable& table, const std::string& dir, int note, size_t hitFrame)
{
  // An empty table counts as a failure, since nothing was checked.
  bool ok = !table.rows.empty();
  std::vector<Measured> kicks(table.rows.size());
  // CheckOne stands to the left of && so that it runs for every row. The other way round, the
  // first failure would skip all later rows and leave them out of the comparison.
  for (size_t i = 0; i < table.rows.size(); ++i)
    ok = CheckOne(table, i, dir, note, hitFrame, &kicks[i]) && ok;
  ok = AllDistinct(kicks) && ok;
  std::printf("%s\n", ok ? "all kicks as the table says" : "FAILED");
  return ok ? 0 : 1;
}

int RunHits(const std::string& path, const hostkit::PresetTable& table, const std::string& preset,
            const std::vector<double>& times, const std::vector<double>& notes, double toleranceMs)
{
  // The search does not stop at a match, so of several rows with the same name the last one is
  // used.
  const hostkit::PresetTableRow* row = nullptr;
  for (const hostkit::PresetTableRow& candidate : table.rows)
    if (candidate.name == preset)
      row = &candidate;
  hostkit::WavData wav;
  if (!row || times.size() != notes.size()) {
    std::fprintf(stderr, "tamblor-kicks: %s\n", row ? "--at and --notes differ in length" : "no such preset");
    return 2;
  }
  if (!LoadWav(path, &wav))
    return 1;
  const std::vector<double>& y = wav.samples[0];
  const double fs = wav.sampleRate;
  bool ok = true;
  if (wav.samples[1] != y) {
    std::printf("FAIL: the two channels differ\n");
    ok = false;
  }
  std::vector<size_t> onsets;
  // Each hit is looked for up to 30 ms to either side of its note's time.
  const size_t search = size_t(0.03 * fs);
  for (double t : times) {
    // For a note in the first 30 ms, at - search would wrap below zero, so its window starts at
    // frame 0. A hit that is not found comes back as the window's end, about 30 ms late, and so
    // fails the default tolerance of 1 ms.
    const size_t at = size_t(std::lround(t * fs));
    onsets.push_back(FindOnset(y, at > search ? at - search : 0, at + search, fs));
  }
  for (size_t k = 0; k < times.size(); ++k) {
    KickExpectation kick;
    std::string error;
    if (!ExpectedKick(table, *row, int(notes[k]), &kick, &error)) {
      std::fprintf(stderr, "tamblor-kicks: %s\n", error.c_str());
      return 1;
    }
    const double offsetMs = (double(onsets[k]) - times[k] * fs) * 1000.0 / fs;
    const size_t first = onsets[k] + size_t(RingStartSeconds() * fs);
    // The fit ends 0.9 s after the onset, at the file's end or 30 ms before the next note,
    // whichever comes first, so that a next hit that starts early stays out of it. At 48 kHz, hits
    // at 1.0 and 1.5 s give min(91200, 72000 - 1440) = 70560. The times must be in rising order.
    size_t last = std::min(y.size(), onsets[k] + size_t(0.9 * fs));
    if (k + 1 < times.size())
      last = std::min(last, size_t(times[k + 1] * fs) - search);
    const RingMeasure ring = MeasureRing(y, first, last > first ? last - first : 0, fs);
    const double pitchError = Relative(ring.frequency, kick.frequency);
    const double decayError = Relative(ring.decayTime, kick.decayTime);
    std::printf(
        "hit %zu, note %d at %.3f s: starts %+.3f ms off, %.3f Hz (formula %.3f, %+.4f %%), "
        "decay %.4f s (formula %.4f, %+.4f %%), misfit %.1e\n",
        k + 1, int(notes[k]), times[k], offsetMs, ring.frequency, kick.frequency, 100.0 * pitchError, ring.decayTime,
        kick.decayTime, 100.0 * decayError, ring.residual);
    if (std::fabs(offsetMs) > toleranceMs) {
      std::printf("  FAIL: the hit is not at its note's time\n");
      ok = false;
    }
    // The misfit limit is wider than the 1e-9 of CheckOne: an energy of 1e-8 of the signal's still
    // passes.
    if (!ring.fitted || ring.residual > 1e-4 || std::fabs(pitchError) > kRelativeTolerance ||
        std::fabs(decayError) > kRelativeTolerance) {
      std::printf("  FAIL: the hit does not ring at its note's pitch and decay\n");
      ok = false;
    }
  }
  std::printf("%s\n", ok ? "all hits in time and in tune" : "FAILED");
  return ok ? 0 : 1;
}

// Prints the attributes on one line. The values are paired with the table's names by index, so a
// file with a different number of values is refused, as are banks and chunk programs.
int RunVestige(const hostkit::PresetTable& table, const std::string& path)
{
  hostkit::FxFile file;
  std::string error;
  if (!hostkit::ReadFxFile(path, &file, &error) || file.isBank || file.program.isChunk ||
      file.program.values.size() != table.parameterNames.size()) {
    // A file that was read but is of the wrong kind leaves error empty, and the general message
    // takes its place.
    std::fprintf(stderr, "tamblor-kicks: %s: %s\n", path.c_str(),
                 error.empty() ? "not a parameter program for this table" : error.c_str());
    return 1;
  }
  std::printf("numparams=\"%zu\"", file.program.values.size());
  // Nine significant digits are enough to bring back a 32-bit float exactly.
  for (size_t i = 0; i < file.program.values.size(); ++i)
    std::printf(" param%zu=\"%zu:%s:%.9g\"", i, i, table.parameterNames[i].c_str(), double(file.program.values[i]));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  std::vector<std::string> positional;
  // Without options the hit is note 36 (C2) at frame 4800, which is 0.1 s at 48 kHz.
  int note = 36;
  size_t hitFrame = 4800;
  double toleranceMs = 1.0;
  std::vector<double> times, notes;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that comes last without its value matches none of the value branches and falls
    // through to the "--" test, which shows the usage.
    const bool hasValue = i + 1 < argc;
    if (arg == "--note" && hasValue)
      note = std::atoi(argv[++i]);
    else if (arg == "--hit-frame" && hasValue)
      hitFrame = size_t(std::atol(argv[++i]));
    else if (arg == "--tolerance-ms" && hasValue)
      toleranceMs = std::atof(argv[++i]);
    else if (arg == "--at" && hasValue)
      times = NumberList(argv[++i]);
    else if (arg == "--notes" && hasValue)
      notes = NumberList(argv[++i]);
    else if (arg.compare(0, 2, "--") == 0)
      return Usage();
    else
      positional.push_back(arg);
  }
  hostkit::PresetTable table;
  if (command == "list" && positional.size() == 1)
    return LoadTable(positional[0].c_str(), &table) ? RunList(table, note) : 1;
  if (command == "check" && positional.size() == 2)
    return LoadTable(positional[0].c_str(), &table) ? RunCheck(table, positional[1], note, hitFrame) : 1;
  // Here the recording comes first and the table second, unlike in the other commands.
  if (command == "hits" && positional.size() == 3 && !times.empty())
    return LoadTable(positional[1].c_str(), &table)
               ? RunHits(positional[0], table, positional[2], times, notes, toleranceMs)
               : 1;
  if (command == "vestige" && positional.size() == 2)
    return LoadTable(positional[0].c_str(), &table) ? RunVestige(table, positional[1]) : 1;
  return Usage();
}

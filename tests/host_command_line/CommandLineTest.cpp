/*
 * Runs the host program through a shell and checks its exit code, its messages and the files it
 * leaves. Each test works in a fresh directory, writes small MIDI or deliberately broken inputs
 * there where it needs them, and reads rendered WAV files back with the hostkit readers. Checks on
 * note timing rest on the frames where channel 0 is not zero. The expected exit codes tell 1, for
 * work that failed or files that differ, from 2, for a command line that was refused.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/WavFile.h"

namespace {

struct Result
{
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

Result RunHost(const std::string& arguments)
{
  Result result;
  // The arguments reach the shell unquoted, so a caller must quote whatever the shell would
  // interpret, such as the semicolon in '64,128;256'. Merging stderr lets a test search for a
  // message whichever stream it went to.
  const std::string command = std::string(HOST_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[4096];
  size_t got;
  // Reads to end of file before pclose; closing the pipe earlier could stop the program while it
  // is still writing.
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, got);
  const int status = pclose(pipe);
  // A process ended by a signal has no exit code. -1 keeps that case, like a failed popen, apart
  // from the 0, 1 and 2 the tests expect.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class HostCommandLine : public testing::Test
{
protected:
  void SetUp() override
  {
    // Named after the running test, so tests do not see each other's files. Removing it first
    // keeps leftovers of an earlier run from satisfying a check.
    directory = testing::TempDir() + "host_cli_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string command = "rm -rf '" + directory + "' && mkdir -p '" + directory + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Path only appends the name, so the separator has to be here.
    directory += "/";
  }

  std::string Path(const char* name) const { return directory + name; }

  // Nothing but the files the test made itself: no output, no temporaries.
  std::vector<std::string> Files() const
  {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
      while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
          names.push_back(entry->d_name);
      closedir(dir);
    }
    // readdir gives no fixed order; sorting lets callers compare with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
  }

  void Write(const char* name, const std::string& bytes)
  {
    std::string error;
    ASSERT_TRUE(hostkit::WriteFileAtomically(Path(name), bytes.data(), bytes.size(), &error)) << error;
  }

  // N includes the literal's terminating null, hence N - 1. Taking the size from the array keeps
  // embedded zero bytes, where a plain C string would end.
  template <size_t N>
  void WriteLiteral(const char* name, const char (&bytes)[N])
  {
    Write(name, std::string(bytes, N - 1));
  }

  // Type 0, 480 ticks a quarter at 120 BPM: notes at 0, 0.25 s (running
  // status for its note-off) and 1 s.
  void WriteNotes(const char* name)
  {
    // The length is explicit because the data contains zero bytes; it must be changed together
    // with the bytes.
    const std::string track(
        "\x00\x90\x24\x40"
        "\x81\x70\x80\x24\x00"
        "\x00\x90\x26\x7F"
        "\x50\x26\x00"
        "\x85\x00\x28\x50"
        "\x00\xFF\x2F\x00",
        24);
    std::string file(
        "MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
        "MTrk\0\0\0",
        21);
    // The header above stops after three of the four big-endian bytes of the track length. This
    // byte, 24 here, completes it, so the track may not grow beyond 255 bytes.
    file += char(track.size());
    Write(name, file + track);
  }

  std::string directory;
};

// Compares with exactly zero and looks at channel 0 only. In the MIDI renders checked below each
// note gives one such frame, so the result reads as a list of note starts.
std::vector<size_t> Hits(const hostkit::WavData& wav)
{
  std::vector<size_t> frames;
  for (size_t i = 0; i < wav.samples[0].size(); ++i)
    if (wav.samples[0][i] != 0.0)
      frames.push_back(i);
  return frames;
}

TEST_F(HostCommandLine, RendersAMidiFileWithItsNotesOnTheirFrames)
{
  WriteNotes("notes.mid");
  Result r = RunHost("render " PROBE_PATH " " + Path("out.wav") + " --midi " + Path("notes.mid") +
                     " --sample-rate 44100 --set Gain=0.25 --tail 0.5");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("wrote " + Path("out.wav")), std::string::npos) << r.output;
  // The last note starts at 1 s and --tail adds 0.5 s.
  EXPECT_NE(r.output.find("duration: 1.500 s"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("peak: 0.00 dBFS"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("rms: "), std::string::npos) << r.output;
  hostkit::WavData wav;
  std::string error;
  ASSERT_TRUE(hostkit::ReadWavFile(Path("out.wav"), &wav, &error)) << error;
  EXPECT_EQ(wav.sampleRate, 44100);
  // At 44100 Hz the note at 0.25 s falls on frame 0.25 * 44100 = 11025 and the one at 1 s on frame
  // 44100.
  EXPECT_EQ(Hits(wav), (std::vector<size_t>{0, 11025, 44100}));
  EXPECT_FLOAT_EQ(float(wav.samples[0][0]), 64.0f / 127.0f);
  // No note starts at frame 100, yet channel 1 reads 0.25 there, which shows that the value from
  // --set reached the plugin.
  EXPECT_FLOAT_EQ(float(wav.samples[1][100]), 0.25f);
}

TEST_F(HostCommandLine, BlockPatternsPrecisionAndFormatKeepTheSameFrames)
{
  WriteNotes("notes.mid");
  const std::string base = "render " PROBE_PATH " ";
  const std::string midi = " --midi " + Path("notes.mid");
  ASSERT_EQ(RunHost(base + Path("a.wav") + midi + " --block-size 512").exitCode, 0);
  // The pattern includes a block of 0 frames, which must neither lose nor shift a note.
  ASSERT_EQ(RunHost(base + Path("b.wav") + midi + " --blocks 1,64,0,333").exitCode, 0);
  ASSERT_EQ(RunHost(base + Path("c.wav") + midi + " --precision 64 --blocks 1000,3").exitCode, 0);
  Result pcm = RunHost(base + Path("d.wav") + midi + " --format pcm24");
  ASSERT_EQ(pcm.exitCode, 0) << pcm.output;
  std::string a, b, c, error;
  ASSERT_TRUE(hostkit::ReadWholeFile(Path("a.wav"), &a, 1 << 24, &error));
  ASSERT_TRUE(hostkit::ReadWholeFile(Path("b.wav"), &b, 1 << 24, &error));
  ASSERT_TRUE(hostkit::ReadWholeFile(Path("c.wav"), &c, 1 << 24, &error));
  // Whole files are compared byte for byte, so neither the block pattern nor 64-bit processing may
  // alter a single sample or header byte. The pcm24 file stores its samples differently, so only
  // its format and note frames are checked.
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == c);
  hostkit::WavData wav;
  ASSERT_TRUE(hostkit::ReadWavFile(Path("d.wav"), &wav, &error)) << error;
  EXPECT_EQ(wav.bitsPerSample, 24);
  EXPECT_EQ(Hits(wav), (std::vector<size_t>{0, 12000, 48000}));
}

TEST_F(HostCommandLine, DemoRunsSixteenSecondsAndNamesTheParametersItSkips)
{
  Result r = RunHost("render " PROBE_PATH " " + Path("demo.wav") + " --demo");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // 16 s at 48000 Hz is 768000 frames.
  EXPECT_NE(r.output.find("duration: 16.000 s (768000 frames at 48000 Hz"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\"MIDI Tune\""), std::string::npos) << r.output;
  hostkit::WavData wav;
  std::string error;
  ASSERT_TRUE(hostkit::ReadWavFile(Path("demo.wav"), &wav, &error)) << error;
  const std::vector<size_t> hits = Hits(wav);
  // Fatal on failure, because front() and back() below need a vector that is not empty.
  ASSERT_GT(hits.size(), 70u);
  EXPECT_EQ(hits.front(), 0u);
  // Ghost notes and accents differ in velocity; the last hit is at 15.5 s.
  EXPECT_EQ(hits.back(), 15u * 48000 + 24000);
  double quietest = 1.0, loudest = 0.0;
  for (size_t frame : hits) {
    quietest = std::min(quietest, wav.samples[0][frame]);
    loudest = std::max(loudest, wav.samples[0][frame]);
  }
  EXPECT_LT(quietest, 0.25);
  EXPECT_EQ(loudest, 1.0);
}

TEST_F(HostCommandLine, CompareJudgesFloat64RendersByTheirLargestDifference)
{
  WriteNotes("notes.mid");
  const std::string render = "render " PROBE_PATH " --format float64 --midi " + Path("notes.mid") + " ";
  // Gains of 0.25 and 0.125 are exact in binary, so the two files differ by exactly 0.125. That
  // lets the cases below test a tolerance equal to the difference, which passes, and one of 0.12,
  // just under it, which fails.
  ASSERT_EQ(RunHost(render + Path("a.wav") + " --set Gain=0.25").exitCode, 0);
  ASSERT_EQ(RunHost(render + Path("b.wav") + " --set Gain=0.125").exitCode, 0);
  ASSERT_EQ(RunHost(render + Path("short.wav") + " --length 0.5").exitCode, 0);
  hostkit::WavData wav;
  std::string error;
  ASSERT_TRUE(hostkit::ReadWavFile(Path("a.wav"), &wav, &error)) << error;
  EXPECT_EQ(wav.bitsPerSample, 64);

  const std::string a = " " + Path("a.wav") + " ", b = " " + Path("b.wav") + " ";
  Result same = RunHost("compare" + a + a);
  EXPECT_EQ(same.exitCode, 0) << same.output;
  // 96000 frames are 2 s at 48000 Hz, one second past the last note, as no --tail or --length was
  // given.
  EXPECT_NE(same.output.find("frames: 96000\nchannels: 2\nlargest difference: 0 (identical)\n"), std::string::npos)
      << same.output;
  // The tolerance applies to sample values only: files of different length fail even with a
  // tolerance of 1.
  const struct
  {
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"compare" + a + b, 1, "largest difference: 0.125 at frame "},
      {"compare" + a + b + "--tolerance 0.125", 0, "within tolerance (tolerance 0.125)"},
      {"compare" + a + b + "--tolerance 0.12", 1, "different (tolerance 0.12)"},
      {"compare" + a + Path("short.wav") + " --tolerance 1", 1, "lengths differ: 96000 and 24000 frames"},
      {"compare" + a + Path("missing.wav"), 1, "cannot open"},
      {"compare" + a + Path("notes.mid"), 1, "not a RIFF/WAVE file"},
      {"compare" + a + b + "--tolerance -1", 2, "--tolerance"},
      {"compare" + a, 2, "two WAV files"},
  };
  for (const auto& c : cases) {
    Result r = RunHost(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

TEST_F(HostCommandLine, StateSavedToFilesLoadsBack)
{
  // Tries both ways of saving with both file extensions. Save and load are separate processes, so
  // the Gain of 0.125 can come back only through the file.
  for (const char* form : {"--params", "--chunk"})
    for (const char* file : {"state.fxp", "state.fxb"}) {
      Result saved = RunHost("save " PROBE_PATH " " + Path(file) + " " + form + " --set Gain=0.125");
      ASSERT_EQ(saved.exitCode, 0) << saved.output;
      Result loaded = RunHost("load " PROBE_PATH " " + Path(file));
      ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
      EXPECT_NE(loaded.output.find("0: Gain = 0.125000 (low)"), std::string::npos) << form << file << loaded.output;
      // Render must accept the same file as load. From the second round on it also has to replace
      // the s.wav already there.
      Result rendered = RunHost("render " PROBE_PATH " " + Path("s.wav") + " --demo --length 0.1 --load " + Path(file));
      ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    }
}

TEST_F(HostCommandLine, FailuresExitNonZeroAndWriteNothing)
{
  // The track header promises 0x40 = 64 bytes and none follow, which leads to the "past the end"
  // message.
  WriteLiteral("bad.mid", "MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0\x40");
  WriteLiteral("bad.fxp", "CcnK\0\0\0\x01");
  WriteNotes("notes.mid");
  const std::string out = " " + Path("out.wav") + " ";
  const struct
  {
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"render /no/such/plugin.so" + out + "--demo", 1, "plugin not found"},
      {"render " NO_ENTRY_PATH + out + "--demo", 1, "neither VSTPluginMain nor main"},
      {"render " PROBE_PATH + out + "--midi " + Path("bad.mid"), 1, "past the end"},
      {"render " PROBE_PATH + out + "--midi " + Path("missing.mid"), 1, "cannot open"},
      {"render " PROBE_PATH + out + "--demo --load " + Path("bad.fxp"), 1, "bad.fxp"},
      {"render " PROBE_PATH + out + "--demo --set Nothing=0.5", 1, "no parameter named"},
      {"render " PROBE_PATH + out + "--demo --precision 48", 2, "--precision"},
      {"render " PROBE_PATH + out + "--demo --blocks 0,0", 2, "--blocks"},
      // Whole numbers only, with nothing after them: a prefix that parses is not enough.
      {"render " PROBE_PATH + out + "--demo --sample-rate 48000x", 2, "--sample-rate"},
      {"render " PROBE_PATH + out + "--demo --block-size 1e3", 2, "--block-size"},
      {"render " PROBE_PATH + out + "--demo --blocks '64,128;256'", 2, "--blocks"},
      {"render " PROBE_PATH + out, 2, "exactly one of"},
      {"render " PROBE_PATH " " + Path("nodir/out.wav") + " --demo", 1, "cannot create"},
      {"save " PROBE_PATH " " + Path("x.fxp") + " --set Gain=2", 2, "normalized"},
      {"editor " PROBE_PATH " --screenshot " + Path("x.png"), 1, "announces no editor"},
      {"frobnicate " PROBE_PATH, 2, "unknown command"},
  };
  for (const auto& c : cases) {
    Result r = RunHost(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    // Checked after each case rather than once at the end, so a leftover output file or a newly
    // created nodir is reported with the arguments that caused it.
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.fxp", "bad.mid", "notes.mid"})) << c.arguments;
  }
}

}  // namespace

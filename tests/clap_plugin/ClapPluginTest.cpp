// Tamblor.clap driven as a CLAP host drives it, through its exported
// clap_entry, beside the VST build of the same tree (the same instrument on
// the other adapter) where the two must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "instrument/TamblorSetup.h"
#include "tests/clap_plugin/ClapTestHost.h"
#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/PresetFile.h"
#include "tools/hostkit/PresetTransfer.h"
#include "tools/validate/AllocationCounter.h"

namespace {
const char* const kClapFile = TAMBLOR_CLAP_FILE;
const char* const kVstFile = TAMBLOR_VST_FILE;
const char* const kPresetDir = TAMBLOR_PRESET_DIR;

constexpr double kRate = 48000.0;
// RenderVst plays in blocks of this size and LoadVst announces it by default, so a CLAP render
// compared with RenderVst has to use kBlock too, or event frames would fall at different places in
// the two results.
constexpr uint32_t kBlock = 256;

// The parameter names (kLevel, kTune, ...) come from the instrument's list.
class ClapPlugin : public ::testing::Test, protected TamblorParameters
{
protected:
  // The instance is left inactive, so each test can set parameters by flush or pick its own block
  // size in Activate. A fatal failure here makes gtest skip the test body, which is why the bodies
  // use params and state without checking them again.
  void SetUp() override
  {
    std::string error;
    ASSERT_TRUE(library.Load(kClapFile, &error)) << error;
    ASSERT_TRUE(host.Create(library, &error)) << error;
    params = host.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    state = host.Extension<clap_plugin_state>(CLAP_EXT_STATE);
    ASSERT_NE(params, nullptr);
    ASSERT_NE(state, nullptr);
  }
  void TearDown() override { host.Destroy(); }

  // A fresh instance, active, for a render that must not hear an earlier one's tail.
  void Fresh(uint32_t maxFrames)
  {
    // Destroying the instance invalidates params and state, which point into it, so both are
    // fetched again below before anything uses them. Parameter settings do not carry over either:
    // the new instance starts from its own initial values. A failed assertion returns from Fresh
    // but does not by itself stop the calling test.
    host.Destroy();
    std::string error;
    ASSERT_TRUE(host.Create(library, &error)) << error;
    params = host.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    state = host.Extension<clap_plugin_state>(CLAP_EXT_STATE);
    ASSERT_TRUE(host.Activate(kRate, maxFrames));
  }

  std::unique_ptr<hostkit::Plugin> LoadVst(int blockSize = kBlock)
  {
    std::string error;
    std::unique_ptr<hostkit::Plugin> vst = hostkit::Plugin::Load(kVstFile, &error);
    // gtest's ASSERT macros need a function returning void, so this records the failure and a null
    // pointer goes back to the caller. The tests therefore assert on the result before they use
    // it.
    EXPECT_TRUE(vst) << error;
    if (vst) {
      vst->Open();
      vst->SetSampleRate(kRate);
      vst->SetBlockSize(blockSize);
    }
    return vst;
  }

  double Value(clap_id id)
  {
    double v = -1.0;
    EXPECT_TRUE(params->get_value(host.Plugin(), id, &v));
    return v;
  }
  std::string Text(clap_id id, double value)
  {
    char text[64] = {};
    EXPECT_TRUE(params->value_to_text(host.Plugin(), id, value, text, sizeof text));
    return text;
  }
  // Relies on the parameter ids being 0 to kParameterCount - 1 in the VST build's index order.
  // That lets the two overloads be compared entry by entry, and a missing parameter shows as a
  // difference in length.
  std::vector<std::string> AllTexts()
  {
    std::vector<std::string> texts;
    for (clap_id id = 0; id < clap_id(kParameterCount); ++id)
      texts.push_back(Text(id, Value(id)));
    return texts;
  }
  static std::vector<std::string> AllTexts(hostkit::Plugin& vst)
  {
    std::vector<std::string> texts;
    for (int i = 0; i < vst.ParameterCount(); ++i)
      texts.push_back(vst.ParameterDisplay(i));
    return texts;
  }
  // Parameter events outside processing, as a host applies them while stopped.
  void Flush(const EventList& in, OutputList* out = nullptr)
  {
    // flush still gets a real output list when the caller passes none, so a change the plugin
    // reports back has somewhere to go.
    OutputList ignored;
    params->flush(host.Plugin(), in.List(), out ? out->List() : ignored.List());
  }

  // piece is the largest number of bytes the sink accepts in one write. With piece 5, a 12-byte
  // write is answered with 5, and the plugin has to offer the remaining 7 again, which take two
  // more calls (5 and 2). A plugin that ignores the returned count loses bytes.
  std::string Save(uint64_t piece = 1 << 20)
  {
    struct Sink
    {
      std::string bytes;
      uint64_t piece;
      // The stream is a C struct holding a plain function pointer, so the callback is static and
      // finds its object through ctx.
      static int64_t CLAP_ABI Write(const clap_ostream* s, const void* data, uint64_t size)
      {
        Sink* self = static_cast<Sink*>(s->ctx);
        const uint64_t n = size < self->piece ? size : self->piece;  // short writes
        self->bytes.append(static_cast<const char*>(data), static_cast<size_t>(n));
        return static_cast<int64_t>(n);
      }
    } sink{std::string(), piece};
    clap_ostream stream = {&sink, &Sink::Write};
    EXPECT_TRUE(state->save(host.Plugin(), &stream));
    return sink.bytes;
  }
  // Hands back the plugin's own verdict instead of expecting success, because the failure tests
  // need the false. piece limits each read, and failAtEnd makes the stream break once all bytes
  // have been delivered.
  bool Load(const std::string& bytes, uint64_t piece = 1 << 20, bool failAtEnd = false)
  {
    struct Source
    {
      const std::string& bytes;
      size_t at;
      uint64_t piece;
      bool failAtEnd;
      static int64_t CLAP_ABI Read(const clap_istream* s, void* data, uint64_t size)
      {
        Source* self = static_cast<Source*>(s->ctx);
        // In a CLAP stream 0 means the end and -1 an error. Because the error comes after the last
        // byte, a plugin notices it by reading on until the stream ends, not by having collected
        // enough bytes.
        if (self->at == self->bytes.size())
          return self->failAtEnd ? -1 : 0;
        // The count is the smallest of what is left, what was asked for and piece. With 20 bytes
        // left, piece 7 and large requests, the reads return 7, 7 and 6, then 0 or the error.
        uint64_t n = self->bytes.size() - self->at;
        n = n < size ? n : size;
        n = n < self->piece ? n : self->piece;  // short reads
        std::memcpy(data, self->bytes.data() + self->at, static_cast<size_t>(n));
        self->at += static_cast<size_t>(n);
        return static_cast<int64_t>(n);
      }
    } source{bytes, 0, piece, failAtEnd};
    clap_istream stream = {&source, &Source::Read};
    return state->load(host.Plugin(), &stream);
  }

  // Members are destroyed in reverse order, so host goes before the library whose code its plugin
  // runs. Keep library declared first.
  ClapLibrary library;
  ClapTestHost host;
  // Both tables belong to the current plugin instance and are valid until host.Destroy. SetUp and
  // Fresh fill them in.
  const clap_plugin_params* params = nullptr;
  const clap_plugin_state* state = nullptr;
};

// One VST render: MIDI events (block, frame, bytes) into the left channel.
struct VstMidi
{
  // block counts from 0 within the render and frame from 0 within that block. {20, 17, ...} with
  // 256-frame blocks therefore sounds at frame 20 * 256 + 17 = 5137.
  int block;
  int32_t frame;
  uint8_t status, data1, data2;
};

// Renders blocks * kBlock frames and returns the left channel. The right channel is appended to
// rightOut if one is given, without clearing it first. The whole midi list is scanned for every
// block, so its entries may be in any block order, but those of one block are sent in the order
// listed. The plugin must already be set to kBlock frames.
std::vector<float> RenderVst(hostkit::Plugin& vst, int blocks, const std::vector<VstMidi>& midi,
                             std::vector<float>* rightOut)
{
  vst.Resume();
  std::vector<float> left(kBlock), right(kBlock), all;
  float* outputs[2] = {left.data(), right.data()};
  for (int b = 0; b < blocks; ++b) {
    std::vector<VstMidiEvent> events;
    for (const VstMidi& m : midi) {
      if (m.block != b)
        continue;
      VstMidiEvent e;
      std::memset(&e, 0, sizeof e);
      e.type = kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = m.frame;
      // Status bytes such as 0x90 are above 127, and the cast keeps their bit pattern in the
      // struct's char fields.
      e.midiData[0] = static_cast<char>(m.status);
      e.midiData[1] = static_cast<char>(m.data1);
      e.midiData[2] = static_cast<char>(m.data2);
      events.push_back(e);
    }
    if (!events.empty()) {
      std::vector<uint8_t> storage(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
      VstEvents* list = reinterpret_cast<VstEvents*>(storage.data());
      list->numEvents = static_cast<int32_t>(events.size());
      for (size_t i = 0; i < events.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
      vst.Dispatch(effProcessEvents, 0, 0, list);
    }
    vst.Effect()->processReplacing(vst.Effect(), nullptr, outputs, kBlock);
    // left and right are overwritten by the next block, so the samples are copied out now.
    all.insert(all.end(), left.begin(), left.end());
    if (rightOut)
      rightOut->insert(rightOut->end(), right.begin(), right.end());
  }
  vst.Suspend();
  return all;
}

// Frames where two renders differ, and whether anything sounded at all.
int Differences(const std::vector<float>& a, const std::vector<float>& b)
{
  // A length mismatch gives -1, which fails both kinds of check made on the result: equal to 0 and
  // greater than 0.
  if (a.size() != b.size())
    return -1;
  int differing = 0;
  // The comparison is exact, with no tolerance, because the two sides are expected to compute the
  // same samples. A NaN counts as a difference even against another NaN.
  for (size_t i = 0; i < a.size(); ++i)
    differing += a[i] != b[i] ? 1 : 0;
  return differing;
}

// Gives 0 for an empty render. The tests require a peak above 0.01 next to an equality check,
// since two silent renders would also be equal.
float Peak(const std::vector<float>& samples)
{
  float peak = 0.0f;
  for (float s : samples)
    peak = std::fabs(s) > peak ? std::fabs(s) : peak;
  return peak;
}
}  // namespace

// ---- scan ---------------------------------------------------------------------------

TEST(ClapEntry, ScanFindsOnePluginWithTheProductsIdentity)
{
  ClapLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(kClapFile, &error)) << error;
  const clap_plugin_entry* entry = library.Entry();
  EXPECT_EQ(entry->clap_version.major, 1u);
  // init is counted: a second one answers true and needs its own deinit.
  EXPECT_TRUE(entry->init(kClapFile));
  entry->deinit();

  EXPECT_EQ(entry->get_factory("clap.no-such-factory"), nullptr);
  EXPECT_NE(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr);
  EXPECT_EQ(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID),
            entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));

  const clap_plugin_factory* factory = library.Factory();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->get_plugin_count(factory), 1u);
  // With one plugin, index 1 is the first one out of range and must give null.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.velmoran.dromka");
  EXPECT_STREQ(d->name, "Velmoran Dromka");
  EXPECT_STREQ(d->vendor, "Velmoran Instruments");
  std::vector<std::string> features;
  // The feature list has no count. It ends at a null pointer.
  for (const char* const* f = d->features; *f; ++f)
    features.push_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"instrument", "drum", "synthesizer", "stereo"}));

  // The version is the one the VST build reports (1.1.1 as 10101).
  std::unique_ptr<hostkit::Plugin> vst = hostkit::Plugin::Load(kVstFile, &error);
  ASSERT_TRUE(vst) << error;
  // Two decimal digits each for minor and patch: 20304 gives 20304 / 10000 = 2, 20304 / 100 % 100
  // = 203 % 100 = 3 and 20304 % 100 = 4, so "2.3.4".
  const int32_t packed = vst->VendorVersion();
  EXPECT_EQ(std::string(d->version), std::to_string(packed / 10000) + "." + std::to_string(packed / 100 % 100) + "." +
                                         std::to_string(packed % 100));

  ClapTestHost host;
  // The plugin id passed below is the right one, so the null has to come from the host's version.
  // Apart from the version the struct is zero, which means the factory must refuse before calling
  // any host function.
  clap_host wrongVersion = {};
  wrongVersion.clap_version = {0, 9, 0};
  EXPECT_EQ(factory->create_plugin(factory, &wrongVersion, d->id), nullptr);
  // The opposite case: an acceptable version with an unknown id, so here the id is what gets
  // refused.
  clap_host anyHost = {};
  anyHost.clap_version = CLAP_VERSION_INIT;
  EXPECT_EQ(factory->create_plugin(factory, &anyHost, "com.velmoran.other"), nullptr);
}

// ---- ports and parameters ------------------------------------------------------------

TEST_F(ClapPlugin, DeclaresOneStereoOutputAndANoteInputThatTakesMidi)
{
  const auto* audio = host.Extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  const auto* notes = host.Extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
  ASSERT_TRUE(audio && notes);
  EXPECT_EQ(host.Plugin()->get_extension(host.Plugin(), "clap.no-such-extension"), nullptr);
  // The bool picks the direction: true asks for inputs, false for outputs. Note ports below use
  // the same convention.
  EXPECT_EQ(audio->count(host.Plugin(), true), 0u);
  ASSERT_EQ(audio->count(host.Plugin(), false), 1u);
  clap_audio_port_info port;
  ASSERT_TRUE(audio->get(host.Plugin(), 0, false, &port));
  EXPECT_EQ(port.channel_count, 2u);
  EXPECT_TRUE(port.flags & CLAP_AUDIO_PORT_IS_MAIN);
  EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
  // An in-place pair names an input port that may share this output's buffer. There is no audio
  // input, so the id has to be the invalid one.
  EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);
  EXPECT_EQ(notes->count(host.Plugin(), false), 0u);
  ASSERT_EQ(notes->count(host.Plugin(), true), 1u);
  clap_note_port_info note;
  ASSERT_TRUE(notes->get(host.Plugin(), 0, true, &note));
  // Compared for equality, not as a bit test, so supporting a further dialect also means changing
  // this line.
  EXPECT_EQ(note.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(note.preferred_dialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_CLAP));
}

// Each parameter is checked against three sources: the rows below for id, range, default and
// flags, the instrument's list for the name, and the VST build for the same name at the same
// index.
TEST_F(ClapPlugin, ParametersHaveTheVstBuildsNamesRangesAndSteps)
{
  struct Row
  {
    clap_id id;
    double min, max, defaultValue;
    bool stepped;
  };
  // The rows must stand in the order get_info reports, because index i is used for both. Ranges
  // are in the units a CLAP host sees, so Tune runs from -12 to 12 here, while VST parameters run
  // from 0 to 1.
  const Row rows[] = {
      {kLevel, 0, 1, 0.5, false},  {kTone, 0, 1, 0.5, false},    {kTune, -12, 12, 0, true},
      {kFine, -100, 100, 0, true}, {kDecay, 0, 1, 0.5, false},   {kAccent, 0, 1, 0.5, false},
      {kMidiTune, 0, 1, 0, true},  {kMidiAccent, 0, 1, 0, true}, {kLongDecay, 0, 1, 0, true},
      {kMidiLearn, 0, 1, 0, true}, {kMidiClear, 0, 1, 0, true},
  };
  static_assert(sizeof rows / sizeof rows[0] == kParameterCount, "an expected range for every parameter");
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  ASSERT_EQ(params->count(host.Plugin()), uint32_t(kParameterCount));
  for (uint32_t i = 0; i < kParameterCount; ++i) {
    clap_param_info info;
    ASSERT_TRUE(params->get_info(host.Plugin(), i, &info));
    EXPECT_EQ(info.id, rows[i].id);
    EXPECT_STREQ(info.name, kTamblorParameterList[i].name);
    EXPECT_EQ(std::string(info.name), vst->ParameterName(static_cast<int>(i)));
    EXPECT_EQ(info.min_value, rows[i].min) << info.name;
    EXPECT_EQ(info.max_value, rows[i].max) << info.name;
    EXPECT_EQ(info.default_value, rows[i].defaultValue) << info.name;
    EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, rows[i].stepped) << info.name;
    EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE) << info.name;
  }
  clap_param_info info;
  EXPECT_FALSE(params->get_info(host.Plugin(), kParameterCount, &info));
}

// ParameterFromText sets the VST parameter, whereas text_to_value just converts and leaves the
// CLAP instance as it was. So the VST side is read through its current display, and the CLAP side
// by formatting the converted value.
TEST_F(ClapPlugin, TypedTextAndDisplayTextFollowTheVstBuildsRules)
{
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  struct Row
  {
    clap_id id;
    const char* typed;
  };
  // Beyond ordinary input, the rows hold numbers outside the range (2 and -1) and text that is no
  // number at all. Both builds must accept these, and the VST build's display decides what they
  // turn into.
  const Row rows[] = {{kLevel, "0.25"}, {kTone, "0.123456"}, {kTune, "-7"},     {kFine, "33"},      {kDecay, "2"},
                      {kAccent, "-1"},  {kTone, "garbage"},  {kMidiTune, "on"}, {kLongDecay, "off"}};
  for (const Row& row : rows) {
    ASSERT_TRUE(vst->ParameterFromText(static_cast<int>(row.id), row.typed)) << row.typed;
    double value = -99.0;
    ASSERT_TRUE(params->text_to_value(host.Plugin(), row.id, row.typed, &value)) << row.typed;
    EXPECT_EQ(Text(row.id, value), vst->ParameterDisplay(static_cast<int>(row.id))) << row.typed;
    // What the display shows reads back as the same value.
    double again = -99.0;
    ASSERT_TRUE(params->text_to_value(host.Plugin(), row.id, Text(row.id, value).c_str(), &again));
    // Compared as text because a display may round. If 0.123456 is shown with fewer digits, the
    // first trip loses the rest, and from then on the text must stay the same.
    EXPECT_EQ(Text(row.id, again), Text(row.id, value)) << row.typed;
  }
  double value = 0.0;
  // A switch knows only its two texts, as in the VST build.
  EXPECT_FALSE(vst->ParameterFromText(kMidiTune, "maybe"));
  EXPECT_FALSE(params->text_to_value(host.Plugin(), kMidiTune, "maybe", &value));
  // The text fits the host's buffer, whatever its size.
  char tiny[3] = {'x', 'x', 'x'};
  // Three bytes leave room for two characters and the terminator. The buffer starts full of x, so
  // the terminator the next check relies on must have been written by the call.
  EXPECT_TRUE(params->value_to_text(host.Plugin(), kLevel, 0.5, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "0.");
}

// ---- sound --------------------------------------------------------------------------

TEST_F(ClapPlugin, NotesSoundAsTheVstBuildPlaysTheSameMidi)
{
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  // Velocity matters with MIDI Accent on (and Accent low enough not to
  // saturate the hit); MIDI Tune makes the key matter.
  vst->SetParameter(kAccent, 0.0f);
  vst->SetParameter(kMidiAccent, 1.0f);
  vst->SetParameter(kMidiTune, 1.0f);
  EventList settings;
  settings.Param(0, kAccent, 0.0);
  settings.Param(0, kMidiAccent, 1.0);
  settings.Param(0, kMidiTune, 1.0);
  Flush(settings);
  ASSERT_TRUE(host.Activate(kRate, kBlock));

  const int blocks = 60;
  // The index into this list is the block, and the time inside an event is a frame of that block.
  std::vector<EventList> clap(blocks);
  // CLAP velocity runs from 0 to 1, so 100.0 / 127.0 stands for MIDI velocity 100, the value sent
  // to the VST build below. In the same way 1.0 stands for 127. The third note, on frame 255,
  // tests the last frame of a block.
  clap[1].NoteOn(100, 36, 100.0 / 127.0);  // a CLAP note
  clap[20].Midi(17, 0x91, 45, 64);         // a raw MIDI note, channel 2
  clap[40].NoteOn(255, 40, 1.0);
  std::vector<float> clapRight;
  const std::vector<float> clapLeft = host.RenderLeft(blocks, kBlock, clap, &clapRight);

  std::vector<float> vstRight;
  const std::vector<float> vstLeft =
      RenderVst(*vst, blocks, {{1, 100, 0x90, 36, 100}, {20, 17, 0x91, 45, 64}, {40, 255, 0x90, 40, 127}}, &vstRight);
  EXPECT_GT(Peak(clapLeft), 0.01f);
  EXPECT_EQ(Differences(clapLeft, vstLeft), 0);
  EXPECT_EQ(Differences(clapRight, vstRight), 0);
}

TEST_F(ClapPlugin, NoteOffAndChokeNeverCutAHit)
{
  ASSERT_TRUE(host.Activate(kRate, kBlock));
  // Thirty blocks of 256 frames are 7680 frames, or 0.16 s at 48 kHz. The events that try to end
  // the note all fall within the first five blocks, so any cut they caused would lie inside the
  // compared stretch.
  std::vector<EventList> alone(30);
  alone[0].NoteOn(10, 45, 0.8);
  const std::vector<float> reference = host.RenderLeft(30, kBlock, alone);
  Fresh(kBlock);
  std::vector<EventList> ended(30);
  ended[0].NoteOn(10, 45, 0.8);
  ended[0].NoteOff(200, 45);
  ended[2].Choke(3, 45);
  ended[3].Midi(0, 0x80, 45, 0);
  ended[4].Midi(0, 0x90, 45, 0);  // a MIDI note-on of velocity 0 is a note-off
  EXPECT_GT(Peak(reference), 0.01f);
  EXPECT_EQ(Differences(host.RenderLeft(30, kBlock, ended), reference), 0);
}

TEST_F(ClapPlugin, ResetSilencesARingingHitAndTheNextNotePlays)
{
  ASSERT_TRUE(host.Activate(kRate, kBlock));
  // A retrigger: the reset comes while a hit and the previous one's tail ring.
  std::vector<EventList> hit(4);
  hit[0].NoteOn(0, 45, 1.0);
  hit[2].NoteOn(0, 45, 1.0);
  // The hits start at frames 0 and 512 of 1024, so the second has sounded for just 512 frames when
  // the render stops and the reset arrives.
  ASSERT_GT(Peak(host.RenderLeft(4, kBlock, hit)), 0.01f);
  host.Plugin()->reset(host.Plugin());
  // Exactly 0 is required, not merely quiet: a leftover tail or a fade after the reset would fail.
  EXPECT_EQ(Peak(host.RenderLeft(2, kBlock, {})), 0.0f);
  // And a note after the reset sounds as from a fresh instance.
  const std::vector<float> afterReset = host.RenderLeft(10, kBlock, hit);
  Fresh(kBlock);
  EXPECT_EQ(Differences(afterReset, host.RenderLeft(10, kBlock, hit)), 0);
}

TEST_F(ClapPlugin, ParameterChangeTakesEffectAtItsOwnFrame)
{
  // One block: a hit at 0, Tune up an octave at 200, a hit at 300.
  ASSERT_TRUE(host.Activate(kRate, 512));
  std::vector<EventList> inBlock(20);
  inBlock[0].NoteOn(0, 45, 0.8);
  inBlock[0].Param(200, kTune, 12.0);
  inBlock[0].NoteOn(300, 45, 0.8);
  const std::vector<float> split = host.RenderLeft(20, 512, inBlock);

  // The same as two blocks cut at frame 200, the change between them.
  Fresh(512);
  // The two pieces add up to the same block: 200 + 312 = 512. The hit at frame 300 becomes frame
  // 300 - 200 = 100 of the second piece. Tune's default is 0, so setting it to 0 first should
  // leave the sound as it is.
  EventList first, second, none;
  first.Param(0, kTune, 0.0);
  first.NoteOn(0, 45, 0.8);
  second.Param(0, kTune, 12.0);
  second.NoteOn(100, 45, 0.8);
  std::vector<float> l, r, cut;
  host.Process(200, first, nullptr, &l, &r);
  cut.insert(cut.end(), l.begin(), l.end());
  host.Process(312, second, nullptr, &l, &r);
  cut.insert(cut.end(), l.begin(), l.end());
  // Blocks 1 to 19 follow without events, which brings cut to 20 * 512 = 10240 frames, the length
  // of split. A shorter cut would make Differences return -1.
  for (int b = 1; b < 20; ++b) {
    host.Process(512, none, nullptr, &l, &r);
    cut.insert(cut.end(), l.begin(), l.end());
  }
  EXPECT_EQ(Differences(split, cut), 0);

  // And not as if the change had come at the block's start.
  Fresh(512);
  std::vector<EventList> early(20);
  early[0].Param(0, kTune, 0.0);
  early[0].Param(0, kTune, 12.0);
  early[0].NoteOn(0, 45, 0.8);
  early[0].NoteOn(300, 45, 0.8);
  // This guards the equality above. If Tune made no audible difference, split and cut would match
  // wherever the change landed. Here both hits play at Tune 12, so the first one must differ from
  // split.
  EXPECT_GT(Differences(host.RenderLeft(20, 512, early), split), 0);
}

TEST_F(ClapPlugin, ABlockLongerThanItsBuffersPlaysEveryEventAtItsFrame)
{
  // A host that announces very long blocks: one of 20000 frames, a change
  // and a note deep inside it.
  ASSERT_TRUE(host.Activate(kRate, 1 << 20));
  EventList longBlock;
  longBlock.Param(9000, kTune, 7.0);
  longBlock.NoteOn(15000, 45, 0.9);
  std::vector<float> l, r;
  ASSERT_EQ(host.Process(20000, longBlock, nullptr, &l, &r), CLAP_PROCESS_CONTINUE);

  Fresh(500);
  // The same 20000 frames as 40 blocks of 500. Frame 9000 is the start of block 18 (18 * 500) and
  // frame 15000 the start of block 30 (30 * 500), so here both events sit at frame 0 and need no
  // splitting inside a block.
  std::vector<EventList> pieces(40);
  pieces[18].Param(0, kTune, 7.0);
  pieces[30].NoteOn(0, 45, 0.9);
  const std::vector<float> reference = host.RenderLeft(40, 500, pieces);
  EXPECT_GT(Peak(reference), 0.01f);
  EXPECT_EQ(Differences(l, reference), 0);
}

TEST_F(ClapPlugin, LearnedControllerReachesTheHostUnrecordedAtItsFrame)
{
  ASSERT_TRUE(host.Activate(kRate, kBlock));
  EventList learn, play;
  // The order of these events is the learning procedure itself: switch learning on, move a
  // parameter, move a controller, switch learning off. The times increase so the plugin meets them
  // in that order.
  learn.Param(0, kMidiLearn, 1.0);
  learn.Param(1, kLevel, 0.3);   // the parameter to learn
  learn.Midi(50, 0xB0, 21, 64);  // the controller that moves it
  learn.Param(60, kMidiLearn, 0.0);
  OutputList out;
  std::vector<float> l, r;
  host.Process(kBlock, learn, &out, &l, &r);
  // One event, although the host sent three parameter changes of its own: those must not be echoed
  // back. What comes out is the change made by the controller.
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.events[0].param, static_cast<clap_id>(kLevel));
  EXPECT_EQ(out.events[0].time, 50u);
  EXPECT_EQ(out.events[0].flags & CLAP_EVENT_DONT_RECORD, static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD));
  // A controller value of 0 to 127 maps to 0 to 1, so 64 gives about 0.504. This replaces the 0.3
  // the host had set at frame 1.
  EXPECT_DOUBLE_EQ(out.events[0].value, 64.0 / 127.0);

  // The list keeps growing across calls, so it is emptied before the next block is counted.
  // Learning is off by now, and the link made in the previous block has to persist.
  out.events.clear();
  play.Midi(10, 0xB0, 21, 127);
  host.Process(kBlock, play, &out, &l, &r);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].time, 10u);
  EXPECT_EQ(out.events[0].value, 1.0);
  // The plugin's own value must have moved too, not just the event sent to the host.
  EXPECT_EQ(Value(kLevel), 1.0);
}

// Allocations are counted in the plugin's module while process and flush run. Whatever the test
// itself needs is built before counting begins.
TEST_F(ClapPlugin, ProcessAndFlushNeverAllocate)
{
  std::string why;
  // The address of process identifies which module to watch, so it has to be a function inside the
  // plugin.
  ASSERT_TRUE(validate::WatchModuleAllocations(reinterpret_cast<const void*>(host.Plugin()->process), &why)) << why;
  ASSERT_TRUE(host.Activate(kRate, kBlock));
  // Every kind of event the walk takes, the learned controller's output too,
  // and more events than one block holds.
  EventList busy, storm, none;
  busy.Param(0, kMidiLearn, 1.0);
  busy.Param(3, kDecay, 0.7);
  busy.NoteOn(5, 40, 0.5);
  busy.Midi(9, 0xB0, 22, 99);
  busy.Param(12, kMidiLearn, 0.0);
  busy.Midi(20, 0xB0, 22, 10);
  busy.NoteOff(30, 40);
  busy.Midi(40, 0x90, 50, 100);
  busy.Param(200, kTune, 3.0);
  // 3000 = 11 * 256 + 184, so frames 0 to 183 get 12 notes and the others 11, with keys from 36 to
  // 47.
  for (int i = 0; i < 3000; ++i)
    storm.NoteOn(static_cast<uint32_t>(i % kBlock), 36 + i % 12, 0.7);
  std::vector<float> l(kBlock), r(kBlock);
  OutputList out;
  // Reserved up front and not cleared between rounds, so the list can take 4096 events without
  // growing while the counter runs.
  out.events.reserve(4096);
  float* channels[2] = {l.data(), r.data()};
  clap_audio_buffer output = {channels, nullptr, 2, 0, 0};
  validate::ResetTally();
  // busy comes a second time after the storm and the empty list, so the plugin meets the learning
  // events again with a controller already linked.
  for (const EventList* events : {&busy, &storm, &none, &busy}) {
    // A steady time of -1 tells the plugin that none is available. There is no transport and no
    // audio input, and one stereo output.
    clap_process process = {-1, kBlock, nullptr, nullptr, &output, 0, 1, events->List(), out.List()};
    validate::BeginCounting();
    host.Plugin()->process(host.Plugin(), &process);
    params->flush(host.Plugin(), events->List(), out.List());
    validate::EndCounting();
  }
  const validate::AllocationTally tally = validate::CurrentTally();
  // Releasing memory counts as well, so a free on this path fails the test even without an
  // allocation.
  EXPECT_EQ(tally.allocations + tally.frees, 0) << validate::WatchedAllocatorsDescription();
  // Shows that the learned controller did send output. Without this, a count of zero could mean
  // that the path had not run.
  EXPECT_FALSE(out.events.empty());
}

// ---- state --------------------------------------------------------------------------

TEST_F(ClapPlugin, StateIsTheVstBankChunkInBothDirections)
{
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  vst->SetParameter(kLevel, 0.8f);
  vst->SetParameter(kTune, 0.75f);
  vst->SetParameter(kLongDecay, 1.0f);
  // false asks for the whole bank rather than one program, and the bank chunk is what the CLAP
  // state has to equal byte for byte.
  std::string vstBank, error;
  ASSERT_TRUE(vst->GetChunk(false, &vstBank, &error)) << error;

  // VST -> CLAP, read in short pieces.
  ASSERT_TRUE(Load(vstBank, 7));
  EXPECT_EQ(AllTexts(), AllTexts(*vst));
  EXPECT_EQ(Save(5), vstBank);  // the same bytes back, written in short pieces

  // CLAP -> VST.
  EventList change;
  change.Param(0, kFine, -33.0);
  change.Param(0, kDecay, 0.1);
  change.Param(0, kMidiTune, 1.0);
  Flush(change);
  // These bytes go to the VST build unchanged, and reading its chunk back below must give the same
  // bytes. Equal texts alone would miss a difference in layout or in digits the display leaves
  // out.
  const std::string clapState = Save();
  ASSERT_TRUE(vst->SetChunk(false, clapState));
  EXPECT_EQ(AllTexts(*vst), AllTexts());
  std::string again;
  ASSERT_TRUE(vst->GetChunk(false, &again, &error));
  EXPECT_EQ(again, clapState);
}

TEST_F(ClapPlugin, FailedLoadChangesNothing)
{
  EventList change;
  change.Param(0, kTune, 5.0);
  change.Param(0, kLevel, 0.9);
  Flush(change);
  const std::string good = Save();
  const std::vector<std::string> before = AllTexts();

  EventList other;
  other.Param(0, kTune, -3.0);
  Flush(other);
  // Tune is 5 in good and -3 in changed. The cut and broken streams below carry bytes of changed
  // while good is loaded, so a load that applied even part of them before failing would show in
  // the final comparison.
  const std::string changed = Save();

  ASSERT_TRUE(Load(good));
  EXPECT_EQ(AllTexts(), before);
  EXPECT_FALSE(Load(changed.substr(0, changed.size() - 3)));  // cut short
  // The length is given because the text contains zero bytes, at the first of which a plain C
  // string would end: 4 + 4 + 7 = 15 bytes.
  EXPECT_FALSE(Load(std::string("tffp\x00\x00\x01\x00garbage", 15)));
  // All the bytes arrive intact and only then does the stream report an error. Even complete data
  // has to be refused in that case.
  EXPECT_FALSE(Load(changed, 1 << 20, true));  // the stream fails
  EXPECT_FALSE(Load(std::string()));
  // Bytes without the chunk's header are no state, even when long enough to read as values.
  std::string noise(121, '\0');
  // A fixed formula instead of random bytes keeps the test repeatable: the first bytes are 13,
  // 110, 207 and 304 & 0xFF = 48.
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 97 + 13) & 0xFF);
  EXPECT_FALSE(Load(noise));
  EXPECT_EQ(AllTexts(), before);
}

TEST_F(ClapPlugin, AStateWithAFractionalStepLoadsAsAWholeNumber)
{
  // The VST build keeps a typed 3.7 semitones; a CLAP host reads Tune as stepped.
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  ASSERT_TRUE(vst->ParameterFromText(kTune, "3.7"));
  std::string bank, error;
  ASSERT_TRUE(vst->GetChunk(false, &bank, &error)) << error;
  ASSERT_TRUE(Load(bank));
  // 3.7 goes to the nearest whole number, 4, and is not cut down to 3. The value is read directly,
  // since a display text could hide a fraction.
  EXPECT_EQ(Value(kTune), 4.0);
}

// ---- presets --------------------------------------------------------------------------

namespace {
// File names without their extension. The first three characters are a number and a space, so
// substr(3) turns "04 Deep Sub" into the preset name "Deep Sub". The order must match the one in
// which the plugin lists its presets, as they are compared by index.
const char* const kKickFiles[] = {"01 Classic Boom", "02 Club Tight",  "03 Club Punch", "04 Deep Sub",
                                  "05 Bright Click", "06 Lo-Fi Thump", "07 MIDI Bass",  "08 Velocity Kick",
                                  "09 F Kick",       "10 G Kick",      "11 A Kick",     "12 C Kick",
                                  "13 E Sub",        "14 Short Blip",  "15 Low Rumble", "16 Hard Techno"};

// Collects what a provider reports. One object serves both the indexer and the metadata receiver,
// so the callbacks below reach it through either data pointer. names and keys run in parallel, one
// entry per preset.
struct Indexed
{
  std::vector<std::string> filetypes;
  std::vector<clap_preset_discovery_location> locations;
  std::vector<std::string> names, keys, pluginIds;
  std::vector<uint32_t> flags;
};

Indexed& IndexerOf(const void* p)
{
  return *static_cast<Indexed*>(const_cast<void*>(p));
}

bool CLAP_ABI DeclareFiletype(const clap_preset_discovery_indexer* i, const clap_preset_discovery_filetype* f)
{
  IndexerOf(i->indexer_data).filetypes.push_back(f->file_extension);
  return true;
}
bool CLAP_ABI DeclareLocation(const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l)
{
  // Copies the struct but not the strings it points to, which remain the provider's.
  IndexerOf(i->indexer_data).locations.push_back(*l);
  return true;
}
bool CLAP_ABI DeclareSoundpack(const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*)
{
  return true;
}
const void* CLAP_ABI IndexerExtension(const clap_preset_discovery_indexer*, const char*)
{
  return nullptr;
}

void CLAP_ABI OnError(const clap_preset_discovery_metadata_receiver*, int32_t, const char*) {}
bool CLAP_ABI BeginPreset(const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key)
{
  // A null name or key is stored as an empty string, because a std::string cannot be built from
  // null. As a result the lists do not tell a missing key from an empty one.
  IndexerOf(r->receiver_data).names.push_back(name ? name : "");
  IndexerOf(r->receiver_data).keys.push_back(key ? key : "");
  return true;
}
void CLAP_ABI AddPluginId(const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id)
{
  IndexerOf(r->receiver_data).pluginIds.push_back(std::string(id->abi) + ":" + id->id);
}
// Stands in for the four receiver callbacks that take a single text. The text is ignored, but the
// provider may call any of them, so the pointers must not be null.
void CLAP_ABI SetText(const clap_preset_discovery_metadata_receiver*, const char*) {}
void CLAP_ABI SetFlags(const clap_preset_discovery_metadata_receiver* r, uint32_t flags)
{
  IndexerOf(r->receiver_data).flags.push_back(flags);
}
void CLAP_ABI SetTimes(const clap_preset_discovery_metadata_receiver*, uint64_t, uint64_t) {}
void CLAP_ABI AddExtra(const clap_preset_discovery_metadata_receiver*, const char*, const char*) {}
}  // namespace

TEST(ClapPresetDiscovery, ListsTheSixteenFactoryKicksByName)
{
  ClapLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(kClapFile, &error)) << error;
  const auto* factory =
      static_cast<const clap_preset_discovery_factory*>(library.Entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->count(factory), 1u);
  const clap_preset_discovery_provider_descriptor* d = factory->get_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);

  Indexed indexed;
  clap_preset_discovery_indexer indexer = {
      CLAP_VERSION_INIT, "test",           "", "", "", &indexed, &DeclareFiletype, &DeclareLocation,
      &DeclareSoundpack, &IndexerExtension};
  EXPECT_EQ(factory->create(factory, &indexer, "no.such.provider"), nullptr);
  const clap_preset_discovery_provider* provider = factory->create(factory, &indexer, d->id);
  ASSERT_NE(provider, nullptr);
  // During init the provider calls the indexer's Declare functions, which fill the lists checked
  // next.
  ASSERT_TRUE(provider->init(provider));
  EXPECT_EQ(indexed.filetypes, std::vector<std::string>{"fxp"});
  ASSERT_EQ(indexed.locations.size(), 1u);
  EXPECT_EQ(indexed.locations[0].kind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  EXPECT_EQ(indexed.locations[0].flags, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));

  clap_preset_discovery_metadata_receiver receiver = {&indexed,  &OnError,  &BeginPreset, &AddPluginId,
                                                      &SetText,  &SetFlags, &SetText,     &SetText,
                                                      &SetTimes, &SetText,  &AddExtra};
  // The presets are inside the plugin, so this kind of location has no path and null is passed.
  ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver));
  ASSERT_EQ(indexed.names.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(indexed.names[i], std::string(kKickFiles[i]).substr(3));
    // The key equals the name, which is why the preset loading test can pass a name as the load
    // key.
    EXPECT_EQ(indexed.keys[i], indexed.names[i]);
  }
  // Sixteen presets with two ids each: first the CLAP id, then that of the VST build.
  ASSERT_EQ(indexed.pluginIds.size(), 32u);
  EXPECT_EQ(indexed.pluginIds[0], "clap:com.velmoran.dromka");
  EXPECT_EQ(indexed.pluginIds[1], "vst2:1449421617");

  // One of the kick files on disk reads as one preset without a key.
  indexed.names.clear();
  indexed.keys.clear();
  const std::string file = std::string(kPresetDir) + "/" + kKickFiles[3] + ".fxp";
  ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), &receiver));
  EXPECT_EQ(indexed.names, std::vector<std::string>{"Deep Sub"});
  EXPECT_EQ(indexed.keys, std::vector<std::string>{""});
  provider->destroy(provider);
}

TEST_F(ClapPlugin, LoadingAFactoryKickGivesWhatTheVstBuildGetsFromItsFile)
{
  const auto* presets = host.Extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets, host.Extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD_COMPAT));
  std::unique_ptr<hostkit::Plugin> vst = LoadVst();
  ASSERT_TRUE(vst);
  // The host may read values while it hears of the load: no lock of ours is held then.
  host.probeLockFree = true;
  // Each kick takes two routes: the VST build reads the file from disk, while the CLAP plugin
  // loads its built-in preset by name. Equal texts for all parameters show that the two sources
  // agree.
  for (const char* file : kKickFiles) {
    hostkit::FxFile fx;
    std::string error, warning;
    ASSERT_TRUE(hostkit::ReadFxFile(std::string(kPresetDir) + "/" + file + ".fxp", &fx, &error)) << error;
    ASSERT_TRUE(hostkit::ApplyFxFile(*vst, fx, &error, &warning)) << error;
    const std::string name = std::string(file).substr(3);
    ASSERT_TRUE(presets->from_location(host.Plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, name.c_str()))
        << name;
    EXPECT_EQ(AllTexts(), AllTexts(*vst)) << name;
  }
  // The counters are read after the probes have been joined, so that none is still running.
  host.JoinProbes();
  EXPECT_EQ(host.presetsLoaded.load(), 16);
  EXPECT_GE(host.rescans.load(), 16);
  // Each probed call is either a preset-loaded notice or a rescan. Together with the next line
  // this says that a value read during any of them got its answer.
  EXPECT_EQ(host.probedCalls.load(), host.presetsLoaded.load() + host.rescans.load());
  EXPECT_EQ(host.probesAnswered.load(), host.probedCalls.load());

  // A preset file on disk loads the same way.
  const std::string deepSub = std::string(kPresetDir) + "/" + kKickFiles[3] + ".fxp";
  // The reverse of the built-in case: a file location has a path and no key, while a built-in
  // preset has a key and no path.
  ASSERT_TRUE(presets->from_location(host.Plugin(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, deepSub.c_str(), nullptr));
  hostkit::FxFile fx;
  std::string error, warning;
  ASSERT_TRUE(hostkit::ReadFxFile(deepSub, &fx, &error)) << error;
  ASSERT_TRUE(hostkit::ApplyFxFile(*vst, fx, &error, &warning)) << error;
  EXPECT_EQ(AllTexts(), AllTexts(*vst));

  const std::vector<std::string> before = AllTexts();
  EXPECT_FALSE(presets->from_location(host.Plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "No Such Kick"));
  host.JoinProbes();
  // The count covers the whole test, so 1 also shows that the seventeen successful loads before it
  // reported no error.
  EXPECT_EQ(host.presetErrors.load(), 1);
  EXPECT_EQ(AllTexts(), before);
  EXPECT_EQ(host.probesAnswered.load(), host.probedCalls.load());
}

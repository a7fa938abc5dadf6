// Process and parameter callbacks, MIDI delivery in both directions and the
// time queries.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "tests/support/AllocationWatch.h"
#include "tests/support/LockWaitWatch.h"
#include "tests/vst_support/TestPlugin.h"

namespace {
// Host-side buffers for a block of `frames` on two outputs.
template <typename Sample>
struct HostBlock
{
  explicit HostBlock(int frames, Sample fill = 0)
      : left(static_cast<size_t>(frames), fill), right(static_cast<size_t>(frames), fill)
  {
    pointers[0] = left.data();
    pointers[1] = right.data();
  }
  std::vector<Sample> left;
  std::vector<Sample> right;
  // These point into the vectors' heap storage, so they hold while neither vector is resized or
  // destroyed. Copying a whole block would leave the copy's pointers aimed at the source's
  // samples; tests that keep a result copy a channel vector instead.
  Sample* pointers[2];
};

// The event starts zeroed, so fields that are not set here, such as noteLength and detune, are 0.
// Status 0x90 is a note-on for the first MIDI channel and 0x7F the highest velocity. The event is
// returned by value, so the caller must keep it alive while an EventList points to it.
VstMidiEvent NoteOn(int frame, int note)
{
  VstMidiEvent e = {};
  e.type = kVstMidiType;
  e.byteSize = sizeof(VstMidiEvent);
  e.deltaFrames = frame;
  e.midiData[0] = static_cast<char>(0x90);
  e.midiData[1] = static_cast<char>(note);
  e.midiData[2] = 0x7F;
  return e;
}

// A host event list with room for n entries.
struct EventList
{
  // VstEvents ends in an array of pointers, so the storage is the struct plus n more pointers:
  // enough for n entries whatever length the struct itself declares. The vector zero-fills the
  // bytes, so a slot that has not been set reads as null.
  explicit EventList(int n) : storage(sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<size_t>(n))
  {
    list()->numEvents = n;
  }
  VstEvents* list() { return reinterpret_cast<VstEvents*>(storage.data()); }
  // Gives a reference to the slot, so tests can store an event or a null there. The list holds
  // addresses without owning the events, and i is not checked against n.
  VstEvent*& at(int i) { return list()->events[i]; }
  std::vector<unsigned char> storage;
};

// Members are built in this order and destroyed in reverse: the host exists before the instance
// and outlives it, and plug can be bound only once the instance is there. Reordering them would
// break that.
class Audio : public ::testing::Test
{
protected:
  FakeHost host;
  PluginInstance instance;
  TestPlugin& plug = *instance.Plug();
};
}  // namespace

// A block of zero frames must not be skipped. It goes through the MIDI request and reaches the
// plugin as one render call with a piece of length 0.
TEST_F(Audio, EmptyBlockStillAsksForMidiAndRenders)
{
  // One frame is allocated although none is rendered, so the channel pointers refer to real
  // storage.
  HostBlock<float> block(1);
  instance->processReplacing(instance.Effect(), nullptr, block.pointers, 0);
  EXPECT_EQ(host.Count(audioMasterWantMidi), 1);
  EXPECT_EQ(plug.renderCalls, 1);
  EXPECT_EQ(plug.pieceFrames[0], 0);
}

TEST_F(Audio, NoMidiRequestWhenThePluginTakesNoMidi)
{
  TestPluginOptions options;
  options.doesMidi = false;
  PluginInstance quiet(options);
  HostBlock<float> block(16);
  // Placed after the second instance is set up, so that requests from its construction do not
  // enter the count.
  host.Forget();
  quiet->processReplacing(quiet.Effect(), nullptr, block.pointers, 16);
  EXPECT_EQ(host.Count(audioMasterWantMidi), 0);
}

TEST_F(Audio, ReplacingOverwritesAndAccumulatingAdds)
{
  // The fill of 100 tells the two forms apart. The test plugin writes its running frame number, so
  // the first call gives 0 to 7 and the second goes on with 8 to 15. At i = 3 the replaced sample
  // is 3 and the accumulated one is 100 + 8 + 3 = 111.
  HostBlock<float> replaced(8, 100.0f);
  instance->processReplacing(instance.Effect(), nullptr, replaced.pointers, 8);
  HostBlock<float> added(8, 100.0f);
  instance->process(instance.Effect(), nullptr, added.pointers, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(replaced.left[i], static_cast<float>(i));
    EXPECT_EQ(replaced.right[i], static_cast<float>(i));
    EXPECT_EQ(added.left[i], 100.0f + static_cast<float>(8 + i));
  }
}

TEST_F(Audio, DoubleBlockRendersInPlaceWithNullInputs)
{
  // The fill of -1 is a value the frame ramp never produces, so the 0.0 expected in the first
  // frame proves that it was written. Frame 31 of a fresh instance carries 31.
  HostBlock<double> block(32, -1.0);
  instance->processDoubleReplacing(instance.Effect(), nullptr, block.pointers, 32);
  EXPECT_TRUE(plug.lastInputsNull);
  EXPECT_EQ(block.left[31], 31.0);
  EXPECT_EQ(block.right[0], 0.0);
}

// Null input pointers (one, or the whole array) read as silence in every
// form, also right after a block that had real inputs.
TEST(AudioNullInputs, ReadAsSilenceInEveryForm)
{
  TestPluginOptions options;
  options.layouts = "2-2";
  options.passThrough = true;
  PluginInstance instance(options);
  // The block size equals the 64 frames used below, so each call fits the limit without being
  // split.
  instance.Call(effSetBlockSize, 0, 64);
  // Form 0 is processReplacing, 1 is the accumulating process and 2 is processDoubleReplacing.
  // Each is run with a missing right channel and with a missing input array.
  for (int form = 0; form < 3; ++form) {
    for (int nulls = 0; nulls < 2; ++nulls)  // 0: the right input null, 1: no input array
    {
      HostBlock<float> in32(64, 0.5f), out32(64, 3.0f);
      HostBlock<double> in64(64, 0.5), out64(64, 3.0);
      // A block with both inputs first, so stale pointers would show.
      if (form == 2)
        instance->processDoubleReplacing(instance.Effect(), in64.pointers, out64.pointers, 64);
      else
        instance->processReplacing(instance.Effect(), in32.pointers, out32.pointers, 64);
      // Clears just the host's pointer; the samples stay at 0.5 in the vector. A plugin that still
      // used the pointer from the block before would therefore output 0.5 on the right instead of
      // silence.
      in32.pointers[1] = nullptr;
      in64.pointers[1] = nullptr;
      float** inputs32 = nulls ? nullptr : in32.pointers;
      double** inputs64 = nulls ? nullptr : in64.pointers;
      // Fresh outputs, since the first block has already written to the others. The accumulating
      // form needs a known starting value.
      HostBlock<float> got32(64, 3.0f);
      HostBlock<double> got64(64, 3.0);
      if (form == 0)
        instance->processReplacing(instance.Effect(), inputs32, got32.pointers, 64);
      else if (form == 1)
        instance->process(instance.Effect(), inputs32, got32.pointers, 64);
      else
        instance->processDoubleReplacing(instance.Effect(), inputs64, got64.pointers, 64);
      // The accumulating form adds to the fill of 3, the other two overwrite it. With only the
      // right input null, form 1 gives 3.5 on the left and 3.0 on the right, while forms 0 and 2
      // give 0.5 and 0.0.
      const double base = form == 1 ? 3.0 : 0.0;
      const double left = form == 2 ? got64.left[63] : got32.left[63];
      const double right = form == 2 ? got64.right[63] : got32.right[63];
      EXPECT_EQ(left, base + (nulls ? 0.0 : 0.5)) << "form " << form << " nulls " << nulls;
      EXPECT_EQ(right, base) << "form " << form << " nulls " << nulls;
    }
  }
}

// A host block longer than maxBlockFrames is rendered in pieces, contiguous,
// with notes still at their frames; in all three process forms.
TEST_F(Audio, LongBlocksRenderInPiecesWithEventsAtTheirFrames)
{
  instance.Call(effSetBlockSize, 0, 256);
  // With pieces of at most 256 frames, 700 splits into 256 + 256 + 188.
  const int frames = 700;
  for (int form = 0; form < 3; ++form) {
    // The instance is shared by the three passes, so both counters go back to zero: the ramp must
    // start at 0 again and the piece count must cover this pass alone.
    plug.framesRendered = 0;
    plug.renderCalls = 0;
    VstMidiEvent early = NoteOn(5, 40);
    // Frame 600 lies in the third piece, which starts at 512, so the event has to be held over two
    // pieces and land at 600 - 512 = 88 within it. Frame 5 falls in the first piece.
    VstMidiEvent late = NoteOn(600, 41);
    EventList events(2);
    events.at(0) = reinterpret_cast<VstEvent*>(&early);
    events.at(1) = reinterpret_cast<VstEvent*>(&late);
    // Events go in before the process call and their frames count from the start of the whole host
    // block, not of a piece.
    ASSERT_EQ(instance.Call(effProcessEvents, 0, 0, events.list()), 1);

    std::vector<double> left(frames);
    if (form == 2) {
      HostBlock<double> block(frames);
      instance->processDoubleReplacing(instance.Effect(), nullptr, block.pointers, frames);
      left = block.left;
    } else {
      // The default fill of zero matters for the accumulating form: adding to zeros yields the
      // same ramp as replacing, so one set of expected values serves all three forms.
      HostBlock<float> block(frames);
      if (form == 0)
        instance->processReplacing(instance.Effect(), nullptr, block.pointers, frames);
      else
        instance->process(instance.Effect(), nullptr, block.pointers, frames);
      // Widening to double loses nothing here, since whole numbers below 700 are exact in a float.
      left.assign(block.left.begin(), block.left.end());
    }
    // A fatal check, as the three lengths read next have meaning only if three pieces were
    // rendered.
    ASSERT_EQ(plug.renderCalls, 3) << form;
    EXPECT_EQ(plug.pieceFrames[0], 256);
    EXPECT_EQ(plug.pieceFrames[1], 256);
    EXPECT_EQ(plug.pieceFrames[2], 188);
    for (int i = 0; i < frames; ++i) {
      // The test plugin marks the frame of a note with the negated note number, so 40 shows up as
      // -40 at frame 5 and 41 as -41 at frame 600. The other frames carry their own index, which
      // also proves that pieces neither overlap nor leave gaps.
      const double expected = i == 5 ? -40.0 : (i == 600 ? -41.0 : static_cast<double>(i));
      ASSERT_EQ(left[static_cast<size_t>(i)], expected) << "form " << form << " frame " << i;
    }
  }
}

TEST_F(Audio, ProcessPathAllocatesNothing)
{
  // Buffers are allocated before the watch starts, so that their own allocations are not counted
  // against the process path.
  HostBlock<float> block32(2048);
  HostBlock<double> block64(2048);
  VstMidiEvent note = NoteOn(3, 36);
  EventList events(1);
  events.at(0) = reinterpret_cast<VstEvent*>(&note);
  float value = 0.0f;
  {
    AllocationWatch watch;
    instance->processReplacing(instance.Effect(), nullptr, block32.pointers, 512);
    instance->process(instance.Effect(), nullptr, block32.pointers, 512);
    instance->processDoubleReplacing(instance.Effect(), nullptr, block64.pointers, 512);
    instance->processReplacing(instance.Effect(), nullptr, block32.pointers, 2048);  // in pieces
    instance->processDoubleReplacing(instance.Effect(), nullptr, block64.pointers, 2048);
    value = instance->getParameter(instance.Effect(), ParamLevel);
    // Read while the watch is still in scope and before the deliberate allocation below, which
    // uses a watch of its own.
    EXPECT_EQ(watch.Seen(), 0);
  }
  EXPECT_FLOAT_EQ(value, 0.5f);
  // The counter itself works.
  {
    // A counter that never moved would let the check above pass for the wrong reason, so one known
    // allocation has to register.
    AllocationWatch watch;
    std::vector<int>* v = new std::vector<int>(3);
    delete v;
    EXPECT_GT(watch.Seen(), 0);
  }
}

// With a block size of zero there is no piece length to render with, so the plugin is not called.
// Replacing then writes zeros over the fill of 5, while accumulating adds nothing and leaves the 5
// in place.
TEST_F(Audio, ZeroBlockSizeGivesSilenceInsteadOfOverrun)
{
  instance.Call(effSetBlockSize, 0, 0);
  plug.renderCalls = 0;
  HostBlock<float> block(64, 5.0f);
  instance->processReplacing(instance.Effect(), nullptr, block.pointers, 64);
  EXPECT_EQ(plug.renderCalls, 0);
  EXPECT_EQ(block.left[63], 0.0f);
  HostBlock<float> added(64, 5.0f);
  instance->process(instance.Effect(), nullptr, added.pointers, 64);
  EXPECT_EQ(added.left[63], 5.0f);
}

TEST_F(Audio, CallbacksWithoutInstanceDoNothing)
{
  // Zeroed, so its object pointer is null. The static callbacks are called directly because this
  // effect has no function pointers either.
  AEffect empty = {};
  HostBlock<float> block(4, 7.0f);
  IAudioPluginVST::VSTProcessReplace(&empty, nullptr, block.pointers, 4);
  IAudioPluginVST::VSTParamAssign(&empty, 0, 0.5f);
  EXPECT_EQ(IAudioPluginVST::VSTParamValue(&empty, 0), 0.0f);
  // The output keeps its fill of 7: without an instance even the replacing form leaves the host's
  // buffer alone, rather than clearing it.
  EXPECT_EQ(block.left[0], 7.0f);
}

// While another thread holds plugLock, no host call may run: each one waits
// for the lock before it does anything (an ignored opcode too), and completes
// once the lock is released.
TEST_F(Audio, EveryHostCallWaitsForPlugLock)
{
  HostBlock<float> block32(16);
  HostBlock<double> block64(16);
  AEffect* e = instance.Effect();
  // The calls capture the buffers and the effect by reference, so these locals must outlive the
  // loop. Each call is run later on a second thread while this one holds the lock.
  const struct
  {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"dispatcher", [&] { instance.Call(effGetVstVersion); }},
      {"ignored opcode", [&] { instance.Call(9); }},
      {"processReplacing", [&] { e->processReplacing(e, nullptr, block32.pointers, 16); }},
      {"process", [&] { e->process(e, nullptr, block32.pointers, 16); }},
      {"processDoubleReplacing", [&] { e->processDoubleReplacing(e, nullptr, block64.pointers, 16); }},
      {"getParameter", [&] { e->getParameter(e, ParamLevel); }},
      {"setParameter", [&] { e->setParameter(e, ParamLevel, 0.25f); }},
  };
  for (const auto& c : cases) {
    // Atomic because the caller thread sets it while this thread polls it.
    std::atomic<bool> done{false};
    LockWaitWatch watch(&plug.plugLock);
    // The lock is taken before the thread starts, so the call cannot slip through first. The log
    // is cleared under the lock too, which leaves earlier entries out of the result.
    plug.plugLock.Lock();
    plug.calls.clear();
    std::thread caller([&] {
      c.call();
      done = true;
    });
    // The predicate ends the wait if the call returns without ever blocking on the lock. A call
    // that ignores the lock thus shows up as a failed check instead of a hang.
    const bool waited = watch.UntilWaiting([&] { return done.load(); });
    // Both facts are taken before Unlock, since afterwards the call may rightly finish and reach
    // the plugin.
    const bool finishedWhileHeld = done.load();
    const bool reachedThePlugin = !plug.calls.empty();
    plug.plugLock.Unlock();
    // Joining comes before the checks. The final read of done then sees the finished call, and the
    // std::thread is no longer joinable when it is destroyed, which would otherwise terminate the
    // program.
    caller.join();
    EXPECT_TRUE(waited) << c.name;
    EXPECT_FALSE(finishedWhileHeld) << c.name;
    EXPECT_FALSE(reachedThePlugin) << c.name;
    EXPECT_TRUE(done.load()) << c.name;
  }
}

// Parameters -----------------------------------------------------------------

TEST_F(Audio, ParameterValuesOutOfRangeAreZero)
{
  EXPECT_EQ(instance->getParameter(instance.Effect(), -1), 0.0f);
  // kTestParamCount is the first index past the end, so this and -1 cover both sides of the range.
  EXPECT_EQ(instance->getParameter(instance.Effect(), kTestParamCount), 0.0f);
  EXPECT_FLOAT_EQ(instance->getParameter(instance.Effect(), ParamLevel), 0.5f);
  // Values are handed out as positions from 0 to 1. The tune parameter's own value is 0.0, which
  // sits in the middle of its range and so reads as 0.5.
  EXPECT_FLOAT_EQ(instance->getParameter(instance.Effect(), ParamTune), 0.5f);
}

TEST(AudioEditor, AssignRoundsSteppedKindsAndMovesTheControl)
{
  FakeHost host;
  TestPluginOptions options;
  options.attachEditor = true;
  PluginInstance instance(options);
  TestPlugin& plug = *instance.Plug();
  plug.calls.clear();
  // Half way on a two-state switch rounds up to 1.0 for the parameter, whereas the control
  // receives the 0.5 as the host sent it. The plugin is notified exactly once.
  instance->setParameter(instance.Effect(), ParamSwitch, 0.5f);
  EXPECT_EQ(plug.Parameter(ParamSwitch)->Value(), 1.0);
  EXPECT_EQ(plug.controls[ParamSwitch]->lastPlugValue, 0.5);
  EXPECT_EQ(plug.calls, std::vector<std::string>{"ParameterChanged 1"});
  EXPECT_TRUE(host.requests.empty());  // the host is not told about its own change

  // None of the four calls that follow may reach the level control: two indices are out of range
  // and two values are not finite. Comparing the count catches even an update that would repeat
  // the current value.
  const int before = plug.controls[ParamLevel]->plugValueCount;
  instance->setParameter(instance.Effect(), kTestParamCount, 0.5f);
  instance->setParameter(instance.Effect(), -1, 0.5f);
  instance->setParameter(instance.Effect(), ParamLevel, std::numeric_limits<float>::quiet_NaN());
  instance->setParameter(instance.Effect(), ParamLevel, std::numeric_limits<float>::infinity());
  EXPECT_EQ(plug.controls[ParamLevel]->plugValueCount, before);
  EXPECT_EQ(plug.Parameter(ParamLevel)->Value(), 0.5);
  EXPECT_EQ(instance->getParameter(instance.Effect(), kTestParamCount), 0.0f);
}

// Events in ------------------------------------------------------------------

TEST_F(Audio, EventListDeliversMidiAndSysExInOrder)
{
  VstMidiEvent midi = NoteOn(17, 0x24);
  // 0xF0 and 0xF7 open and close a SysEx message. They need the cast because they do not fit a
  // signed char.
  char dump[] = {static_cast<char>(0xF0), 0x7E, static_cast<char>(0xF7)};
  VstMidiSysexEvent sysex = {};
  sysex.type = kVstSysExType;
  sysex.byteSize = 32;
  sysex.deltaFrames = 9;
  sysex.dumpBytes = 3;
  sysex.sysexDump = dump;
  VstEvent other = {};
  other.type = 3;  // neither MIDI nor SysEx: skipped

  EventList events(4);
  // A null slot must be passed over without ending the walk, as the MIDI and SysEx events after it
  // are still expected.
  events.at(0) = nullptr;
  events.at(1) = reinterpret_cast<VstEvent*>(&midi);
  events.at(2) = &other;
  events.at(3) = reinterpret_cast<VstEvent*>(&sysex);
  EXPECT_EQ(instance.Call(effProcessEvents, 0, 0, events.list()), 1);

  ASSERT_EQ(plug.midiReceived.size(), 1u);
  EXPECT_EQ(plug.midiReceived[0].sampleOffset, 17);
  // Guards against sign extension: 0x90 is stored in a char, which may be negative, and has to
  // arrive as the unsigned status byte.
  EXPECT_EQ(plug.midiReceived[0].statusByte, 0x90);
  EXPECT_EQ(plug.midiReceived[0].dataByte1, 0x24);
  EXPECT_EQ(plug.midiReceived[0].dataByte2, 0x7F);
  ASSERT_EQ(plug.sysexReceived.size(), 1u);
  EXPECT_EQ(plug.sysexReceived[0].sampleOffset, 9);
  EXPECT_EQ(plug.sysexReceived[0].byteCount, 3);
  // The plugin sees the host's own bytes, as the addresses match. Nothing here shows them to be
  // usable after the call.
  EXPECT_EQ(plug.sysexReceived[0].bytes, reinterpret_cast<const uint8_t*>(dump));

  // A missing list answers 0, but an empty one counts as handled and answers 1.
  EXPECT_EQ(instance.Call(effProcessEvents, 0, 0, nullptr), 0);
  EventList none(0);
  EXPECT_EQ(instance.Call(effProcessEvents, 0, 0, none.list()), 1);
}

// Events out -----------------------------------------------------------------

TEST_F(Audio, MidiToTheHostIsOneFilledEvent)
{
  IMidiEvent message;
  message.sampleOffset = 12;
  message.statusByte = 0xB0;
  message.dataByte1 = 7;
  message.dataByte2 = 100;
  EXPECT_TRUE(plug.SendMidiToHost(&message));
  ASSERT_EQ(host.sent.size(), 1u);
  // The host's record is compared field by field, because the fields without a counterpart in the
  // message must be zero and not leftovers.
  const SentEvent& sent = host.sent[0];
  EXPECT_EQ(sent.numEvents, 1);
  EXPECT_EQ(sent.midi.type, kVstMidiType);
  EXPECT_EQ(sent.midi.byteSize, 32);
  EXPECT_EQ(sent.midi.deltaFrames, 12);
  EXPECT_EQ(sent.midi.flags, 0);
  EXPECT_EQ(static_cast<uint8_t>(sent.midi.midiData[0]), 0xB0);
  EXPECT_EQ(sent.midi.midiData[1], 7);
  EXPECT_EQ(sent.midi.midiData[2], 100);
  EXPECT_EQ(sent.midi.midiData[3], 0);
  EXPECT_EQ(sent.midi.noteLength, 0);
  EXPECT_EQ(sent.midi.detune, 0);

  host.eventsAnswer = 0;
  EXPECT_FALSE(plug.SendMidiToHost(&message));
  // A plain test for non-zero would accept this answer.
  host.eventsAnswer = 2;  // only 1 means taken
  EXPECT_FALSE(plug.SendMidiToHost(&message));
  EXPECT_FALSE(plug.SendMidiToHost(nullptr));
}

TEST_F(Audio, SysExToTheHost)
{
  const uint8_t dump[] = {0xF0, 0x01, 0xF7};
  ISysExEvent message;
  message.sampleOffset = 4;
  message.byteCount = 3;
  message.bytes = dump;
  EXPECT_TRUE(plug.SendSysExToHost(&message));
  ASSERT_EQ(host.sent.size(), 1u);
  const VstMidiSysexEvent& sent = host.sent[0].sysex;
  EXPECT_EQ(sent.type, kVstSysExType);
  EXPECT_EQ(sent.byteSize, 32);
  EXPECT_EQ(sent.deltaFrames, 4);
  EXPECT_EQ(sent.dumpBytes, 3);
  // The message's buffer is passed on by address, so it has to stay alive for the length of the
  // call.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(sent.sysexDump), dump);
  EXPECT_EQ(sent.resvd1, 0);
  EXPECT_EQ(sent.resvd2, 0);
}

TEST_F(Audio, DefaultMidiHandlingPassesMessagesThrough)
{
  // The base's HandleMidiMessage sends each message back out.
  IMidiEvent message;
  message.statusByte = 0x80;
  // The qualified name bypasses virtual dispatch and runs the base version rather than the test
  // plugin's own handling.
  plug.IAudioPluginVST::HandleMidiMessage(&message);
  EXPECT_EQ(host.sent.size(), 1u);
}

// Requests ---------------------------------------------------------------------

TEST_F(Audio, EditAndDisplayRequests)
{
  plug.HostBeginEdit(3);
  plug.HostAutomate(3, 0.75);
  plug.HostEndEdit(3);
  plug.HostPresetsChanged();
  ASSERT_EQ(host.requests.size(), 4u);
  EXPECT_EQ(host.requests[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(host.requests[0].index, 3);
  EXPECT_EQ(host.requests[1].opcode, audioMasterAutomate);
  EXPECT_EQ(host.requests[1].index, 3);
  // 0.75 is exact in both double and float, so narrowing it for the host allows an exact
  // comparison.
  EXPECT_EQ(host.requests[1].opt, 0.75f);
  EXPECT_EQ(host.requests[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(host.requests[3].opcode, audioMasterUpdateDisplay);
  for (const HostRequest& r : host.requests)
    EXPECT_EQ(r.effect, instance.Effect());
}

TEST_F(Audio, OfflineOnlyForProcessLevelFour)
{
  const struct
  {
    intptr_t level;
    bool offline;
  } cases[] = {{0, false}, {2, false}, {4, true}, {5, false}};
  for (const auto& c : cases) {
    host.processLevel = c.level;
    EXPECT_EQ(plug.HostIsRenderingOffline(), c.offline) << c.level;
  }
}

TEST(AudioNoHost, RequestsWithoutAHostCallbackAnswerNothing)
{
  // The options are shared state read when the next plugin is made, so they are reset here in case
  // an earlier test changed them.
  NextPluginOptions() = TestPluginOptions();
  AEffect* effect = VSTPluginMain(nullptr);
  ASSERT_NE(effect, nullptr);
  TestPlugin& plug = *static_cast<TestPlugin*>(effect->object);
  EXPECT_EQ(plug.HostTempo(), 0.0);
  EXPECT_EQ(plug.HostSamplePosition(), 0);
  EXPECT_FALSE(plug.HostIsRenderingOffline());
  HostBlock<float> block(8);
  // Must get through without a host to ask for MIDI; the call itself is the check.
  effect->processReplacing(effect, nullptr, block.pointers, 8);
  EXPECT_EQ(Dispatch(effect, effOpen), 0);
  EXPECT_EQ(plug.HostKind(), HostKindUnknown);
  // Closing destroys the instance, so plug and effect must not be used after this line.
  Dispatch(effect, effClose);
}

// Time queries ---------------------------------------------------------------

TEST_F(Audio, SamplePositionRoundsAndRejectsNegatives)
{
  host.hasTime = true;
  const struct
  {
    // Halves round up, negatives become 0, and a position beyond the int range stops at 2147483647
    // instead of overflowing in the conversion.
    double position;
    int expected;
  } cases[] = {{1000.4, 1000}, {1000.5, 1001}, {0.0, 0}, {-3.0, 0}, {1e12, 2147483647}};
  for (const auto& c : cases) {
    host.time.samplePos = c.position;
    EXPECT_EQ(plug.HostSamplePosition(), c.expected) << c.position;
  }
  // The position is asked for with an empty flag mask, unlike tempo and time signature, whose
  // queries name the flag they need.
  EXPECT_EQ(host.Requests(audioMasterGetTime).back().value, 0);
  host.hasTime = false;
  EXPECT_EQ(plug.HostSamplePosition(), 0);
}

TEST_F(Audio, TempoNeedsItsFlag)
{
  host.hasTime = true;
  host.time.tempo = 128.0;
  host.time.flags = 0;
  // The record holds 128 all along; without the valid flag it is not believed. With the flag set,
  // zero and negative tempos still read as 0.
  EXPECT_EQ(plug.HostTempo(), 0.0);
  host.time.flags = kVstTempoValid;
  EXPECT_EQ(plug.HostTempo(), 128.0);
  EXPECT_EQ(host.Requests(audioMasterGetTime).back().value, kVstTempoValid);
  host.time.tempo = 0.0;
  EXPECT_EQ(plug.HostTempo(), 0.0);
  host.time.tempo = -1.0;
  EXPECT_EQ(plug.HostTempo(), 0.0);
}

TEST_F(Audio, TimeSignatureAcceptsZeroButNotNegatives)
{
  host.hasTime = true;
  host.time.flags = kVstTimeSigValid;
  host.time.timeSigNumerator = 7;
  host.time.timeSigDenominator = 8;
  // Starting at -1 shows that the query really writes both outputs.
  int numerator = -1;
  int denominator = -1;
  plug.HostTimeSignature(&numerator, &denominator);
  EXPECT_EQ(numerator, 7);
  EXPECT_EQ(denominator, 8);
  EXPECT_EQ(host.Requests(audioMasterGetTime).back().value, kVstTimeSigValid);
  host.time.timeSigNumerator = 0;
  plug.HostTimeSignature(&numerator, &denominator);
  EXPECT_EQ(numerator, 0);
  // The 8 is the telling value here: a rejected signature would give 0 for the denominator as
  // well.
  EXPECT_EQ(denominator, 8);
  host.time.timeSigDenominator = -4;
  plug.HostTimeSignature(&numerator, &denominator);
  EXPECT_EQ(numerator, 0);
  EXPECT_EQ(denominator, 0);
  host.time.flags = 0;
  // Back to a usable denominator, so that the 0 expected next can come only from the missing flag.
  host.time.timeSigDenominator = 4;
  plug.HostTimeSignature(&numerator, &denominator);
  EXPECT_EQ(denominator, 0);
}

TEST_F(Audio, TransportWithoutValidityBitsLeavesTheRecord)
{
  host.hasTime = true;
  host.time.flags = kVstTransportPlaying;
  host.time.samplePos = 500.0;
  ITransportInfo info;
  plug.HostTransport(&info);
  EXPECT_EQ(host.Requests(audioMasterGetTime).back().value, 0x3E00);
  // Even the playing bit, which is set, is ignored when no validity bit comes with it. The record
  // keeps its defaults, position 0 and tempo 120, despite the host's 500.
  EXPECT_FALSE(info.isPlaying);
  EXPECT_EQ(info.samplePosition, 0.0);
  EXPECT_EQ(info.tempo, 120.0);
  host.hasTime = false;
  plug.HostTransport(&info);
  EXPECT_EQ(info.samplePosition, 0.0);
}

TEST_F(Audio, TransportTakesOnlyWhatTheHostVouchesFor)
{
  host.hasTime = true;
  VstTimeInfo& t = host.time;
  t.samplePos = 44100.0;
  t.ppqPos = 8.5;
  t.tempo = 0.0;  // valid flag but not positive: kept
  t.barStartPos = 8.0;
  t.cycleStartPos = 4.0;
  t.cycleEndPos = -1.0;  // one negative: the pair is kept
  t.timeSigNumerator = 3;
  t.timeSigDenominator = 4;
  t.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid |
            kVstTransportPlaying | kVstTransportCycleActive;
  ITransportInfo info;
  // A value that neither the host nor a default would supply, so a kept field can be told from one
  // reset to zero.
  info.loopStartQuarterNotes = -7.0;
  plug.HostTransport(&info);
  EXPECT_EQ(info.samplePosition, 44100.0);
  EXPECT_EQ(info.quarterNotePosition, 8.5);
  EXPECT_EQ(info.tempo, 120.0);
  EXPECT_EQ(info.barStartQuarterNotes, 8.0);
  // The cycle start of 4.0 is acceptable by itself, but its end of -1.0 rules out the pair, so the
  // -7 stays.
  EXPECT_EQ(info.loopStartQuarterNotes, -7.0);
  EXPECT_EQ(info.loopEndQuarterNotes, 0.0);
  EXPECT_EQ(info.timeSigNumerator, 3);
  EXPECT_EQ(info.timeSigDenominator, 4);
  EXPECT_TRUE(info.isPlaying);
  EXPECT_TRUE(info.isLooping);

  t.flags = kVstPpqPosValid;  // no others: only the position and the state bits
  t.tempo = 99.0;
  // The cycle is now 4 to 6 and the tempo 99, both usable. They must still be left out because
  // their flags are missing, which separates this case from the bad values above.
  t.cycleEndPos = 6.0;
  ITransportInfo partial;
  plug.HostTransport(&partial);
  EXPECT_EQ(partial.tempo, 120.0);
  EXPECT_EQ(partial.loopEndQuarterNotes, 0.0);
  EXPECT_EQ(partial.quarterNotePosition, 8.5);
  EXPECT_FALSE(partial.isPlaying);
}

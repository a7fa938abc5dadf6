// Which host the instance runs in: the name table, the version packing, the
// one-time request, and the channel adjustment for a few hosts.
#include <gtest/gtest.h>

#include <string>

#include "tests/vst_support/TestPlugin.h"

TEST(HostKindFromName, SearchesTheTableInOrder)
{
  // Matching ignores case and finds a word anywhere in the name. When several words occur, the
  // earlier table row wins, not the earlier position: "Live with cubase" is Cubase.
  const struct
  {
    const char* name;
    IHostKind kind;
  } cases[] = {
      {"REAPER", HostKindReaper},
      {"Cubase LE", HostKindCubase},
      {"Nuendo", HostKindNuendo},
      {"Cubase and Nuendo", HostKindCubase},  // row order decides
      {"Live with cubase", HostKindCubase},
      {"Ableton Live", HostKindLive},
      {"FruityLoops Live", HostKindFruity},  // row 6 before row 7
      {"Pro Tools", HostKindUnknown},        // the words written apart
      {"ProTools", HostKindProtools},
      {"My standalone", HostKindStandalone},
      {"Logic standalone", HostKindLogic},
      {"Cakewalk SONAR", HostKindCakewalk},
      {"Samplitude", HostKindSamplitude},
      {"Melodyne", HostKindMelodyne},
      {"vstmanlib", HostKindVstmanlib},
      {"AULab", HostKindAulab},
      {"GarageBand", HostKindGarageband},
      {"Forte", HostKindForte},
      {"Chainer", HostKindChainer},
      {"Adobe Audition", HostKindAudition},
      {"Orion", HostKindOrion},
      {"SawStudio", HostKindSawstudio},
      {"Digital Performer", HostKindDigital},
      {"AudioMulch", HostKindAudiomulch},
      {"PreSonus Studio One", HostKindPresonus},
      {"VST3PluginTestHost", HostKindVst3plugintesthost},
      {"Ardour", HostKindArdour},
      {"", HostKindUnknown},
      {"Some Other Host", HostKindUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostKindFromName(c.name), c.kind) << c.name;
  // A null name is accepted and counts as unknown.
  EXPECT_EQ(HostKindFromName(nullptr), HostKindUnknown);
  // Only the first 255 characters are looked at.
  EXPECT_EQ(HostKindFromName((std::string(255, 'x') + "reaper").c_str()), HostKindUnknown);
  // 249 + 6 = 255, so the word just fits into the part that is searched. Behind 255 filler
  // characters, as above, it lies wholly outside.
  EXPECT_EQ(HostKindFromName((std::string(249, 'x') + "reaper").c_str()), HostKindReaper);
}

TEST(HostIdentification, AsksOnceAndPacksTheVersion)
{
  // Each pair of decimal digits becomes one byte. 2400 is 0, 24, 0, and 24 is 0x18, which gives
  // 0x1800; 50105 is 5, 1, 5 and gives 0x50105. A negative answer is stored as 0.
  const struct
  {
    const char* name;
    intptr_t decimal;
    int kind;
    int packed;
  } cases[] = {
      {"Reaper", 2400, HostKindReaper, 0x1800},
      {"Cubase", 50105, HostKindCubase, 0x50105},
      {"Nameless", 0, HostKindUnknown, 0},
      {"Odd", -5, HostKindUnknown, 0},  // not a version
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.productName = c.name;
    host.vendorVersion = c.decimal;
    PluginInstance instance;
    TestPlugin& plug = *instance.Plug();
    // Creation alone does not identify the host. This state is separate from HostKindUnknown, so a
    // host that was asked but not recognised is not asked again.
    EXPECT_EQ(plug.hostKind, HostKindNotIdentified);
    EXPECT_EQ(plug.IdentifyHost(), c.kind) << c.name;
    EXPECT_EQ(plug.hostVersion, c.packed) << c.name;
    // The second call must answer from the stored result; the counts below stay at 1 after both
    // calls.
    EXPECT_EQ(plug.IdentifyHost(), c.kind);
    EXPECT_EQ(host.Count(audioMasterGetProductString), 1);
    EXPECT_EQ(host.Count(audioMasterGetVendorVersion), 1);
    EXPECT_TRUE(host.Requests(audioMasterGetProductString)[0].hadPointer);
  }
}

TEST(HostIdentification, EmptyNameIsUnknownWithoutVersionRequest)
{
  FakeHost host;
  // The host would report a real version if asked, so a hostVersion of 0 shows that the request
  // was skipped.
  host.vendorVersion = 2400;
  PluginInstance instance;
  EXPECT_EQ(instance.Plug()->IdentifyHost(), HostKindUnknown);
  EXPECT_EQ(instance.Plug()->hostVersion, 0);
  EXPECT_EQ(host.Count(audioMasterGetVendorVersion), 0);
}

TEST(HostIdentification, UnterminatedProductNameIsReadWithinItsBuffer)
{
  FakeHost host;
  // 300 characters leave no room for a terminator in 256 bytes, so the search has to stop at its
  // own limit instead of relying on a final zero.
  host.productName = std::string(300, 'x');  // the fake fills all 256 bytes
  PluginInstance instance;
  EXPECT_EQ(instance.Plug()->IdentifyHost(), HostKindUnknown);
}

TEST(PrepareForHost, RunsOnceAndKeepsStereoForSomeHosts)
{
  const struct
  {
    const char* name;
    bool inputsCut;
  } cases[] = {{"Forte", true}, {"Audition", true}, {"Orion", true}, {"SAWStudio", true}, {"Reaper", false}};
  for (const auto& c : cases) {
    FakeHost host;
    host.productName = c.name;
    TestPluginOptions options;
    // Four channels each way are needed to see the cut, which takes inputs 2 and 3 and leaves the
    // first pair alone.
    options.layouts = "4-4";
    PluginInstance instance(options);
    TestPlugin& plug = *instance.Plug();
    // Opening the instance is what triggers identification and the channel adjustment.
    instance.Call(effOpen);
    EXPECT_TRUE(plug.HostPrepared());
    EXPECT_EQ(plug.IsInputConnected(2), !c.inputsCut) << c.name;
    EXPECT_EQ(plug.IsInputConnected(3), !c.inputsCut) << c.name;
    EXPECT_TRUE(plug.IsInputConnected(1));
    EXPECT_TRUE(plug.IsOutputConnected(3));
    // Cutting inputs changes only their connection state. The record still announces all four, and
    // the outputs stay connected.
    EXPECT_EQ(instance->numInputs, 4);
    EXPECT_EQ(plug.Calls("HostIdentified"), 1);

    // A second open must not repeat the preparation: the hook count and the host's request count
    // both stay at 1.
    instance.Call(effOpen);
    EXPECT_EQ(plug.Calls("HostIdentified"), 1);
    EXPECT_EQ(host.Count(audioMasterGetProductString), 1);
  }
}

TEST(PrepareForHost, InstrumentChannelsStayForEveryHost)
{
  // Forte and Orion are hosts that cut extra inputs in the test above; here there are no inputs
  // and only a stereo output, so nothing may be disconnected. The empty name covers an unknown
  // host.
  for (const char* name : {"Forte", "Orion", "Cubase", ""}) {
    FakeHost host;
    host.productName = name;
    PluginInstance instance;
    TestPlugin& plug = *instance.Plug();
    instance.Call(effOpen);
    EXPECT_TRUE(plug.IsOutputConnected(0)) << name;
    EXPECT_TRUE(plug.IsOutputConnected(1)) << name;
    EXPECT_EQ(instance->numInputs, 0);
    EXPECT_EQ(instance->numOutputs, 2);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // The plugin hands back pointers to its arrangements: the input one through the address passed
    // in the value argument, the output one through the pointer argument.
    instance.Call(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
    // With zero inputs the plugin still supplies an input arrangement, marked empty, rather than a
    // null pointer.
    EXPECT_EQ(in->type, kSpeakerArrEmpty);
    EXPECT_EQ(out->type, kSpeakerArrStereo);
  }
}

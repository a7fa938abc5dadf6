// clap-descriptor: the entry, the factory and the descriptor as a scanning
// host reads them, and the instance's answers to unknown ids.
// clap-ports: audio and note ports as the rules for them say.
#include <cstring>
#include <set>

#include "tools/hostkit/ClapModule.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// Null and empty text count as blank too. Only spaces and tabs are passed over, so a lone line
// break is not blank.
bool Blank(const char* text)
{
  if (!text)
    return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t')
      return false;
  return true;
}

// Each breach goes into the verdict and the checks go on, so one run can report several. d must
// not be null; the caller sees to that.
void CheckDescriptor(const clap_plugin_descriptor* d, Verdict& verdict)
{
  if (!clap_version_is_compatible(d->clap_version))
    verdict.Failf("the descriptor's CLAP version %u.%u is not 1.x", d->clap_version.major, d->clap_version.minor);
  if (Blank(d->id))
    verdict.Fail("the descriptor's id is blank");
  if (Blank(d->name))
    verdict.Fail("the descriptor's name is blank");
  if (!d->features) {
    // Without a list the loop below would read through a null pointer, so the check ends here.
    verdict.Fail("the descriptor has no feature list");
    return;
  }
  static const char* const kMain[] = {"instrument", "audio-effect", "note-effect", "note-detector", "analyzer"};
  int features = 0, main = 0;
  // The cap stops the walk through a list that lacks its null terminator. The terminator has to
  // sit in the first 256 slots: 255 names pass, while 256 leave the count at 256 and are reported
  // below.
  for (const char* const* f = d->features; *f && features < 256; ++f, ++features) {
    // Several main categories are accepted, and only a count of zero fails. The match is exact,
    // case included.
    for (const char* category : kMain)
      if (!std::strcmp(*f, category))
        ++main;
    if (Blank(*f))
      verdict.Fail("the feature list holds a blank entry");
  }
  if (features == 256)
    verdict.Fail("the feature list does not end with a null pointer within 256 entries");
  if (main == 0)
    verdict.Fail("the feature list names no main category (instrument, audio-effect, ...)");
}

}  // namespace

// Works in three stages: a library loaded here and asked through its entry and factory, then a
// create_plugin call that ought to fail, then a bench instance for the extension queries. A failed
// load ends the test, since the first two stages need the entry and factory.
TestResult RunClapDescriptor(ClapTestContext& context)
{
  Verdict verdict("clap-descriptor");
  hostkit::ClapModule module;
  std::string error;
  Breadcrumb("loading the library");
  if (!module.Load(context.path, &error)) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  const clap_plugin_entry* entry = module.Entry();
  // From 1.2 on a second init is answered true and balanced by its own deinit
  // (1.1 plugins may tear down at the first deinit).
  const clap_version version = entry->clap_version;
  if (version.major > 1 || (version.major == 1 && version.minor >= 2)) {
    Breadcrumb("entry init again");
    // Only an init that answered true gets a deinit; one after a refused init would be unbalanced.
    if (!entry->init(context.path.c_str()))
      verdict.Fail("a second entry init answered false");
    else
      entry->deinit();
  }
  if (entry->get_factory("com.tamblor.validator.no-such-factory"))
    verdict.Fail("get_factory answered an unknown factory id");
  const clap_plugin_factory* factory = module.Factory();
  const uint32_t count = factory->get_plugin_count(factory);
  if (count == 0)
    verdict.Fail("the factory lists no plugin");
  std::set<std::string> ids;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
    if (!d) {
      verdict.Failf("descriptor %u is null", i);
      continue;
    }
    CheckDescriptor(d, verdict);
    // insert answers false in second for an id already present. A null id is left out, as no
    // std::string can be built from it; CheckDescriptor has already reported it as blank.
    if (d->id && !ids.insert(d->id).second)
      verdict.Failf("two descriptors share the id %s", d->id);
  }
  // Valid indexes end at count - 1: with 3 descriptors, index 3 is the first that must answer
  // null.
  if (factory->get_plugin_descriptor(factory, count))
    verdict.Fail("a descriptor past the count is not null");

  hostkit::ClapHost host;
  host.Attach(nullptr);
  Breadcrumb("create_plugin with an unknown id");
  if (const clap_plugin* stray =
          factory->create_plugin(factory, host.Record(), "com.tamblor.validator.no-such-plugin")) {
    verdict.Fail("create_plugin answered an instance for an unknown id");
    // Nothing else owns this instance, so it is destroyed here, while the host record it was given
    // still exists.
    stray->destroy(stray);
  }

  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  const clap_plugin* p = bench->Instance();
  if (p->get_extension(p, "com.tamblor.validator.no-such-extension"))
    verdict.Fail("get_extension answered an unknown extension id");
  const clap_plugin_descriptor* first = module.FindDescriptor("");
  // The ids are compared as text, not the descriptors by address. The null tests come first
  // because strcmp must not be handed a null pointer.
  if (!p->desc || !p->desc->id || !first || std::strcmp(p->desc->id, first->id))
    verdict.Fail("the instance's descriptor is not the one it was created from");
  // Compat ids answer the same table as the stable ones.
  static const char* const kPairs[][2] = {{CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT},
                                          {CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT}};
  for (const auto& pair : kPairs) {
    const void* stable = p->get_extension(p, pair[0]);
    const void* compat = p->get_extension(p, pair[1]);
    // A plugin may answer one id of a pair or neither; only two different non-null tables fail.
    if (stable && compat && stable != compat)
      verdict.Failf("%s and %s answer different tables", pair[0], pair[1]);
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%u plugin(s), %s", count, bench->Plugin().Descriptor().id));
}

// Goes over the audio ports twice: the first pass checks each port and collects the ids, the
// second looks up in-place partners in them. Messages give a port's side and index, not its name,
// which may lack a terminator.
TestResult RunClapPorts(ClapTestContext& context)
{
  Verdict verdict("clap-ports");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = bench->Plugin();
  // Indexed by the bool input: ids[1] holds the inputs, ids[0] the outputs. An input and an output
  // may therefore share an id.
  std::set<clap_id> ids[2];
  for (bool input : {true, false}) {
    const char* side = input ? "input" : "output";
    const uint32_t count = plugin.AudioPortCount(input);
    for (uint32_t i = 0; i < count; ++i) {
      clap_audio_port_info info;
      if (!plugin.AudioPort(i, input, &info)) {
        verdict.Failf("audio %s %u: get answered false", side, i);
        continue;
      }
      if (!std::memchr(info.name, 0, sizeof info.name))
        verdict.Failf("audio %s %u: the name is not terminated", side, i);
      if (!ids[input].insert(info.id).second)
        verdict.Failf("audio %s %u: id %u is used twice", side, i, info.id);
      if ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) && i != 0)
        verdict.Failf("audio %s %u is main but not at index 0", side, i);
      if (info.channel_count == 0)
        verdict.Failf("audio %s %u has no channels", side, i);
      // A null port_type states no layout, so neither the stereo nor the mono rule applies to it.
      if (info.port_type && !std::strcmp(info.port_type, CLAP_PORT_STEREO) && info.channel_count != 2)
        verdict.Failf("audio %s %u is stereo with %u channels", side, i, info.channel_count);
      if (info.port_type && !std::strcmp(info.port_type, CLAP_PORT_MONO) && info.channel_count != 1)
        verdict.Failf("audio %s %u is mono with %u channels", side, i, info.channel_count);
    }
  }
  // In-place partners name a port of the other side.
  for (bool input : {true, false})
    for (uint32_t i = 0; i < plugin.AudioPortCount(input); ++i) {
      clap_audio_port_info info;
      // !input picks the opposite set, so both sides must have been collected first. A port whose
      // get failed above left no id, so a partner naming it is reported too.
      if (plugin.AudioPort(i, input, &info) && info.in_place_pair != CLAP_INVALID_ID &&
          !ids[!input].count(info.in_place_pair))
        verdict.Failf("audio %s %u pairs in place with id %u, which no %s port has", input ? "input" : "output", i,
                      info.in_place_pair, input ? "output" : "input");
    }
  std::set<clap_id> noteIds;
  for (uint32_t i = 0; i < plugin.NotePortCount(true); ++i) {
    clap_note_port_info info;
    if (!plugin.NotePort(i, true, &info)) {
      verdict.Failf("note input %u: get answered false", i);
      continue;
    }
    if (!noteIds.insert(info.id).second)
      verdict.Failf("note input %u: id %u is used twice", i, info.id);
    const uint32_t preferred = info.preferred_dialect;
    // A power of two has one bit set: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails. Zero needs its
    // own test, as the mask would also give 0.
    if (preferred == 0 || (preferred & (preferred - 1)) != 0)
      verdict.Failf("note input %u prefers %#x, not exactly one dialect", i, preferred);
    else if (!(info.supported_dialects & preferred))
      verdict.Failf("note input %u prefers a dialect (%#x) it does not support (%#x)", i, preferred,
                    info.supported_dialects);
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%u/%u audio ports, %u note inputs", plugin.AudioPortCount(true),
                               plugin.AudioPortCount(false), plugin.NotePortCount(true)));
}

}  // namespace validate

/*
 * Loads a VST 2 plugin and wraps its effect record in typed calls. Load creates the host side
 * first, runs the module's entry point and checks the record before handing the object out. Most
 * methods then go through Dispatch, while parameter values use the record's own function pointers.
 * The destructor undoes this in reverse: close the effect, detach the host, unload the module.
 */
#include "tools/hostkit/Plugin.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr size_t kTextBufferBytes = 4096;
constexpr size_t kMaxChunkBytes = 256u << 20;

// The casts to unsigned char matter, because tolower is undefined for negative values, which bytes
// above 0x7F can be where char is signed.
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error)
{
  std::unique_ptr<Plugin> plugin(new Plugin());
  if (!plugin->module.Load(path, error))
    return nullptr;
  plugin->host.reset(new HostCallback());
  // The entry point may already send requests through the callback, so the host has to be
  // reachable before it runs.
  plugin->host->BeginCreation();
  AEffect* created = plugin->module.Entry()(&HostCallback::Dispatch);
  if (!created) {
    // Releases the creation slot; effect is still null, so the destructor sends no close.
    plugin->host->EndCreation(nullptr);
    Fail(error, path + ": " + plugin->module.EntryName() + " returned no effect");
    return nullptr;
  }
  if (created->magic != kEffectMagic) {
    // Not closed: a record with the wrong magic cannot be trusted with a dispatcher call.
    plugin->host->EndCreation(nullptr);
    Fail(error, path + ": " + plugin->module.EntryName() + " returned a record without the VstP magic");
    return nullptr;
  }
  plugin->host->EndCreation(created);
  plugin->effect = created;
  if (created->numParams < 0 || created->numPrograms < 0 || created->numInputs < 0 || created->numOutputs < 0 ||
      !created->dispatcher) {
    Fail(error, path + ": the effect record has negative counts or no dispatcher");
    return nullptr;  // the destructor still closes it
  }
  return plugin;
}

// The close call runs plugin code that may still ask the host for things, so the host is detached
// only afterwards. The module goes last because that code lives in it.
Plugin::~Plugin()
{
  if (effect && effect->dispatcher)
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  effect = nullptr;
  if (host)
    host->Detach();
  module.Unload();
}

// Needs a non-null effect with a dispatcher, which Load has verified for the plugins it returns.
intptr_t Plugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void Plugin::Open()
{
  Dispatch(effOpen);
}

void Plugin::SetSampleRate(double rate)
{
  // The host learns the rate first, so a plugin that asks for it during the call gets the new
  // value. SetBlockSize keeps the same order.
  host->SetSampleRate(rate);
  Dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
}

void Plugin::SetBlockSize(int frames)
{
  host->SetBlockSize(frames);
  Dispatch(effSetBlockSize, 0, frames);
}

void Plugin::SetProcessPrecision(bool doublePrecision)
{
  Dispatch(effSetProcessPrecision, 0, doublePrecision ? 1 : 0);
}

// Processing starts only once the mains are on; Suspend sends the opposite pair in the opposite
// order.
void Plugin::Resume()
{
  Dispatch(effMainsChanged, 0, 1);
  Dispatch(effStartProcess);
}

void Plugin::Suspend()
{
  Dispatch(effStopProcess);
  Dispatch(effMainsChanged, 0, 0);
}

// The buffer is far larger than the nominal text widths, since plugins may write past those.
// Control characters become question marks, so a trailing newline shows as one; bytes from 0x80 up
// are kept.
std::string Plugin::ReadText(int32_t opcode, int32_t index)
{
  std::vector<char> buffer(kTextBufferBytes, 0);
  Dispatch(opcode, index, 0, buffer.data());
  // Guarantees a terminator even when the plugin filled the whole buffer.
  buffer.back() = 0;
  size_t n = strnlen(buffer.data(), kKeptTextLength);
  std::string text(buffer.data(), n);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  return text;
}

std::string Plugin::EffectName()
{
  return ReadText(effGetEffectName, 0);
}

std::string Plugin::VendorString()
{
  return ReadText(effGetVendorString, 0);
}

std::string Plugin::ProductString()
{
  return ReadText(effGetProductString, 0);
}

int32_t Plugin::VendorVersion()
{
  return int32_t(Dispatch(effGetVendorVersion));
}

int32_t Plugin::VstVersion()
{
  return int32_t(Dispatch(effGetVstVersion));
}

int32_t Plugin::Category()
{
  return int32_t(Dispatch(effGetPlugCategory));
}

bool Plugin::CanDo(const char* capability)
{
  // Only a positive answer counts as yes; 0 and negative answers both give false.
  return Dispatch(effCanDo, 0, 0, const_cast<char*>(capability)) > 0;
}

std::string Plugin::ParameterName(int index)
{
  // Bad indexes are stopped here and do not reach the plugin; the caller gets an empty string.
  return index >= 0 && index < ParameterCount() ? ReadText(effGetParamName, index) : std::string();
}

std::string Plugin::ParameterLabel(int index)
{
  return index >= 0 && index < ParameterCount() ? ReadText(effGetParamLabel, index) : std::string();
}

std::string Plugin::ParameterDisplay(int index)
{
  return index >= 0 && index < ParameterCount() ? ReadText(effGetParamDisplay, index) : std::string();
}

float Plugin::GetParameter(int index)
{
  // An unusable index or a missing function reads as 0, which the caller cannot tell from a real
  // 0.
  if (index < 0 || index >= ParameterCount() || !effect->getParameter)
    return 0.0f;
  return effect->getParameter(effect, index);
}

void Plugin::SetParameter(int index, float normalized)
{
  if (index >= 0 && index < ParameterCount() && effect->setParameter)
    effect->setParameter(effect, index, normalized);
}

bool Plugin::ParameterFromText(int index, const std::string& text)
{
  if (index < 0 || index >= ParameterCount())
    return false;
  return Dispatch(effString2Parameter, index, 0, const_cast<char*>(text.c_str())) != 0;
}

// Tries an exact name, then one that ignores case, then a decimal index, so a parameter named "7"
// wins over index 7. Among duplicate names the lowest index is returned, and -1 means no match.
int Plugin::FindParameter(const std::string& nameOrIndex)
{
  const int count = ParameterCount();
  for (int i = 0; i < count; ++i)
    if (ParameterName(i) == nameOrIndex)
      return i;
  for (int i = 0; i < count; ++i)
    if (SameIgnoringCase(ParameterName(i), nameOrIndex))
      return i;
  // At most nine digits are accepted, so the largest value, 999999999, still fits an int.
  if (!nameOrIndex.empty() && nameOrIndex.find_first_not_of("0123456789") == std::string::npos &&
      nameOrIndex.size() < 10) {
    int index = std::atoi(nameOrIndex.c_str());
    if (index < count)
      return index;
  }
  return -1;
}

int Plugin::CurrentProgram()
{
  return int(Dispatch(effGetProgram));
}

void Plugin::SetProgram(int index)
{
  // The program number travels in the value argument, and the index argument stays 0.
  Dispatch(effSetProgram, 0, index);
}

std::string Plugin::ProgramName()
{
  return ReadText(effGetProgramName, 0);
}

std::string Plugin::ProgramNameIndexed(int index, bool* answered)
{
  std::vector<char> buffer(kTextBufferBytes, 0);
  intptr_t result = Dispatch(effGetProgramNameIndexed, index, 0, buffer.data());
  // Lets the caller tell an unsupported request from a program whose name is empty.
  if (answered)
    *answered = result != 0;
  buffer.back() = 0;
  std::string text(buffer.data(), strnlen(buffer.data(), kKeptTextLength));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  return text;
}

void Plugin::SetProgramName(const std::string& name)
{
  // Hosts pass names of at most the nominal width; longer ones are cut here.
  char field[kVstMaxProgNameLen + 1] = {};
  // strncpy adds no terminator when the name fills the width; the extra zeroed byte in field
  // provides it.
  std::strncpy(field, name.c_str(), kVstMaxProgNameLen);
  Dispatch(effSetProgramName, 0, 0, field);
}

bool Plugin::GetChunk(bool isProgram, std::string* out, std::string* error)
{
  void* data = nullptr;
  // The plugin sets data to memory of its own and returns the size; the bytes are copied out below
  // so the result does not depend on that memory.
  intptr_t size = Dispatch(effGetChunk, isProgram ? 1 : 0, 0, &data);
  if (size <= 0 || !data)
    return Fail(error, "the plugin handed no state chunk");
  if (size_t(size) > kMaxChunkBytes)
    return Fail(error, "the plugin's state chunk is implausibly large (" + std::to_string(size) + " bytes)");
  out->assign(static_cast<const char*>(data), size_t(size));
  return true;
}

bool Plugin::SetChunk(bool isProgram, const std::string& bytes)
{
  // The plugin reads (and may scribble on) a copy; the caller keeps its bytes.
  std::vector<char> copy(bytes.begin(), bytes.end());
  // The extra byte gives the plugin a valid pointer even for an empty chunk. It is not part of the
  // size passed: 3 bytes make a copy of 4 and a size of 3.
  copy.push_back(0);
  if (isProgram)
    Dispatch(effBeginSetProgram);
  bool accepted = Dispatch(effSetChunk, isProgram ? 1 : 0, intptr_t(bytes.size()), copy.data()) != 0;
  // Sent even when the chunk was refused, so that every begin has its end. Bank chunks get
  // neither.
  if (isProgram)
    Dispatch(effEndSetProgram);
  return accepted;
}

}  // namespace hostkit

// decimal-comma-locale: with the C locale switched to one that writes a
// decimal comma, a value given back as its own display text and a chunk saved
// in one locale and loaded in the other must mean what they meant under C.
// Display texts that follow the locale are only noted: hosts show them as
// they are.
#include <clocale>
#include <cmath>
#include <cstring>

#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

#ifdef _WIN32
const char* const kCommaLocales[] = {"German", "de-DE", "de_DE", "German_Germany.1252", "French"};
#else
const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"};
#endif

const char* SwitchToCommaLocale()
{
  for (const char* name : kCommaLocales) {
    if (!std::setlocale(LC_ALL, name))
      continue;
    const lconv* conventions = std::localeconv();
    if (conventions && conventions->decimal_point && !std::strcmp(conventions->decimal_point, ","))
      return name;
  }
  std::setlocale(LC_ALL, "C");
  return nullptr;
}

// What a host sees at a fixed list of values: every text, and the value each
// display text gives back through text-to-value (from a value far away, so a
// refused text reads back as that value in every locale).
struct TextSnapshot
{
  std::vector<std::string> texts;
  std::vector<std::string> shown;  // per param and value, the display given back
  std::vector<float> readBack;
};

TextSnapshot Snapshot(PluginInstance& plugin, const std::vector<float>& values)
{
  TextSnapshot snapshot;
  snapshot.texts.push_back(plugin.QueryText(effGetEffectName).text);
  for (int p = 0; p < plugin.ProgramCount() && p < 16; ++p)
    snapshot.texts.push_back(plugin.QueryText(effGetProgramNameIndexed, p).text);
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    snapshot.texts.push_back(plugin.QueryText(effGetParamName, i).text);
    for (float value : values) {
      plugin.SetParameter(i, value);
      std::string shown = plugin.QueryText(effGetParamDisplay, i).text;
      snapshot.texts.push_back(shown);
      snapshot.texts.push_back(plugin.QueryText(effGetParamLabel, i).text);
      plugin.SetParameter(i, value < 0.5f ? 1.0f : 0.0f);
      plugin.SetParameterText(i, shown.c_str());
      snapshot.shown.push_back(shown);
      snapshot.readBack.push_back(plugin.GetParameter(i));
    }
  }
  return snapshot;
}

void SetValues(PluginInstance& plugin, const std::vector<float>& values)
{
  for (int i = 0; i < plugin.ParameterCount(); ++i)
    plugin.SetParameter(i, values[i]);
}

// A chunk saved by `source` loaded into a new instance; the new one, or null
// with the failure noted.
std::unique_ptr<PluginInstance> LoadInto(const TestContext& context, const std::vector<uint8_t>& chunk,
                                         Verdict* verdict)
{
  std::string error;
  std::unique_ptr<PluginInstance> target = context.NewInstance(&error);
  if (!target) {
    verdict->Fail(error);
    return nullptr;
  }
  target->Configure(44100, 512);
  target->LoadChunk(false, chunk);
  return target;
}

void CompareTexts(const TextSnapshot& expected, const TextSnapshot& seen, const char* which, const char* locale,
                  int params, int valuesPerParam, Verdict* verdict)
{
  for (size_t t = 0; t < expected.texts.size() && t < seen.texts.size(); ++t)
    if (seen.texts[t] != expected.texts[t]) {
      verdict->Note(Format("%s: texts follow the process locale (\"%s\" under C, \"%s\" under %s)", which,
                           expected.texts[t].c_str(), seen.texts[t].c_str(), locale));
      break;
    }
  for (size_t n = 0; n < expected.readBack.size() && n < seen.readBack.size(); ++n) {
    if (std::fabs(seen.readBack[n] - expected.readBack[n]) <= kValueTolerance)
      continue;
    if (std::isnan(seen.readBack[n]) && std::isnan(expected.readBack[n]))
      continue;
    const int param = static_cast<int>(n) / valuesPerParam;
    if (param >= params)
      break;
    verdict->Failf("%s: param %d: its display \"%s\" given back as text gives %g under %s, but \"%s\" gives %g under C",
                   which, param, seen.shown[n].c_str(), seen.readBack[n], locale, expected.shown[n].c_str(),
                   expected.readBack[n]);
    break;
  }
}

}  // namespace

TestResult RunDecimalCommaLocale(TestContext& context)
{
  Verdict verdict("decimal-comma-locale");
  std::vector<float> values = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < context.level; ++i)
    values.push_back(RandomUnit(context.random));
  std::string error;
  std::unique_ptr<PluginInstance> plain = context.NewInstance(&error);
  if (!plain) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  plain->Configure(44100, 512);
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  TextSnapshot expected = Snapshot(*plain, values);
  const std::vector<int> settable = SettableParameters(*plain);
  std::vector<float> chunkValues;
  for (int i = 0; i < plain->ParameterCount(); ++i)
    chunkValues.push_back(RandomUnit(context.random));
  SetValues(*plain, chunkValues);
  const std::vector<SeenParameter> saved = ReadSeen(*plain);
  const std::vector<uint8_t> chunkUnderC = plain->SaveChunk(false);

  const char* locale = SwitchToCommaLocale();
  if (!locale) {
    std::setlocale(LC_ALL, previous.c_str());
    return verdict.Skip("no locale with a decimal comma is installed");
  }
  // Both an instance made under the new locale and the one made before it.
  std::unique_ptr<PluginInstance> comma = context.NewInstance(&error);
  TextSnapshot fresh, same;
  std::vector<uint8_t> chunkUnderComma;
  std::unique_ptr<PluginInstance> loadedUnderComma;
  if (comma) {
    comma->Configure(44100, 512);
    fresh = Snapshot(*comma, values);
    SetValues(*comma, chunkValues);
    chunkUnderComma = comma->SaveChunk(false);
  }
  same = Snapshot(*plain, values);
  if (!chunkUnderC.empty())
    loadedUnderComma = LoadInto(context, chunkUnderC, &verdict);
  std::setlocale(LC_ALL, "C");
  std::unique_ptr<PluginInstance> loadedUnderC;
  if (!chunkUnderComma.empty())
    loadedUnderC = LoadInto(context, chunkUnderComma, &verdict);
  std::setlocale(LC_ALL, previous.c_str());
  if (!comma) {
    verdict.Fail(error);
    return verdict.Finish("");
  }

  const int params = plain->ParameterCount();
  CompareTexts(expected, fresh, "new instance", locale, params, static_cast<int>(values.size()), &verdict);
  CompareTexts(expected, same, "same instance", locale, params, static_cast<int>(values.size()), &verdict);
  // Both loaded instances are read under C, like the instance that saved.
  std::setlocale(LC_ALL, "C");
  if (loadedUnderComma) {
    std::string problem = CompareSeen(ReadSeen(*loadedUnderComma), saved, settable,
                                      Format("chunk saved under C, loaded under %s", locale));
    if (!problem.empty())
      verdict.Fail(problem);
  }
  if (loadedUnderC) {
    std::string problem =
        CompareSeen(ReadSeen(*loadedUnderC), saved, settable, Format("chunk saved under %s, loaded under C", locale));
    if (!problem.empty())
      verdict.Fail(problem);
  }
  std::setlocale(LC_ALL, previous.c_str());
  std::string detail = Format("%zu texts and %zu text round trips under \"%s\"", expected.texts.size(),
                              expected.readBack.size(), locale);
  if (!chunkUnderC.empty())
    detail += ", chunks across locales";
  return verdict.Finish(detail);
}

}  // namespace validate

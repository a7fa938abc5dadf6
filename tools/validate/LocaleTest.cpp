// decimal-comma-locale: with the C locale switched to one that writes a
// decimal comma, every text the plugin shows stays as it was.
#include <clocale>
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
    if (!std::setlocale(LC_ALL, name)) continue;
    const lconv* conventions = std::localeconv();
    if (conventions && conventions->decimal_point && !std::strcmp(conventions->decimal_point, ",")) return name;
  }
  std::setlocale(LC_ALL, "C");
  return nullptr;
}

// Every text at a fixed list of values, and what text-to-value makes of the
// shown text (−1 when the plugin refuses texts).
struct TextSnapshot
{
  std::vector<std::string> texts;
  std::vector<float> parsed;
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
      snapshot.texts.push_back(plugin.QueryText(effGetParamDisplay, i).text);
      snapshot.texts.push_back(plugin.QueryText(effGetParamLabel, i).text);
    }
    plugin.SetParameter(i, values[values.size() / 2]);
    std::string shown = plugin.QueryText(effGetParamDisplay, i).text;
    snapshot.parsed.push_back(plugin.SetParameterText(i, shown.c_str()) ? plugin.GetParameter(i) : -1.0f);
  }
  return snapshot;
}

}  // namespace

TestResult RunDecimalCommaLocale(TestContext& context)
{
  Verdict verdict("decimal-comma-locale");
  std::vector<float> values = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < context.level; ++i) values.push_back(RandomUnit(context.random));
  std::string error;
  std::unique_ptr<PluginInstance> plain = context.NewInstance(&error);
  if (!plain) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  plain->Configure(44100, 512);
  std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  TextSnapshot expected = Snapshot(*plain, values);

  const char* locale = SwitchToCommaLocale();
  if (!locale) {
    std::setlocale(LC_ALL, previous.c_str());
    return verdict.Skip("no locale with a decimal comma is installed");
  }
  // Both an instance made under the new locale and the one made before it.
  std::unique_ptr<PluginInstance> comma = context.NewInstance(&error);
  TextSnapshot fresh, same;
  if (comma) {
    comma->Configure(44100, 512);
    fresh = Snapshot(*comma, values);
  }
  same = Snapshot(*plain, values);
  std::setlocale(LC_ALL, previous.c_str());
  if (!comma) {
    verdict.Fail(error);
    return verdict.Finish("");
  }

  for (const TextSnapshot* seen : {&fresh, &same}) {
    const char* which = seen == &fresh ? "new instance" : "same instance";
    for (size_t t = 0; t < expected.texts.size() && t < seen->texts.size(); ++t)
      if (seen->texts[t] != expected.texts[t]) {
        verdict.Failf("%s under %s: \"%s\" became \"%s\"", which, locale, expected.texts[t].c_str(),
                      seen->texts[t].c_str());
        break;
      }
    for (size_t i = 0; i < expected.parsed.size() && i < seen->parsed.size(); ++i)
      if (seen->parsed[i] != expected.parsed[i]) {
        verdict.Failf("%s under %s: param %zu text-to-value gives %g, under C %g", which, locale, i,
                      seen->parsed[i], expected.parsed[i]);
        break;
      }
  }
  return verdict.Finish(Format("%zu texts under \"%s\"", expected.texts.size(), locale));
}

}  // namespace validate

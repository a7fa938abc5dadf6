/*
 * Turns a table of presets into one program file for each row, using the plugin itself to
 * translate the texts into its state. RunPresets reads the table, opens the plugin, then lets
 * ApplyRow set up each row and captures the result in memory. Files are written in a second pass,
 * after all rows have passed.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/PresetFile.h"
#include "tools/hostkit/PresetTable.h"
#include "tools/hostkit/PresetTransfer.h"

namespace {

// Hosts show program names in 24 characters.
constexpr size_t kLongestProgramName = 24;

// Sets every column's parameter from its text and insists that the plugin
// then shows exactly that text, so the file holds what the table says.
bool ApplyRow(hostkit::Plugin& plugin, const hostkit::PresetTable& table, const hostkit::PresetTableRow& row)
{
  const std::string where = "row '" + row.name + "' (line " + std::to_string(row.line) + "): ";
  // The length is counted in bytes: 24 pass, 25 are refused.
  if (row.name.size() > kLongestProgramName) {
    ReportError(where + "the name is longer than " + std::to_string(kLongestProgramName) + " characters");
    return false;
  }
  for (size_t column = 0; column < table.parameterNames.size(); ++column) {
    const std::string& name = table.parameterNames[column];
    const int index = plugin.FindParameter(name);
    // FindParameter also takes numbers, so a column headed "3" could find a parameter of another
    // name; comparing the names rules that out.
    if (index < 0 || plugin.ParameterName(index) != name) {
      ReportError("the plugin has no parameter named '" + name + "'");
      return false;
    }
    // Values are matched to names by column position, so a row needs as many values as the table
    // has names.
    const std::string& text = row.values[column];
    // The comparison is exact: if "0.5" is set and the plugin shows "0.50", the row is refused.
    if (!plugin.ParameterFromText(index, text) || plugin.ParameterDisplay(index) != text) {
      ReportError(where + name + " shows '" + plugin.ParameterDisplay(index) + "' after setting '" + text + "'");
      return false;
    }
  }
  return true;
}

}  // namespace

int RunPresets(const HostOptions& options)
{
  hostkit::PresetTable table;
  std::string error;
  if (!hostkit::ReadPresetTable(options.filePath, &table, &error)) {
    ReportError(error);
    return 1;
  }
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  // With equal counts and distinct column names each row sets every parameter, so no value is left
  // over from the row before.
  if (int(table.parameterNames.size()) != plugin->ParameterCount()) {
    ReportError("the table has " + std::to_string(table.parameterNames.size()) + " parameter columns, the plugin " +
                std::to_string(plugin->ParameterCount()) + " parameters");
    return 1;
  }
  // Every row is checked before the first file is written, so a fault
  // leaves the folder as it was.
  std::vector<hostkit::FxProgram> programs(table.rows.size());
  // All rows go through the same plugin, so each must be captured before the next one changes its
  // parameters.
  for (size_t i = 0; i < table.rows.size(); ++i) {
    if (!ApplyRow(*plugin, table, table.rows[i]))
      return 1;
    if (!hostkit::CaptureProgram(*plugin, false, &programs[i], &error)) {
      ReportError(error);
      return 1;
    }
    programs[i].name = table.rows[i].name;
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    const std::string path = options.otherFilePath + "/" + hostkit::PresetFileName(table, i);
    const std::string bytes = hostkit::SerializeFxProgram(programs[i]);
    // Each file is written atomically, but not the set: if a later write fails, the files before
    // it stay.
    if (!hostkit::WriteFileAtomically(path, bytes.data(), bytes.size(), &error)) {
      ReportError(error);
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  return 0;
}

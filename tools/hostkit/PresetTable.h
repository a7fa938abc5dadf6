#pragma once
#include <string>
#include <vector>

namespace hostkit {

// A table of presets in plain text: a header row naming the columns, then one
// row per preset, cells separated by '|'. The first column is the preset's
// name, the last a line describing it, every column between holds a
// parameter's value as the plugin displays it, headed by the parameter's name.
// Blank lines and lines starting with '#' are ignored.
struct PresetTableRow
{
  int line = 0;  // in the file, for messages
  std::string name;
  std::vector<std::string> values;  // one per parameter column
  std::string character;
};

struct PresetTable
{
  std::vector<std::string> parameterNames;  // the header's middle columns
  std::vector<PresetTableRow> rows;

  // Index of the parameter column with this name, or -1.
  int ColumnOf(const std::string& parameterName) const;
};

// False with a message naming the line for a ragged row or an empty cell. Any thread.
bool ParsePresetTable(const std::string& text, PresetTable* out, std::string* error);
bool ReadPresetTable(const std::string& path, PresetTable* out, std::string* error);

// "01 Classic Boom.fxp" for the first row: numbered so a file dialog lists
// the presets in table order.
std::string PresetFileName(const PresetTable& table, size_t row);

}  // namespace hostkit

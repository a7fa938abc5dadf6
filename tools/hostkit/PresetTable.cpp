/*
 * Reads the plain-text preset table. ParsePresetTable walks the text line by line, Cells splits
 * each kept line at its bars, and the first kept line becomes the header that fixes the cell count
 * for the rows after it. The error argument must point to a string, as messages are written
 * straight through it.
 */
#include "tools/hostkit/PresetTable.h"

#include <cstdio>

#include "tools/hostkit/AtomicFile.h"

namespace hostkit {

namespace {

constexpr size_t kMaxTableBytes = 1u << 20;

// The carriage return counts as a blank, so files with CRLF line ends parse the same.
std::string Trimmed(const std::string& text)
{
  const char* blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// There is one more cell than bars: "a | b |" gives "a", "b" and an empty third cell, which a
// preset row then refuses.
std::vector<std::string> Cells(const std::string& line)
{
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    cells.push_back(Trimmed(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos)
      return cells;
    start = bar + 1;
  }
}

bool Fail(std::string* error, int line, const std::string& what)
{
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

int PresetTable::ColumnOf(const std::string& parameterName) const
{
  for (size_t i = 0; i < parameterNames.size(); ++i)
    if (parameterNames[i] == parameterName)
      return int(i);
  return -1;
}

bool ParsePresetTable(const std::string& text, PresetTable* out, std::string* error)
{
  *out = PresetTable{};
  bool haveHeader = false;
  size_t columns = 0;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    // Steps over the newline; a last line without one puts start past the end, which stops the
    // loop.
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line's real place
    // in the file.
    ++lineNumber;
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> cells = Cells(line);
    if (!haveHeader) {
      if (cells.size() < 3)
        return Fail(error, lineNumber, "the header needs a name column, parameter columns and a character column");
      out->parameterNames.assign(cells.begin() + 1, cells.end() - 1);
      columns = cells.size();
      haveHeader = true;
      continue;
    }
    if (cells.size() != columns)
      return Fail(error, lineNumber,
                  std::to_string(cells.size()) + " cells where the header has " + std::to_string(columns));
    for (const std::string& cell : cells)
      if (cell.empty())
        return Fail(error, lineNumber, "empty cell");
    PresetTableRow row;
    row.line = lineNumber;
    row.name = cells.front();
    row.character = cells.back();
    row.values.assign(cells.begin() + 1, cells.end() - 1);
    out->rows.push_back(std::move(row));
  }
  if (!haveHeader)
    return Fail(error, lineNumber, "no header row");
  return true;
}

bool ReadPresetTable(const std::string& path, PresetTable* out, std::string* error)
{
  std::string text;
  if (!ReadWholeFile(path, &text, kMaxTableBytes, error))
    return false;
  if (!ParsePresetTable(text, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// row is zero-based and must be below rows.size(). Row 0 gives "01 ", row 99 gives "100 ".
std::string PresetFileName(const PresetTable& table, size_t row)
{
  char number[16];
  std::snprintf(number, sizeof number, "%02zu ", row + 1);
  return number + table.rows[row].name + ".fxp";
}

}  // namespace hostkit

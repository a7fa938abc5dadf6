// The art generator draws the background's wells, pockets and labels from
// tools/art/layout.table; the editor places its controls in C++. Each row of
// the table must name a control of the editor at exactly its bounds, and every
// control must have a row, or the pictures and the controls drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
struct LayoutRow
{
  int index;
  std::string name;
  IBounds bounds;
};

std::vector<LayoutRow> ReadLayoutTable(const char* path)
{
  std::vector<LayoutRow> rows;
  std::ifstream table(path);
  std::string line;
  while (std::getline(table, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    LayoutRow row{};
    if (fields >> row.index >> row.name >> row.bounds.left >> row.bounds.top >> row.bounds.right >> row.bounds.bottom)
      rows.push_back(row);
  }
  return rows;
}
}  // namespace

TEST(EditorArtAgreement, EveryControlStandsWhereTheArtIsDrawnForIt)
{
  const std::vector<LayoutRow> rows = ReadLayoutTable(TAMBLOR_LAYOUT_TABLE);
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(static_cast<int>(rows.size()), editor->ControlCount()) << "one row per control";
  for (const LayoutRow& row : rows) {
    ASSERT_GE(row.index, 0) << row.name;
    ASSERT_LT(row.index, editor->ControlCount()) << row.name;
    EXPECT_EQ(editor->Control(row.index)->Bounds(), row.bounds) << row.name;
  }
  EXPECT_EQ(IBounds(0, 0, editor->Width(), editor->Height()), rows.front().bounds) << "the background is the editor";
}

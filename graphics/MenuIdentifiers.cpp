/*
 * Numbers the entries of a menu tree and maps a chosen identifier back to its menu and position.
 * RecordMenuChoice rebuilds the blocks from the tree, so the entries must not change between
 * showing the menu and recording the choice.
 */
#include "graphics/MenuIdentifiers.h"

#include <cstdio>

namespace {

void AssignBlocks(IChoiceMenu* menu, int* counter, std::vector<IMenuBlock>* blocks)
{
  blocks->push_back(IMenuBlock{menu, *counter});
  *counter += static_cast<int>(menu->entries.size());
  // The counter is already past this menu's own entries: after 3 entries the first submenu starts
  // at 3, and if that holds 2 plain entries, the next starts at 5.
  for (IChoiceEntry& entry : menu->entries) {
    if (EntryShowsSubmenu(entry))
      AssignBlocks(entry.submenu.get(), counter, blocks);
  }
}

}  // namespace

bool EntryShowsSubmenu(const IChoiceEntry& entry)
{
  return entry.submenu != nullptr && (entry.flags & ChoiceSeparator) == 0;
}

std::vector<IMenuBlock> AssignMenuBlocks(IChoiceMenu* menu)
{
  std::vector<IMenuBlock> blocks;
  int counter = 0;
  if (menu != nullptr)
    AssignBlocks(menu, &counter, &blocks);
  return blocks;
}

IChoiceMenu* RecordMenuChoice(IChoiceMenu* menu, int identifier)
{
  for (const IMenuBlock& block : AssignMenuBlocks(menu)) {
    const int count = static_cast<int>(block.menu->entries.size());
    if (identifier >= block.first && identifier < block.first + count) {
      block.menu->chosenIndex = identifier - block.first;
      return block.menu;
    }
  }
  return nullptr;
}

std::string MenuEntryText(int numbering, int position, const std::string& text)
{
  const char* format = nullptr;
  switch (numbering) {
    case 1:
      format = "%1d: ";
      break;
    case 2:
      format = "%02d: ";
      break;
    case 3:
      format = "%03d: ";
      break;
    default:
      return text;
  }
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, format, position);
  // The text is appended, not formatted, so percent signs and long texts come through unchanged.
  return prefix + text;
}

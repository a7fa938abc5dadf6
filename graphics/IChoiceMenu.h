#pragma once
#include <memory>
#include <string>
#include <vector>

enum IChoiceEntryFlag
{
  ChoiceGreyed = 1,  // disabled and greyed
  ChoiceDisabled = 2,
  ChoiceChecked = 4,
  ChoiceSeparator = 8
};

struct IChoiceMenu;

// One entry of a popup menu built by the core and shown by the window.
struct IChoiceEntry
{
  std::string text;
  int flags = 0;
  std::unique_ptr<IChoiceMenu> submenu;
};

// numbering: 0 plain texts; 1, 2, 3 prefix each entry with its 1-based
// position as "%1d: %s", "%02d: %s", "%03d: %s". GUI thread.
struct IChoiceMenu
{
  int numbering = 0;
  int chosenIndex = -1;
  std::vector<IChoiceEntry> entries;

  // Appends an entry and answers it.
  IChoiceEntry& AddEntry(const char* text, int flags = 0)
  {
    entries.emplace_back();
    entries.back().text = text ? text : "";
    entries.back().flags = flags;
    return entries.back();
  }
};

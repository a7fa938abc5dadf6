#pragma once
// Command identifiers of a native popup menu built from an IChoiceMenu.
// Each menu takes one block of identifiers for its entries (a separator and a
// submenu entry use one up too); its submenus follow in entry order, each
// taking its block when it is built. Identifiers count from 0. A separator
// shows no submenu, so a submenu it carries takes no block either.
#include <string>
#include <vector>

#include "graphics/IChoiceMenu.h"

struct IMenuBlock
{
  IChoiceMenu* menu;
  int first;  // identifier of the menu's entry 0
};

// Any thread. Whether the entry is shown as a submenu (not a separator, and has one).
bool EntryShowsSubmenu(const IChoiceEntry& entry);

// GUI thread. The blocks of menu and all its submenus, in build order.
std::vector<IMenuBlock> AssignMenuBlocks(IChoiceMenu* menu);

// GUI thread. The menu whose block holds identifier, with its chosenIndex set
// to the entry's position; null, changing nothing, when no block holds it.
IChoiceMenu* RecordMenuChoice(IChoiceMenu* menu, int identifier);

// Any thread. An entry's shown text: the text itself for numbering 0 (and any
// unknown numbering), else position (1-based) and text as "%1d: %s",
// "%02d: %s" or "%03d: %s" for numbering 1, 2 or 3.
std::string MenuEntryText(int numbering, int position, const std::string& text);

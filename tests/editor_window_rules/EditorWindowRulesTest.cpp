// Rules of the editor window that need no window: key and wheel translation,
// text-entry filtering and commit values, menu identifiers,
// file-chooser filters and folder texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/IParameter.h"
#include "graphics/EntryRules.h"
#include "graphics/MenuIdentifiers.h"
#include "win/FileFilter.h"
#include "win/FolderPath.h"
#include "win/KeyTranslation.h"

TEST(KeyTranslation, MapsArrowsSpaceDigitsAndLettersOnly)
{
  struct Case
  {
    unsigned int virtualKey;
    int key;
  };
  const Case cases[] = {
      {0x20, 0},
      {0x26, 1},
      {0x28, 2},
      {0x25, 3},
      {0x27, 4},
      {0x30, 5},
      {0x39, 14},
      {0x41, 15},
      {0x5A, 40},
      {0x4D, 27},
      // Not keys of ours: 0x61 (numeric pad 1) is no digit; F1, Return, Shift, Escape.
      {0x2F, -1},
      {0x3A, -1},
      {0x40, -1},
      {0x5B, -1},
      {0x61, -1},
      {0x70, -1},
      {0x0D, -1},
      {0x10, -1},
      {0x1B, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateVirtualKey(c.virtualKey), c.key) << std::hex << c.virtualKey;
}

TEST(KeyTranslation, WheelCountsWholeNotchesTowardZero)
{
  EXPECT_EQ(WheelNotches(60), 0);
  EXPECT_EQ(WheelNotches(-60), 0);
  EXPECT_EQ(WheelNotches(120), 1);
  EXPECT_EQ(WheelNotches(359), 2);
  EXPECT_EQ(WheelNotches(-240), -2);
  EXPECT_EQ(WheelNotches(-359), -2);
}

TEST(EntryCharacters, FilteredByParameterKind)
{
  struct Case
  {
    int kind;
    unsigned int character;
    bool kept;
  };
  const Case cases[] = {
      {KindInt, '7', true},       {KindInt, '-', true},    {KindInt, '+', true},     {KindInt, '.', false},
      {KindInt, 'a', false},      {KindInt, ' ', false},   {KindInt, 8, true},  // backspace
      {KindBool, '1', true},      {KindBool, 'o', false},  {KindEnum, '.', false},   {KindEnum, '3', true},
      {KindDouble, '.', true},    {KindDouble, '9', true}, {KindDouble, 'e', false}, {KindDouble, ',', false},
      {KindDouble, 0xE9, false},                                                    // bytes above 127 never pass
      {KindDouble, 0x1B9, false}, {KindNone, 'x', true},   {KindNone, 0xE9, true},  // a parameter not set up takes
                                                                                    // everything
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryAcceptsCharacter(c.kind, c.character), c.kept) << "kind " << c.kind << " char " << c.character;
  }
}

TEST(EntryCommit, IntegerAndContinuousTextsReadTheirLeadingNumber)
{
  IParameter tune;
  tune.SetupInt("Tune", 0, -12, 12, "");
  EXPECT_DOUBLE_EQ(TypedEntryValue(tune, "5"), 17.0 / 24.0);
  EXPECT_DOUBLE_EQ(TypedEntryValue(tune, "-12"), 0.0);
  EXPECT_DOUBLE_EQ(TypedEntryValue(tune, "40"), 1.0);  // clamped to the maximum
  EXPECT_DOUBLE_EQ(TypedEntryValue(tune, ""), 0.5);    // no number reads as 0
  EXPECT_DOUBLE_EQ(TypedEntryValue(tune, "+"), 0.5);

  IParameter decay;
  decay.SetupDouble("Decay", 0.5, 0.0, 2.0, 0.01, "");
  EXPECT_DOUBLE_EQ(TypedEntryValue(decay, "1.5"), 0.75);
  EXPECT_DOUBLE_EQ(TypedEntryValue(decay, "0.5xyz"), 0.25);
  EXPECT_DOUBLE_EQ(TypedEntryValue(decay, "-3"), 0.0);  // clamped to the minimum
}

TEST(EntryCommit, SwitchAndListTextsAreLookedUpOrCommitZero)
{
  IParameter learn;
  learn.SetupBool("Learn", false, "");
  EXPECT_DOUBLE_EQ(TypedEntryValue(learn, "on"), 1.0);
  EXPECT_DOUBLE_EQ(TypedEntryValue(learn, "off"), 0.0);
  learn.SetValue(1.0);
  EXPECT_DOUBLE_EQ(TypedEntryValue(learn, "On"), 0.0);  // exact match only
  EXPECT_DOUBLE_EQ(TypedEntryValue(learn, "1"), 0.0);   // a number is no display text

  IParameter list;
  list.SetupInt("Mode", 2, 1, 3, "");
  list.AddDisplayText(1, "low");
  list.AddDisplayText(3, "high");
  // Integer parameters with texts still read numbers (only off/on and lists look up).
  EXPECT_DOUBLE_EQ(TypedEntryValue(list, "3"), 1.0);
  EXPECT_DOUBLE_EQ(TypedEntryValue(list, "high"), 0.0);  // no number: 0, clamped to 1
}

TEST(MenuIdentifiers, NumberingFormats)
{
  EXPECT_EQ(MenuEntryText(0, 9, "text"), "text");
  EXPECT_EQ(MenuEntryText(1, 9, "text"), "9: text");
  EXPECT_EQ(MenuEntryText(1, 12, "text"), "12: text");
  EXPECT_EQ(MenuEntryText(2, 9, "text"), "09: text");
  EXPECT_EQ(MenuEntryText(3, 9, "text"), "009: text");
  EXPECT_EQ(MenuEntryText(3, 1234, "text"), "1234: text");
  EXPECT_EQ(MenuEntryText(4, 9, "text"), "text");
}

// root [a, S1, ---, S2]; S1 [p, S11]; S11 [q]; S2 [r, s]: a submenu's own
// submenus are built (and numbered) before the next submenu of its parent.
// The separator carries a submenu [x, y] that is never shown: it takes no block.
class MenuBlocks : public ::testing::Test
{
protected:
  // Entries live in a vector: take each submenu's address right after adding it.
  static IChoiceMenu* AddSubmenu(IChoiceMenu* parent, const char* text)
  {
    IChoiceEntry& entry = parent->AddEntry(text);
    entry.submenu.reset(new IChoiceMenu);
    return entry.submenu.get();
  }
  void SetUp() override
  {
    root.AddEntry("a");
    sub1 = AddSubmenu(&root, "S1");
    IChoiceEntry& separator = root.AddEntry("", ChoiceSeparator);
    separator.submenu.reset(new IChoiceMenu);
    separator.submenu->AddEntry("x");
    separator.submenu->AddEntry("y");
    sub2 = AddSubmenu(&root, "S2");
    sub1->AddEntry("p");
    sub11 = AddSubmenu(sub1, "S11");
    sub11->AddEntry("q");
    sub2->AddEntry("r");
    sub2->AddEntry("s");
  }
  IChoiceMenu root;
  IChoiceMenu* sub1 = nullptr;
  IChoiceMenu* sub11 = nullptr;
  IChoiceMenu* sub2 = nullptr;
};

TEST_F(MenuBlocks, EachMenuTakesABlockInBuildOrder)
{
  const std::vector<IMenuBlock> blocks = AssignMenuBlocks(&root);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].menu, &root);
  EXPECT_EQ(blocks[0].first, 0);
  EXPECT_EQ(blocks[1].menu, sub1);
  EXPECT_EQ(blocks[1].first, 4);
  EXPECT_EQ(blocks[2].menu, sub11);
  EXPECT_EQ(blocks[2].first, 6);
  EXPECT_EQ(blocks[3].menu, sub2);
  EXPECT_EQ(blocks[3].first, 7);
}

TEST_F(MenuBlocks, ChoiceLandsInTheMenuHoldingTheIdentifier)
{
  struct Case
  {
    int identifier;
    IChoiceMenu* menu;
    int index;
  };
  const Case cases[] = {{0, &root, 0}, {3, &root, 3}, {4, sub1, 0}, {6, sub11, 0}, {8, sub2, 1}};
  for (const Case& c : cases) {
    root.chosenIndex = sub1->chosenIndex = sub11->chosenIndex = sub2->chosenIndex = -1;
    EXPECT_EQ(RecordMenuChoice(&root, c.identifier), c.menu) << c.identifier;
    EXPECT_EQ(c.menu->chosenIndex, c.index) << c.identifier;
  }
}

TEST_F(MenuBlocks, UnknownIdentifierChangesNothing)
{
  EXPECT_EQ(RecordMenuChoice(&root, 9), nullptr);
  EXPECT_EQ(RecordMenuChoice(&root, -1), nullptr);
  for (IChoiceMenu* m : {&root, sub1, sub11, sub2})
    EXPECT_EQ(m->chosenIndex, -1);
}

static std::string FilterPart(const IFileFilter& f, int part)
{
  const char* p = f.filter;
  for (int i = 0; i < part; ++i)
    p += std::strlen(p) + 1;
  return p;
}

TEST(FileFilter, ExtensionListBecomesOneFilterAndFirstDefault)
{
  IFileFilter f;
  ASSERT_TRUE(BuildFileFilter("wav aif", &f));
  EXPECT_TRUE(f.hasFilter);
  EXPECT_EQ(FilterPart(f, 0), "*.wav;*.aif");
  EXPECT_EQ(FilterPart(f, 1), "*.wav;*.aif");
  EXPECT_EQ(FilterPart(f, 2), "");  // the list ends with an empty text
  EXPECT_STREQ(f.defaultExtension, "wav");

  ASSERT_TRUE(BuildFileFilter("fxp", &f));
  EXPECT_EQ(FilterPart(f, 0), "*.fxp");
  EXPECT_STREQ(f.defaultExtension, "fxp");

  ASSERT_TRUE(BuildFileFilter("wav  aif", &f));  // a doubled space makes an empty item
  EXPECT_EQ(FilterPart(f, 0), "*.wav;*.;*.aif");
}

TEST(FileFilter, NoListGivesNoFilter)
{
  IFileFilter f;
  ASSERT_TRUE(BuildFileFilter("", &f));
  EXPECT_FALSE(f.hasFilter);
  ASSERT_TRUE(BuildFileFilter(nullptr, &f));
  EXPECT_FALSE(f.hasFilter);
}

TEST(FileFilter, TextsBeyondTheBuffersAreRefused)
{
  IFileFilter f;
  // 30 items "*.abc" joined by ";" make 30 * 5 + 29 = 179 characters.
  std::string many;
  for (int i = 0; i < 30; ++i)
    many += i ? " abc" : "abc";
  EXPECT_FALSE(BuildFileFilter(many.c_str(), &f));
  EXPECT_FALSE(f.hasFilter);

  // Exactly at the limit: "*." + 15 + ";*." + 106 = 126 characters.
  const std::string longest = "abcdefghijklmno " + std::string(106, 'x');
  ASSERT_TRUE(BuildFileFilter(longest.c_str(), &f));
  EXPECT_EQ(FilterPart(f, 0).size(), 126u);
  EXPECT_EQ(FilterPart(f, 1).size(), 126u);
  EXPECT_FALSE(BuildFileFilter((longest + "y").c_str(), &f));

  EXPECT_TRUE(BuildFileFilter(std::string(15, 'e').c_str(), &f));
  EXPECT_STREQ(f.defaultExtension, "eeeeeeeeeeeeeee");
  EXPECT_FALSE(BuildFileFilter(std::string(16, 'e').c_str(), &f));
}

TEST(FolderPath, ModuleFolderKeepsTheTrailingBackslash)
{
  EXPECT_EQ(FolderOfModulePath("C:\\Plugins\\x.dll"), "C:\\Plugins\\");
  EXPECT_EQ(FolderOfModulePath("C:\\x.dll"), "C:\\");
  EXPECT_EQ(FolderOfModulePath("x.dll"), "");
  EXPECT_EQ(FolderOfModulePath("C:\\Plugins\\"), "");
  EXPECT_EQ(FolderOfModulePath(""), "");
}

TEST(FolderPath, ChosenFileGivesDriveAndDirectory)
{
  EXPECT_EQ(DriveAndDirectory("C:\\Music\\Kicks\\kick.wav"), "C:\\Music\\Kicks\\");
  EXPECT_EQ(DriveAndDirectory("D:kick.wav"), "D:");
  EXPECT_EQ(DriveAndDirectory("\\\\server\\share\\kick.wav"), "\\\\server\\share\\");
  EXPECT_EQ(DriveAndDirectory("C:/Music/kick.wav"), "C:/Music/");
  EXPECT_EQ(DriveAndDirectory("kick.wav"), "");
}

// Host helpers and the action runner over the fake files, registry and shell.
#include <gtest/gtest.h>

#include "item/host/globals.h"
#include "item/skin/helpers.h"
#include "item/state/actions.h"
#include "platform/fake/fake.h"
#include "tests/state/fixture.h"

using platform::RegRoot;

namespace {

constexpr char16_t kSkinFolder[] = u"\\Program Files\\Tessel2\\skins\\default\\";

class HostTest : public ItemTest {};

TEST_F(HostTest, ModuleFolderEndsWithTheSeparator) {
  EXPECT_EQ(ModuleFolder(), u"\\Program Files\\Tessel2\\");
  fake::SetModuleFileName(u"/opt/tessel2/lib/tessel2.so");
  EXPECT_EQ(ModuleFolder(), u"/opt/tessel2/lib/");
}

TEST_F(HostTest, FileExistsOnlyForReadableFiles) {
  fake::AddFile(u"\\Docs\\a.txt", "x");
  fake::AddFile(u"\\Docs\\locked.txt", "x");
  fake::SetUnreadable(u"\\Docs\\locked.txt");
  const std::u16string too_long = u"\\" + std::u16string(259, u'a');
  fake::AddFile(too_long, "x");
  struct Case {
    std::u16string path;
    bool exists;
  } cases[] = {
      {u"\\Docs\\a.txt", true},
      {u"\\DOCS\\A.TXT", true},  // the device's file system ignores letter case
      {u"\\Docs", false},
      {u"\\Docs\\locked.txt", false},
      {u"\\Docs\\missing.txt", false},
      {u"", false},
      {too_long, false},  // would not fit the device's path buffer
      {std::u16string(u"\\Docs\\a.txt\0.exe", 16), false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << Utf16ToUtf8(c.path);
}

TEST_F(HostTest, ReadRegistryStringOfMissingKeyAndMissingValue) {
  std::u16string out = u"kept";
  EXPECT_FALSE(ReadRegistryString(out, RegRoot::current_user, u"Software\\Nothing", u"v"));
  EXPECT_EQ(out, u"kept");

  fake::PutKey(RegRoot::current_user, u"Software\\Empty");
  EXPECT_TRUE(ReadRegistryString(out, RegRoot::current_user, u"Software\\Empty", u"v"));
  EXPECT_EQ(out, u"");

  fake::PutDword(RegRoot::current_user, u"Software\\Empty", u"n", 5);  // not a string
  out = u"kept";
  EXPECT_TRUE(ReadRegistryString(out, RegRoot::current_user, u"Software\\Empty", u"n"));
  EXPECT_EQ(out, u"");
  EXPECT_EQ(fake::OpenRegistryKeys(), 0);
}

TEST_F(HostTest, WriteRegistryStringCreatesTheKeyAndReadsBack) {
  WriteRegistryString(RegRoot::current_user, kSettingsKey, u"skin", u"night");
  std::u16string stored;
  ASSERT_TRUE(fake::StoredString(RegRoot::current_user, kSettingsKey, u"skin", stored));
  EXPECT_EQ(stored, u"night");
  std::u16string out;
  EXPECT_TRUE(ReadRegistryString(out, RegRoot::current_user, kSettingsKey, u"SKIN"));
  EXPECT_EQ(out, u"night");

  // A text longer than the field is stored cut, never whole.
  WriteRegistryString(RegRoot::current_user, kSettingsKey, u"skin", std::u16string(400, u'x'));
  ASSERT_TRUE(fake::StoredString(RegRoot::current_user, kSettingsKey, u"skin", stored));
  EXPECT_EQ(stored.size(), 259u);
  EXPECT_EQ(fake::OpenRegistryKeys(), 0);
}

TEST_F(HostTest, WriteRegistryStringThatCannotCreateTheKeyDoesNothing) {
  fake::SetRegistryReadOnly(true);
  WriteRegistryString(RegRoot::current_user, kSettingsKey, u"skin", u"night");
  EXPECT_FALSE(fake::KeyExists(RegRoot::current_user, kSettingsKey));
}

class ActionTest : public ItemTest {};

TEST_F(ActionTest, ShowAndHideInAnyLetterCase) {
  struct Case {
    std::u16string action;
    int visible_before;
    int visible_after;
  } cases[] = {
      {u"hide", 1, 0}, {u"HIDE", 1, 0}, {u"Hide", 1, 0},
      {u"show", 0, 1}, {u"SHOW", 0, 1}, {u"sHoW", 0, 1},
      // With a blank the text is a file name, and no such file exists.
      {u" show", 0, 0}, {u"show ", 0, 0}, {u" hide", 1, 1},
      {u"", 1, 1},
  };
  for (const Case& c : cases) {
    Clear();
    AddItem(4, kItemText).visible = c.visible_before;
    AddEvent(4, kEventOnclick, c.action);
    RunEvent(0);
    EXPECT_EQ(g_skin.items[0].visible, c.visible_after) << Utf16ToUtf8(c.action);
    EXPECT_TRUE(fake::Launches().empty()) << Utf16ToUtf8(c.action);
  }
}

TEST_F(ActionTest, TwoItemsWithOneIdOnlyTheFirstChanges) {
  AddItem(3, kItemText);
  AddItem(3, kItemText);
  AddEvent(3, kEventOnclick, u"hide");
  RunEvent(0);
  EXPECT_EQ(g_skin.items[0].visible, 0);
  EXPECT_EQ(g_skin.items[1].visible, 1);
}

// A full path as written; a relative name in the skin folder, then from the
// root as the device takes it, and never from the process's current folder
// (the fake's relative paths).
TEST_F(ActionTest, LaunchFindsAFullPathAsWrittenAndARelativeNameInTheSkinFolderThenAtTheRoot) {
  struct Case {
    std::u16string action;
    std::u16string launched;  // empty: nothing
  } cases[] = {
      {u"\\Windows\\calc.exe", u"\\Windows\\calc.exe"},
      {u"notes.txt", std::u16string(kSkinFolder) + u"notes.txt"},  // not the current folder's
      {u"here.txt", u""},                                          // only in the current folder
      {u"top.txt", u"\\top.txt"},                                  // only at the root
      {u"missing.txt", u""},
      // No arguments: the whole text is looked up as one file.
      {u"\\Windows\\app.exe -silent", u""},
      {u"\"\\Windows\\app.exe\"", u""},
  };
  for (const Case& c : cases) {
    Clear();
    fake::AddFile(u"\\Windows\\calc.exe", "x");
    fake::AddFile(std::u16string(kSkinFolder) + u"notes.txt", "x");
    fake::AddFile(u"\\Windows\\app.exe", "x");
    fake::AddFile(u"notes.txt", "x");
    fake::AddFile(u"here.txt", "x");
    fake::AddFile(u"\\top.txt", "x");
    AddItem(1, kItemLink);
    AddEvent(1, kEventOnclick, c.action);
    RunEvent(0);
    const std::vector<std::u16string> expected =
        c.launched.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.launched};
    EXPECT_EQ(fake::Launches(), expected) << Utf16ToUtf8(c.action);
  }
}

TEST_F(ActionTest, NothingLaunchesWithoutAnItemOrWhenThePathDoesNotFit) {
  fake::AddFile(u"\\Windows\\calc.exe", "x");
  AddItem(1, kItemText);
  AddEvent(2, kEventOnclick, u"\\Windows\\calc.exe");  // no item has id 2
  AddEvent(2, kEventOnclick, u"hide");
  RunEvent(0);
  RunEvent(1);
  RunEvent(7);   // no such event
  RunEvent(-1);
  EXPECT_TRUE(fake::Launches().empty());
  EXPECT_EQ(g_skin.items[0].visible, 1);

  // A relative name that exists in the skin folder but makes a path of more
  // than 259 characters.
  const std::u16string name(259 - std::u16string_view(kSkinFolder).size() + 1, u'n');
  fake::AddFile(std::u16string(kSkinFolder) + name, "x");
  LaunchTarget(name);
  EXPECT_TRUE(fake::Launches().empty());
}

TEST_F(ActionTest, FindEventActionTakesTheFirstOfKindAndId) {
  AddEvent(5, kEventOnclick, u"first");
  AddEvent(5, kEventOndblclick, u"double");
  AddEvent(5, kEventOnclick, u"second");
  EXPECT_EQ(FindEventAction(kEventOnclick, 5), u"first");
  EXPECT_EQ(FindEventAction(kEventOndblclick, 5), u"double");
  EXPECT_EQ(FindEventAction(kEventOnclick, 6), u"");
}

}  // namespace

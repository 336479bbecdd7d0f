// The skin menu, the skin choice, the About box and the options dialog.
#include "host_fixture.h"
#include "item/host/menu.h"
#include "item/host/start.h"
#include "item/skin/helpers.h"

namespace {

using platform::RegRoot;

// Each test gets an empty popup menu in g_host.skin_menu. BuildSkinMenu fills it, OnMenuCommand is
// given the ids found in it, and Entries reads the result back from the fake backend.
class MenuTest : public HostTest {
 protected:
  void SetUp() override {
    // The reset comes first: it puts the globals and the fake backend back to their start, so a
    // menu made before it would not last.
    HostTest::SetUp();
    g_host.skin_menu = platform::CreatePopupMenu();
  }
  static const std::vector<fake::MenuEntry>& Entries() { return fake::MenuEntries(g_host.skin_menu); }
};

// Entries keep the order in which the folders were added, not the alphabet: beta gets 5000 and
// alpha 5001. The plain file and the hidden folder take no id, so the ids have no gaps.
TEST_F(MenuTest, ListsVisibleSkinFoldersThenSeparatorAndAbout) {
  AddDataSkin("beta");
  fake::AddFile(kSkinsFolder + u"readme.txt", "not a skin");
  fake::AddFolder(kSkinsFolder + u"secret", /*hidden=*/true);
  AddDataSkin("alpha");
  // The case differs from the folder's on purpose: the check mark must still land on alpha.
  g_host.skin_name = u"ALPHA";

  BuildSkinMenu();
  BuildSkinMenu();  // rebuilt in place, not appended to
  const auto& e = Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].text, u"beta");
  EXPECT_EQ(e[0].id, 5000u);
  EXPECT_FALSE(e[0].checked);
  EXPECT_EQ(e[1].text, u"alpha");
  EXPECT_EQ(e[1].id, 5001u);
  EXPECT_TRUE(e[1].checked);
  EXPECT_TRUE(e[2].separator);
  EXPECT_EQ(e[3].text, u"about");
  EXPECT_EQ(e[3].id, 1000u);
}

// Of s0 to s10 the first ten take ids 5000 to 5009 and s10 is dropped, which gives 10 + separator
// + about = 12 entries. A folder is listed even without a skin.xml in it.
TEST_F(MenuTest, ListsAtMostTenSkins) {
  for (int i = 0; i < 11; ++i) fake::AddFolder(kSkinsFolder + u"s" + DecimalText(i));
  BuildSkinMenu();
  ASSERT_EQ(Entries().size(), 12u);
  EXPECT_EQ(Entries()[9].text, u"s9");
  EXPECT_EQ(Entries()[9].id, 5009u);
  EXPECT_TRUE(Entries()[10].separator);
}

TEST_F(MenuTest, WithoutSkinsOnlySeparatorAndAbout) {
  BuildSkinMenu();
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_TRUE(Entries()[0].separator);
  EXPECT_EQ(Entries()[1].id, 1000u);
}

// The id less 5000 is the place in the menu, so 5001 picks the second skin, beta.
TEST_F(MenuTest, ChoosingASkinStoresLoadsAndRepaints) {
  AddDataSkin("alpha");
  AddDataSkin("beta");
  g_host.skin_name = u"alpha";
  g_host.item_window = fake::MakeWindow(240, 40);
  LoadItemSkin();
  BuildSkinMenu();
  // Drops the calls of the set-up, so that the first and last ones below belong to the command.
  fake::ClearCalls();

  EXPECT_EQ(OnMenuCommand(5001), 1);
  EXPECT_EQ(g_host.skin_name, u"beta");
  std::u16string stored;
  ASSERT_TRUE(fake::StoredString(RegRoot::current_user, kSettingsKey, u"skin", stored));
  EXPECT_EQ(stored, u"beta");
  // The number of rows tells the skins apart: beta has two, alpha one.
  EXPECT_EQ(g_skin.rows.size(), 2u);
  EXPECT_FALSE(Entries()[0].checked);
  EXPECT_TRUE(Entries()[1].checked);
  EXPECT_EQ(fake::Invalidations(g_host.item_window), 1);
  EXPECT_EQ(g_last_time_text, u"12:00");  // the forced refresh ran
  const auto& calls = fake::Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), "cursor wait");
  EXPECT_EQ(calls.back(), "cursor arrow");

  // A read-only registry loses the choice, not the load.
  fake::SetRegistryReadOnly(true);
  // With no stored name and no way to write one, the single row of alpha shows that the load
  // follows the choice in memory.
  fake::RemoveValue(RegRoot::current_user, kSettingsKey, u"skin");
  EXPECT_EQ(OnMenuCommand(5000), 1);
  EXPECT_EQ(g_skin.rows.size(), 1u);
}

// The result is 1 for an id in a known range, even with no entry behind it, and 0 for others. 4999
// and 5010 lie just outside 5000 to 5009.
TEST_F(MenuTest, CommandsOutsideTheRangesAndEmptyEntriesChangeNothing) {
  AddDataSkin("alpha");
  g_host.skin_name = u"alpha";
  BuildSkinMenu();
  fake::ClearCalls();
  EXPECT_EQ(OnMenuCommand(999), 0);
  EXPECT_EQ(OnMenuCommand(5010), 0);
  EXPECT_EQ(OnMenuCommand(4999), 0);
  // In range but without an entry: the stored choice is kept.
  fake::PutString(RegRoot::current_user, kSettingsKey, u"skin", u"alpha");
  EXPECT_EQ(OnMenuCommand(5007), 1);
  std::u16string stored;
  ASSERT_TRUE(fake::StoredString(RegRoot::current_user, kSettingsKey, u"skin", stored));
  EXPECT_EQ(stored, u"alpha");
  EXPECT_EQ(g_host.skin_name, u"alpha");
  // Not even the wait cursor was set, so no load was begun.
  EXPECT_TRUE(fake::Calls().empty());
}

// The address is looked up at each showing: a value stored between two commands appears in the
// second box.
TEST_F(MenuTest, AboutBoxShowsTheProductAndTheSetAddress) {
  g_host.item_window = fake::MakeWindow(240, 40);
  EXPECT_EQ(OnMenuCommand(1000), 1);
  fake::PutString(RegRoot::current_user, kSettingsKey, u"AboutUrl", u"https://skins.example.net");
  EXPECT_EQ(OnMenuCommand(1000), 1);
  const auto& boxes = fake::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Tessel v2.0 b\n\nhttps://tessel2.example.org");
  EXPECT_EQ(boxes[0].title, u"Tessel2 About");
  EXPECT_EQ(boxes[0].owner, g_host.item_window);
  EXPECT_EQ(boxes[1].text, u"Tessel v2.0 b\n\nhttps://skins.example.net");
}

// Only the init message brings up the box, and the same call ends the dialog with result 1.
TEST_F(MenuTest, OptionsDialogShowsAboutOnceAndCloses) {
  WindowHandle dialog = fake::MakeWindow(100, 100);
  EXPECT_EQ(CustomItemOptionsDlgProc(dialog, WM_PAINT, 0, 0), 0);
  EXPECT_TRUE(fake::MessageBoxes().empty());
  EXPECT_EQ(CustomItemOptionsDlgProc(dialog, WM_INITDIALOG, 0x00050001, 0), 1);
  ASSERT_EQ(fake::MessageBoxes().size(), 1u);
  EXPECT_EQ(fake::MessageBoxes()[0].title, u"Tessel2 About");
  ASSERT_EQ(fake::DialogEnds().size(), 1u);
  EXPECT_EQ(fake::DialogEnds()[0].dialog, dialog);
  EXPECT_EQ(fake::DialogEnds()[0].result, 1);
}

}  // namespace

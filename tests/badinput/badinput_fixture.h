// A private item folder and registry file for one test, removed afterwards,
// with the item's globals back at their start so that each case begins like
// a freshly loaded library.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "base/text.h"
#include "item/host/globals.h"
#include "item/host/start.h"
#include "item/render/month_grid.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "platform/canvas.h"
#include "tests/support/temp_folder.h"

// Drops the loaded skin with its bitmaps, as the next load would.
inline void ForgetSkin() {
  ReleaseSkinPictures();
  g_skin = Skin{};
}

class BadInputTest : public TempFolderTest {
 protected:
  BadInputTest() : TempFolderTest("tessel-bad") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    if (HasFatalFailure()) return;
    item_ = dir_ + "/item";
    skins_ = item_ + "/skins";
    std::filesystem::create_directories(skins_);
    ForgetSkin();
    ResetItemGlobals();
  }
  void TearDown() override {
    ForgetSkin();
    g_host = HostState{};
    TempFolderTest::TearDown();
  }

  std::string SkinFile(const std::string& skin) const { return skins_ + "/" + skin + "/skin.xml"; }
  void AddSkin(const std::string& skin, const std::string& text) const { WriteWhole(SkinFile(skin), text); }
  void Load(const std::string& skin) {
    g_host.skin_name = Utf8ToUtf16(skin);
    LoadItemSkin();
  }

  std::string item_;
  std::string skins_;
};

// One row, one page, a text item "hello" with id 7: what a previous load
// left, so a refused load can be told from an emptying one.
inline constexpr char kSmallSkin[] =
    "<main font=\"Tahoma\">\n"
    " <row id=\"1\" height=\"20\">\n"
    "  <page id=\"1\">\n"
    "   <item id=\"7\" type=\"text\" left=\"0\" top=\"0\" width=\"100\" height=\"20\">hello</item>\n"
    "  </page>\n"
    " </row>\n"
    "</main>\n";

inline void ExpectSmallSkin() {
  ASSERT_EQ(g_skin.rows.size(), 1u);
  ASSERT_EQ(g_skin.pages.size(), 1u);
  ASSERT_EQ(g_skin.items.size(), 1u);
  EXPECT_EQ(g_skin.items[0].id, 7);
  EXPECT_EQ(g_skin.items[0].text, u"hello");
}

// A private item folder and registry file for one test, removed afterwards,
// with the item's globals back at their start so that each case begins like
// a freshly loaded library.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "item/host/host.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "item/text.h"
#include "platform/canvas.h"
#include "platform/linux/linux.h"

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Drops the loaded skin with its bitmaps, as the next load would.
inline void ForgetSkin() {
  for (Picture& p : g_skin.pictures) platform::ReleaseBitmap(p.bitmap);
  g_skin = Skin{};
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessel-bad-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    item_ = dir_ + "/item";
    skins_ = item_ + "/skins";
    registry_ = dir_ + "/config/registry.reg";
    std::filesystem::create_directories(skins_);
    linux_backend::SetItemFolder(item_);
    linux_backend::SetRegistryFile(registry_);
    linux_backend::SetDeviceRoot(dir_ + "/device");
    ForgetSkin();
    g_host = HostState{};
    g_device = DeviceState{};
    g_last_time_text.clear();
  }
  void TearDown() override {
    ForgetSkin();
    g_host = HostState{};
    linux_backend::SetItemFolder("");
    linux_backend::SetRegistryFile("");
    linux_backend::SetDeviceRoot("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string SkinFile(const std::string& skin) const { return skins_ + "/" + skin + "/skin.xml"; }
  void AddSkin(const std::string& skin, const std::string& text) const { WriteWhole(SkinFile(skin), text); }
  void Load(const std::string& skin) {
    g_host.skin_name = Utf8ToUtf16(skin);
    LoadSkin();
  }

  std::string dir_;
  std::string item_;
  std::string skins_;
  std::string registry_;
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

// The skin load over the fake files and shell: resets, file references,
// pictures read once, and a missing skin keeping the previous one.
#include <gtest/gtest.h>

#include "item/host/start.h"
#include "item/skin/load.h"
#include "item/state/fields.h"
#include "platform/fake/fake.h"
#include "tests/state/fixture.h"

using platform::RegRoot;

namespace {

constexpr char16_t kSkins[] = u"\\Program Files\\Tessel2\\skins\\";

// A PNG file's first 24 bytes: signature and the IHDR size.
std::string PngHeader(int w, int h) {
  // The counted constructor in the next step is needed because that text starts with null bytes,
  // at which a plain literal would end. Signature, chunk start and the two sizes make 8 + 8 + 8 =
  // 24 bytes.
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0dIHDR", 8);
  // Width then height, each highest byte first: 40 becomes 00 00 00 28.
  for (int v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
  return b;
}

class LoadTest : public ItemTest {
 protected:
  static std::u16string SkinFolder(std::u16string_view name) {
    return std::u16string(kSkins) + std::u16string(name) + u"\\";
  }
  static void AddSkin(std::u16string_view name, std::string_view xml) {
    fake::AddFile(SkinFolder(name) + u"skin.xml", xml);
  }
  // The globals stay as the previous load left them, so calling this twice in a test shows what a
  // load resets and what it keeps.
  static void Load(std::u16string_view name) {
    g_host.skin_name = std::u16string(name);
    LoadItemSkin();
  }
};

TEST_F(LoadTest, PicturesInAnyLetterCaseShareOneReadOfTheFile) {
  // Covers the ways a picture can turn out: one file named in two letter cases, a file that does
  // not decode, a missing file, and a path starting with a backslash, which is not looked up in
  // the skin's folder.
  AddSkin(u"pics", R"(<main><row><page>
      <item type="image">a.png</item>
      <item type="image">A.PNG</item>
      <item type="image">broken.png</item>
      <item type="image">missing.png</item>
      <item type="image">\Pictures\abs.gif</item>
      </page></row></main>)");
  fake::AddFile(SkinFolder(u"pics") + u"a.png", PngHeader(40, 30));
  fake::AddFile(SkinFolder(u"pics") + u"broken.png", "not a picture");
  // The length is given because the sizes contain null bytes. A GIF stores them low byte first: 05
  // 00 is width 5 and 07 00 is height 7.
  fake::AddFile(u"\\Pictures\\abs.gif", std::string("GIF89a\x05\x00\x07\x00", 10));
  Load(u"pics");

  ASSERT_EQ(g_skin.items.size(), 5u);
  // Five items make three pictures: the two spellings of a.png share the first, and the missing
  // file gets none.
  ASSERT_EQ(g_skin.pictures.size(), 3u);
  EXPECT_EQ(g_skin.pictures[0].path, u"a.png");
  EXPECT_EQ(g_skin.pictures[0].width, 40);
  EXPECT_EQ(g_skin.pictures[0].height, 30);
  EXPECT_EQ(g_skin.items[0].picture_index, 0);
  EXPECT_EQ(g_skin.items[1].picture_index, 0);
  // A missing file is not even asked of the image loader, and the second spelling causes no second
  // request.
  EXPECT_EQ(fake::ImageLoads(), (std::vector<std::u16string>{
                                    SkinFolder(u"pics") + u"a.png", SkinFolder(u"pics") + u"broken.png",
                                    u"\\Pictures\\abs.gif"}));
  // A file that does not decode still gets its picture, empty.
  EXPECT_EQ(g_skin.items[2].picture_index, 1);
  EXPECT_EQ(g_skin.pictures[1].bitmap, nullptr);
  EXPECT_EQ(g_skin.pictures[1].width, 0);
  EXPECT_EQ(g_skin.items[3].picture_index, -1);
  EXPECT_EQ(g_skin.items[4].picture_index, 2);
  EXPECT_EQ(g_skin.pictures[2].width, 5);
  // Only a.png and abs.gif decoded; the picture of broken.png holds no bitmap.
  EXPECT_EQ(fake::LiveBitmaps(), 2);

  // The next load that reads its file releases every bitmap.
  AddSkin(u"plain", "<main></main>");
  Load(u"plain");
  EXPECT_TRUE(g_skin.pictures.empty());
  EXPECT_EQ(fake::LiveBitmaps(), 0);
}

TEST_F(LoadTest, LinkIconsFromTheTargetAsWrittenOrInTheSkinFolder) {
  // Three targets: a full path, a name found in the skin's folder, and a name found in neither
  // place.
  AddSkin(u"links", R"(<main><row><page>
      <item type="link">\Windows\calc.exe</item>
      <item type="link" icon="small">notes.txt</item>
      <item type="link" width="20" height="18">missing.exe</item>
      </page></row></main>)");
  fake::AddFile(u"\\Windows\\calc.exe", "x");
  fake::AddFile(SkinFolder(u"links") + u"notes.txt", "x");
  fake::AddFile(u"notes.txt", "x");     // the current folder's: never taken
  fake::AddFile(u"missing.exe", "x");
  fake::SetIconIndex(u"\\Windows\\calc.exe", 7);
  fake::SetIconIndex(SkinFolder(u"links") + u"notes.txt", 9);
  // Large icons are 48 by 44 and small ones 24 by 22. Four different numbers show which size an
  // item took.
  fake::SetIconSizes(48, 44, 24, 22);
  Load(u"links");

  ASSERT_EQ(g_skin.items.size(), 3u);
  // No request may appear for the bare notes.txt or missing.exe, though both exist as fake files.
  // Such a name counts only inside the skin's folder.
  EXPECT_EQ(fake::IconRequests(), (std::vector<std::u16string>{
                                      u"\\Windows\\calc.exe", SkinFolder(u"links") + u"notes.txt"}));
  EXPECT_EQ(g_skin.items[0].icon_index, 7);
  EXPECT_EQ(g_skin.items[1].icon_index, 9);
  EXPECT_EQ(g_skin.items[2].icon_index, -1);
  // Small icons too get the large icon's size when the skin gives none.
  EXPECT_EQ(g_skin.items[0].width, 48);
  EXPECT_EQ(g_skin.items[0].height, 44);
  EXPECT_EQ(g_skin.items[1].large_icon, 0);
  EXPECT_EQ(g_skin.items[1].width, 48);
  EXPECT_EQ(g_skin.items[1].height, 44);
  // A link without an icon still keeps the size its skin gives.
  EXPECT_EQ(g_skin.items[2].width, 20);
  EXPECT_EQ(g_skin.items[2].height, 18);
}

TEST_F(LoadTest, MissingSkinKeepsThePreviousAndResetsWhatWasSeen) {
  AddSkin(u"default", R"(<main phone_off="No network"><row><page>
      <item>[sms] [card|free|\SD Card]</item>
      <item type="image">a.png</item>
      </page></row>
      <event type="wifi_on"><item id="1">show</item></event></main>)");
  fake::AddFile(SkinFolder(u"default") + u"a.png", PngHeader(4, 4));
  Load(u"default");
  ASSERT_EQ(g_skin.items.size(), 2u);
  EXPECT_EQ(g_skin.settings.phone_off, u"No network");

  // Each field gets a value that differs from its reset state, so the checks after the failed load
  // can tell the reset fields from the kept ones.
  g_device.operator_text = u"Telia";
  g_device.alarm_set = 1;
  g_device.unread_sms = 3;
  g_device.missed_calls = 1;
  g_device.wifi_on = 1;
  g_device.bluetooth_on = 1;
  g_device.battery_text = u"50%";
  // A mark on the entry made from the [card|free|\SD Card] field: if it survives, the card list
  // was kept and not built anew.
  g_device.storage_cards[0].total = 99;
  g_skin.items[0].display_text = u"3";
  g_last_time_text = u"12:00";

  Load(u"gone");
  ASSERT_EQ(g_skin.rows.size(), 1u);
  ASSERT_EQ(g_skin.items.size(), 2u);
  // The old skin is still the one in use, so its picture and bitmap must not be released when the
  // new file turns out to be missing.
  EXPECT_EQ(g_skin.pictures.size(), 1u);
  EXPECT_EQ(fake::LiveBitmaps(), 1);
  EXPECT_EQ(g_skin.settings.phone_off, u"No network");
  EXPECT_EQ(g_device.operator_text, u"");
  EXPECT_EQ(g_device.alarm_set, 0);
  EXPECT_EQ(g_device.unread_sms, 0);
  EXPECT_EQ(g_device.missed_calls, 0);
  EXPECT_EQ(g_device.wifi_on, 0);
  EXPECT_EQ(g_device.bluetooth_on, 0);
  EXPECT_EQ(g_device.battery_text, u"50%");  // kept
  EXPECT_EQ(g_last_time_text, u"");
  // The pre-scan ran again over the kept skin and kept card list.
  EXPECT_EQ(g_skin.items[0].display_text, u"[sms] [card|free|\\SD Card]");
  // The needs come from the kept skin: unread messages from the [sms] field, Wi-Fi from the
  // wifi_on event.
  EXPECT_EQ(g_device.need[kNeedUnreadSms], 1);
  EXPECT_EQ(g_device.need[kNeedWifi], 1);
  ASSERT_EQ(g_device.storage_cards.size(), 1u);
  EXPECT_EQ(g_device.storage_cards[0].total, 99u);

  // A skin name that makes too long a path counts as missing too.
  const std::u16string long_name(250, u'k');
  // The skin does exist under this name, so only the length can make it fail: 29 characters of
  // folder, 250 of name, a backslash and 8 for skin.xml make 288.
  AddSkin(long_name, "<main></main>");
  Load(long_name);
  EXPECT_EQ(g_skin.items.size(), 2u);
}

TEST_F(LoadTest, EachLoadStartsFromTheDefaultSettings) {
  // Sets three settings away from their defaults. The second skin sets none, so anything left over
  // from this one would show after its load.
  AddSkin(u"night", R"(<main phone_off="No network" format_time="h:mm" size="12"></main>)");
  AddSkin(u"day", R"(<main></main>)");
  fake::PutString(RegRoot::current_user, u"Software\\Microsoft\\File Explorer", u"StorageCardPath",
                  u"\\Storage Card");
  Load(u"night");
  EXPECT_EQ(g_skin.settings.phone_off, u"No network");
  EXPECT_EQ(g_skin.settings.format_time, u"h:mm");
  Load(u"day");
  EXPECT_EQ(g_skin.settings.phone_off, u"");
  EXPECT_EQ(g_skin.settings.format_time, u"HH:mm");
  // The size of 12 from the first skin must not carry over.
  EXPECT_EQ(g_skin.settings.font.size, 8);
  // Even a skin without fields watches the default card folder.
  ASSERT_EQ(g_device.storage_cards.size(), 1u);
  EXPECT_EQ(g_device.storage_cards[0].path, u"\\Storage Card");
}

TEST_F(LoadTest, FirstLoadOfAMissingSkinLeavesTheModelEmpty) {
  Load(u"default");
  EXPECT_TRUE(g_skin.items.empty());
  // Even with no skin loaded there is one card entry. Its path is empty here because the test
  // stores no StorageCardPath.
  ASSERT_EQ(g_device.storage_cards.size(), 1u);
  EXPECT_EQ(g_device.storage_cards[0].path, u"");
}

}  // namespace

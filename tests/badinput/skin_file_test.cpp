// Skin files that are far too large or not text at all: the load refuses or
// reads them within bounds, never crashes, and a refused load keeps the
// skin the user had.
#include <fstream>
#include <random>
#include <sstream>

#include "apps/desktop/render_pipeline.h"
#include "badinput_fixture.h"
#include "item/skin/read_file.h"
#include "item/skin/reader.h"

namespace {

// Peak resident memory since the last reset, in bytes (0 when the kernel
// does not tell).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
std::size_t PeakMemory() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// What the drawers and the touch code index with: every reference inside
// the model points at an entry that exists, and every text fits its field.
void ExpectModelConsistent() {
  const Skin& s = g_skin;
  for (const Page& p : s.pages) {
    ASSERT_GE(p.row, 0);
    ASSERT_LT(static_cast<std::size_t>(p.row), s.rows.size());
  }
  for (const Row& r : s.rows)
    if (r.current_page >= 0) {
      ASSERT_LT(static_cast<std::size_t>(r.current_page), s.pages.size());
    }
  for (const Item& i : s.items) {
    ASSERT_GE(i.page, 0);
    ASSERT_LT(static_cast<std::size_t>(i.page), s.pages.size());
    ASSERT_LT(i.text.size(), kPathCapacity);
    ASSERT_LT(i.font.face.size(), kPathCapacity);
    ASSERT_LT(i.picture_index, static_cast<std::int32_t>(s.pictures.size()));
  }
  for (const SkinEvent& e : s.events) ASSERT_LT(e.action.size(), kPathCapacity);
  ASSERT_LT(s.settings.font.face.size(), kPathCapacity);
  ASSERT_LT(s.settings.format_time.size(), 100u);
  ASSERT_LT(s.settings.format_date.size(), 100u);
  ASSERT_LT(s.settings.phone_off.size(), kPathCapacity);
}

using BadSkinFileTest = BadInputTest;

TEST_F(BadSkinFileTest, FileBeyondTheReadersLimitKeepsThePreviousSkin) {
  AddSkin("small", kSmallSkin);
  Load("small");
  ExpectSmallSkin();

  // 64 MiB and one byte, sparse: costs no disk, and the size alone must
  // stop the read before anything is allocated for it.
  AddSkin("huge", "<main><row><page><item>x</item>");
  ASSERT_EQ(truncate(SkinFile("huge").c_str(), (off_t{64} << 20) + 1), 0);
  ResetPeakMemory();
  const std::size_t before = PeakMemory();
  Load("huge");
  ExpectSmallSkin();
  if (before != 0) {
    EXPECT_LT(PeakMemory() - before, std::size_t{16} << 20);
  }

  std::u16string out = u"untouched";
  EXPECT_FALSE(ReadSkinText(Utf8ToUtf16(SkinFile("huge")), out));
  EXPECT_EQ(out, u"untouched");
}

TEST_F(BadSkinFileTest, FiftyMegabyteSkinReadsIntoASaneModel) {
  AddSkin("small", kSmallSkin);
  Load("small");

  // A real skin with a 4 MB item text, then 46 MB of tags that no element
  // pass knows, inside main, where each one is looked at.
  std::string text =
      "<main><row id=\"2\"><page id=\"3\"><item id=\"9\" type=\"text\">" + std::string(4 << 20, 'x') +
      "</item><item id=\"10\" type=\"text\">after</item>\n";
  const std::string junk = "<junk a=\"" + std::string(200, 'j') + "\" b=1 />\n";
  while (text.size() < 50'000'000) text += junk;
  text += "</page></row></main>\n";
  AddSkin("big", text);
  text = std::string();

  ResetPeakMemory();
  const std::size_t before = PeakMemory();
  Load("big");
  const std::size_t peak = PeakMemory();

  ASSERT_EQ(g_skin.rows.size(), 1u);
  EXPECT_EQ(g_skin.rows[0].id, 2);
  ASSERT_EQ(g_skin.pages.size(), 1u);
  ASSERT_EQ(g_skin.items.size(), 2u);
  EXPECT_EQ(g_skin.items[0].text, std::u16string(kPathCapacity - 1, u'x'));
  EXPECT_EQ(g_skin.items[1].text, u"after");
  ExpectModelConsistent();
  // The file's bytes and its wide text (about 150 MB), with room for one
  // more copy; a copy per step or an entry per tag would go beyond.
  if (before != 0) {
    EXPECT_LT(peak - before, std::size_t{320} << 20);
  }
}

// Random bytes (NULs included) as skin.xml, bare or behind what the reader
// takes for an encoding mark or the start of a skin, with item tags of
// every kind strewn in so that the element pass and the file references
// see garbage values.
TEST_F(BadSkinFileTest, BinarySkinFileLoadsAsBoundedGarbage) {
  struct Case {
    const char* name;
    std::string prefix;
    bool strew_items;
  };
  const Case cases[] = {
      {"bare", "", false},
      {"utf16", "\xFF\xFE", false},
      {"utf16-be", "\xFE\xFF", true},
      {"utf8", "\xEF\xBB\xBF", true},
      {"skin", "<main><row><page>", true},
  };
  const char* kinds[] = {"text", "link", "image", "calendar", "meter"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(1234);
    std::string bytes = c.prefix;
    while (bytes.size() < (256u << 10)) {
      bytes.push_back(static_cast<char>(random() & 0xFF));
      if (c.strew_items && random() % 64 == 0)
        bytes += std::string("<item type=") + kinds[random() % 5] + " text=";
      if (random() % 32 == 0) bytes.push_back('\0');
    }
    AddSkin(c.name, bytes);
    AddSkin("small", kSmallSkin);
    Load("small");
    Load(c.name);
    ExpectModelConsistent();
    EXPECT_LE(g_skin.items.size(), bytes.size() / 2);
    // Nothing of the garbage stays behind for the next skin.
    Load("small");
    ExpectSmallSkin();
    EXPECT_TRUE(g_skin.pictures.empty());
  }
}

// The desktop programs start the item on a skin the author names; a skin
// file the reader refuses must not pass for an empty skin.
TEST_F(BadSkinFileTest, DesktopStartNamesASkinFileTooLargeToRead) {
  AddSkin("huge", "<main>");
  ASSERT_EQ(truncate(SkinFile("huge").c_str(), (off_t{64} << 20) + 1), 0);
  std::string error;
  EXPECT_FALSE(StartItem("huge", error));
  EXPECT_NE(error.find("cannot read the skin file " + SkinFile("huge") + ": "), std::string::npos) << error;
  EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
  FinishItem();
}

TEST_F(BadSkinFileTest, DesktopStartNamesAnUnreadableSkinFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  AddSkin("locked", kSmallSkin);
  ASSERT_EQ(chmod(SkinFile("locked").c_str(), 0), 0);
  std::string error;
  EXPECT_FALSE(StartItem("locked", error));
  EXPECT_NE(error.find("cannot read the skin file " + SkinFile("locked") + ": "), std::string::npos) << error;
  FinishItem();
}

}  // namespace

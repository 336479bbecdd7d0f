// Positions in the file as written, across the reader's joining of lines
// and its decodings.
#include <gtest/gtest.h>

#include <string>

#include "item/skin/reader.h"
#include "tools/check/source_map.h"

namespace {

std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }
#define BYTES(lit) Bytes(lit, sizeof(lit) - 1)

// The map joins the lines exactly as the reader does, whatever the bytes.
TEST(SourceMap, JoinsAsTheReaderDoes) {
  const std::string inputs[] = {
      BYTES("<a>\r\n<b>\n<c>"), BYTES("a\rb\r"), BYTES("a\r\r\nb"), BYTES("\xEF\xBB\xBF<a>\n"),
      BYTES("caf\xC3\xA9\n\xF0\x9F\x98\x80"), BYTES("caf\xE9 \x80\n\x9F"), BYTES("a\0b\n"),
      BYTES("\xFF\xFE<\0a\0\r\0\n\0>\0"), BYTES("\xFE\xFF\0<\0a\0\n\0>"), BYTES("\xFF\xFE<\0x"),
      BYTES("\n\n\n"), BYTES(""),
  };
  for (const std::string& bytes : inputs)
    EXPECT_EQ(check::SourceMap(bytes).text(), SkinTextFromBytes(bytes)) << "bytes of length " << bytes.size();
}

TEST(SourceMap, LinesAndColumns) {
  struct Case {
    std::string bytes;
    char16_t find;  // the first such character of the skin text
    int line, column;
  } cases[] = {
      {BYTES("ab\ncd"), u'c', 2, 1},
      {BYTES("ab\r\ncd"), u'd', 2, 2},
      {BYTES("ab\n\n\ncd"), u'c', 4, 1},  // empty lines in between
      {BYTES("\xC3\xA9\xC3\xA9x"), u'x', 1, 3},  // columns count characters, not bytes
      {BYTES("\xF0\x9F\x98\x80x"), u'x', 1, 2},  // one character outside the 16-bit range
      {BYTES("\xFF\xFE" "a\0\n\0b\0"), u'b', 2, 1},
      {BYTES("ab\rcd\ref"), u'e', 3, 1},  // returns alone: the editor's lines
      {BYTES("ab\rcd\nef"), u'c', 1, 4},  // a return alone among line feeds is a character
  };
  for (const Case& c : cases) {
    const check::SourceMap map(c.bytes);
    const std::size_t index = map.text().find(c.find);
    ASSERT_NE(index, std::u16string::npos);
    int line, column;
    map.Position(index, line, column);
    EXPECT_EQ(line, c.line) << "finding " << static_cast<char>(c.find) << " in bytes of length " << c.bytes.size();
    EXPECT_EQ(column, c.column) << "finding " << static_cast<char>(c.find);
  }
  const check::SourceMap map(BYTES("<item\ntype=\"x\">\r\n<a>"));
  EXPECT_EQ(map.joins(), (std::vector<std::size_t>{5, 14}));
  EXPECT_TRUE(map.JoinedAt(5));
  EXPECT_FALSE(map.JoinedAt(6));
}

}  // namespace

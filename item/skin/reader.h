// The skin file's tag syntax: one long text cut at "<" and ">", attributes
// looked up by name on demand. Pure text processing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

// The skin text of a file's bytes: UTF-8 (with or without a byte-order mark),
// or UTF-16 LE/BE with a byte-order mark; bytes that are not valid UTF-8 are
// read as Windows-1252. Line feeds are removed, and so is a carriage return
// right before one; lines are joined with nothing in between.
std::u16string SkinTextFromBytes(std::string_view bytes);

// No real skin comes near this; a larger file is taken for a wrong one.
constexpr std::size_t kMaxSkinFileBytes = std::size_t{64} << 20;

struct Tag {
  std::u16string_view text;     // between "<" and ">"
  std::u16string_view content;  // after ">" up to the next "<"
  bool self_closing = false;
  std::size_t next = 0;         // search position for the following tag
  std::size_t start = 0;        // index of the "<" in the skin text
};

// The next tag at or after `pos`; false when there are no more tags.
bool NextTag(std::u16string_view skin_text, std::size_t pos, Tag& tag);

// Where NextTag continues after the last tag: past the end of the text.
constexpr std::size_t kNoMoreTags = static_cast<std::size_t>(-1);

std::u16string_view TagName(std::u16string_view tag_text);
std::u16string_view AttributeValue(std::u16string_view tag_text, std::u16string_view name);

// The attributes of a tag text in the order AttributeValue meets them, for
// callers that look up many names in one tag. FindAttribute(list, name)
// answers what AttributeValue(tag_text, name) answers.
struct Attribute {
  std::u16string_view name;
  std::u16string_view value;
};
void ScanAttributes(std::u16string_view tag_text, std::vector<Attribute>& out);
std::u16string_view FindAttribute(const std::vector<Attribute>& attributes, std::u16string_view name);
std::int32_t ParseNumber(std::u16string_view value);
ColorRef ParseColor(std::u16string_view value);

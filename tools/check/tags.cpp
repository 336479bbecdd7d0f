// Tags as a whole: a value whose closing quote is missing and so swallows
// the next attribute, time and date pictures whose quoted text is never
// closed, and a skin that never closes its <main>.
#include <algorithm>

#include "base/text.h"
#include "item/skin/model.h"
#include "item/skin/vocabulary.h"
#include "tools/check/context.h"

namespace check {

namespace {

bool IsNameChar(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
         ch == u'-';
}

// The tags whose attributes the pass reads.
bool Read(const TagRecord& r) {
  if (r.in_comment || r.ignored) return false;
  switch (r.element) {
    case Element::main: return true;
    case Element::row:
    case Element::page:
    case Element::event: return r.in_main;
    case Element::item: return r.in_main && (r.item >= 0 || r.entry_of >= 0);
    default: return false;
  }
}

// A quoted value that ends in "name=": its closing quote is missing, so it
// ran on to the quote that opens the next value. Each " name=" inside it is
// an attribute the reader never sees.
void MissingQuote(Context& c, const TagRecord& r, const AttributeSpan& a) {
  if (!a.quoted || !a.quote_closed || a.name.empty()) return;
  const std::u16string_view v = a.value;
  std::size_t end = v.size();
  while (end > 0 && IsBlank(v[end - 1])) --end;
  if (end == 0 || v[end - 1] != u'=') return;
  // The swallowed value's own closing quote then follows the quote that
  // ended this one, with the value between them.
  const std::u16string_view t = r.tag.text;
  if (a.end >= t.size() || IsBlank(t[a.end]) || t[a.end] == u'/') return;

  // The swallowed names, each a word after a blank and before a "=".
  std::vector<std::u16string_view> lost;
  std::size_t first_blank = std::u16string_view::npos;
  for (std::size_t q = 0; q < end; ++q) {
    if (v[q] != u'=') continue;
    std::size_t e = q;
    while (e > 0 && IsBlank(v[e - 1])) --e;
    std::size_t s = e;
    while (s > 0 && IsNameChar(v[s - 1])) --s;
    if (s == e || s == 0 || !IsBlank(v[s - 1])) continue;
    std::size_t b = s;
    while (b > 0 && IsBlank(v[b - 1])) --b;
    if (lost.empty()) first_blank = b;
    lost.push_back(v.substr(s, e - s));
  }
  if (lost.empty()) return;

  const std::u16string_view meant = v.substr(0, first_blank);
  const bool known = std::any_of(lost.begin(), lost.end(), [](std::u16string_view n) { return IsAttributeName(n); });
  std::string names;
  for (std::size_t k = 0; k < lost.size(); ++k) {
    if (k > 0) names += k + 1 == lost.size() ? " and " : ", ";
    names += Quote(lost[k]);
  }
  std::string msg = "the value of " + Quote(a.name) + " has no closing '\"': it runs on to the '\"' that opens " +
                    "the value of " + Quote(lost.back()) + ", so " + names +
                    (lost.size() == 1 ? " is" : " are") + " never seen";
  // The value the last name was given: what follows up to the next quote.
  const std::size_t next_quote = t.find(u'"', a.end);
  if (lost.size() == 1 && next_quote != std::u16string_view::npos && next_quote - a.end <= 40) {
    std::u16string fix(a.name);
    fix += u"=\"";
    fix += meant;
    fix += u"\" ";
    fix += lost.front();
    fix += u"=\"";
    fix += t.substr(a.end, next_quote - a.end);
    fix += u"\"";
    msg += "; write " + Quote(fix, 80);
  } else {
    msg += "; close the value with '\"' after " + Quote(meant);
  }
  c.Report(c.TagTextIndex(r, a.value_pos + first_blank), known ? Severity::error : Severity::warning,
           "missing-quote", std::move(msg));
}

void Picture(Context& c, std::u16string_view picture, const char* what) {
  const std::size_t open = UnclosedPictureQuote(picture);
  if (open == std::u16string_view::npos) return;
  c.Report(c.Index(picture) + open, Severity::warning, "picture-quote", PictureQuoteMessage(picture, open, what));
}

}  // namespace

std::size_t UnclosedPictureQuote(std::u16string_view picture) {
  // As the formatting walks a picture: "''" is a quote, "'" opens text that
  // runs to the next lone "'".
  std::size_t i = 0;
  while (i < picture.size()) {
    if (picture[i] != u'\'') {
      ++i;
      continue;
    }
    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
      i += 2;
      continue;
    }
    const std::size_t open = i++;
    for (;;) {
      if (i >= picture.size()) return open;
      if (picture[i] == u'\'') {
        if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
  }
  return std::u16string_view::npos;
}

std::string PictureQuoteMessage(std::u16string_view picture, std::size_t open, const char* what) {
  std::string msg = "this \"'\" opens quoted text in the ";
  msg += what;
  msg += " that is never closed: everything after it";
  const std::u16string_view rest = picture.substr(open + 1);
  if (!rest.empty()) msg += ", " + Quote(rest, 20) + ",";
  msg += " is shown as written; end the quoted text with another \"'\" (write \"''\" for an apostrophe)";
  return msg;
}

void CheckTags(Context& c) {
  bool main_seen = false, main_closed = false;
  std::size_t first_main = 0;
  for (const TagRecord& r : c.tags) {
    if (r.in_comment) continue;
    if (r.element == Element::main && !main_seen) {
      main_seen = true;
      first_main = r.tag.start;
    }
    if (r.element == Element::main_close) main_closed = true;
    if (!Read(r)) continue;
    for (const AttributeSpan& a : ScanAttributes(r.tag.text)) MissingQuote(c, r, a);
    if (r.element == Element::main) {
      Picture(c, AttributeValue(r.tag.text, u"format_time"), "time picture");
      Picture(c, AttributeValue(r.tag.text, u"format_date"), "date picture");
    }
  }
  if (main_seen && !main_closed)
    c.Report(c.text.size(), Severity::warning, "no-main-close",
             "the file ends without '</main>' for the <main> at " + c.Where(first_main) +
                 ": add it after the last row or event (a file that ends early has lost what came after)");
}

}  // namespace check

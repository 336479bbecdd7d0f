// The tags as the element pass takes them: which element each one is, what
// the pass made of it, and where the nesting makes it skip or misplace one.
#include <cstdint>

#include "item/skin/model.h"
#include "base/text.h"
#include "tools/check/context.h"

namespace check {

namespace {

// The element pass stops adding rows and pages here: their indices are
// stored in 16 bits.
constexpr std::size_t kMaxReferencedEntries = 32767;

Element ElementOf(std::u16string_view name) {
  static const struct {
    std::u16string_view word;
    Element element;
  } kElements[] = {
      {u"main", Element::main},       {u"/main", Element::main_close},
      {u"row", Element::row},         {u"/row", Element::row_close},
      {u"page", Element::page},       {u"/page", Element::page_close},
      {u"item", Element::item},       {u"/item", Element::item_close},
      {u"event", Element::event},     {u"/event", Element::event_close},
  };
  for (const auto& e : kElements)
    if (EqualsNoCase(name, e.word)) return e.element;
  if (!name.empty() && (name[0] == u'?' || name[0] == u'!')) return Element::declaration;
  return Element::unknown;
}

bool IsComment(std::u16string_view tag_text) { return tag_text.substr(0, 3) == u"!--"; }

bool EndsComment(const Tag& tag) {
  return (tag.text.size() >= 2 && tag.text.substr(tag.text.size() - 2) == u"--") ||
         tag.content.find(u"-->") != std::u16string_view::npos;
}

bool Structural(Element e) {
  return e == Element::row || e == Element::row_close || e == Element::page ||
         e == Element::page_close || e == Element::item || e == Element::event ||
         e == Element::event_close;
}

const char* ElementWord(Element e) {
  switch (e) {
    case Element::row: return "row";
    case Element::page: return "page";
    case Element::item: return "item";
    case Element::event: return "event";
    case Element::row_close: return "/row";
    case Element::page_close: return "/page";
    case Element::event_close: return "/event";
    default: return "tag";
  }
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return Number(static_cast<long long>(n)) + " " + (n == 1 ? one : many);
}

// Element tags the pass skips because the main count is not 1: reported
// once per stretch, at its first tag.
struct SkippedRun {
  std::size_t first = 0;
  std::size_t count = 0;
  std::string reason;
};

}  // namespace

void ReadStructure(Context& c) {
  // Tag records, and tags written inside "<!-- -->", which the reader reads.
  {
    Tag tag;
    bool in_comment = false;
    for (std::size_t pos = 0; NextTag(c.text, pos, tag); pos = tag.next) {
      TagRecord r;
      r.tag = tag;
      r.name = TagName(tag.text);
      r.element = ElementOf(r.name);
      if (in_comment) {
        r.in_comment = true;
        if (EndsComment(tag)) in_comment = false;
      } else if (IsComment(tag.text) && !EndsComment(tag)) {
        in_comment = true;
      }
      c.tags.push_back(r);
    }
  }

  int main_count = 0;
  bool in_row = false, in_page = false, in_event = false;
  std::int16_t event_kind = kEventNone;
  std::size_t row_open = 0, page_open = 0, event_open = 0;
  int page_row = -1;  // row of the open page
  bool seen_main = false;
  std::size_t last_main_change = 0;
  std::size_t rows = 0, pages = 0, items = 0;
  // A page the pass skipped, whose items are then skipped or misplaced with
  // it; they are counted into its report rather than reported one by one.
  bool skipped_page = false;
  bool reported_too_many = false;
  std::size_t warned_event = static_cast<std::size_t>(-1);

  SkippedRun run;
  // Reports the stretch of skipped element tags; `next` is the main tag that
  // ends a stretch before the first <main>, or npos.
  auto flush_run = [&](std::size_t next) {
    if (run.count > 0 && (!run.reason.empty() || next != static_cast<std::size_t>(-1))) {
      const TagRecord& r = c.tags[run.first];
      std::string what = "this <" + std::string(ElementWord(r.element)) + ">";
      if (run.count > 1) what += " and " + Plural(run.count - 1, "element tag", "element tags") + " after it";
      const std::string where = !run.reason.empty()
                                    ? "after " + run.reason
                                    : "before the <main> at " + c.Where(c.tags[next].tag.start);
      c.Report(r.tag.start, Severity::error, "outside-main",
               what + (run.count > 1 ? " are ignored: they come " : " is ignored: it comes ") + where);
    }
    run = SkippedRun{};
  };

  auto add_event = [&](std::size_t tag, EventOrigin origin) { c.events.push_back({tag, origin}); };

  for (std::size_t i = 0; i < c.tags.size(); ++i) {
    TagRecord& r = c.tags[i];
    const std::u16string_view t = r.tag.text;
    const Element e = r.element;
    if (e == Element::main || e == Element::main_close) {
      flush_run(i);
      if (e == Element::main_close && main_count == 0)
        c.Report(r.tag.start, Severity::warning, "close-before-main",
                 "this </main> comes before any <main>: the skin is read from here as if it "
                 "were <main>");
      if (e == Element::main && main_count >= 1)
        c.Report(r.tag.start, Severity::warning, "second-main",
                 "a second <main> moves the reading past the skin's end: rows and events after "
                 "it are ignored, while its attributes still apply");
      seen_main = true;
      ++main_count;
      last_main_change = i;
      continue;
    }
    if (main_count != 1) {
      if (Structural(e)) {
        if (run.count == 0) {
          run.first = i;
          const TagRecord& cause = c.tags[last_main_change];
          if (main_count > 0)
            run.reason = cause.element == Element::main_close
                             ? "</main> at " + c.Where(cause.tag.start)
                             : "the second <main> at " + c.Where(cause.tag.start);
        }
        ++run.count;
        r.ignored = true;
      }
      continue;
    }
    r.in_main = true;

    // Rows, pages and items.
    if (!in_row) {
      if (e == Element::row) {
        if (rows < kMaxReferencedEntries) {
          r.row = static_cast<int>(rows++);
          c.row_tag.push_back(i);
          if (!AttributeValue(t, u"onclick").empty()) add_event(i, EventOrigin::row_onclick);
          in_row = true;
          row_open = i;
          skipped_page = false;
        } else {
          r.ignored = true;
          if (!reported_too_many)
            c.Report(r.tag.start, Severity::error, "too-many",
                     "more than 32767 rows: this one and the rest are ignored");
          reported_too_many = true;
        }
      } else if (e == Element::page) {
        r.ignored = true;
        skipped_page = true;
        c.Report(r.tag.start, Severity::error, "page-outside-row",
                 "a page outside a row is ignored, and its items with it");
      } else if (e == Element::item && !in_event) {
        r.ignored = true;
        if (!skipped_page)
          c.Report(r.tag.start, Severity::error, "item-outside-page",
                   "an item outside a row and page is ignored");
      } else if (e == Element::row_close) {
        c.Report(r.tag.start, Severity::note, "stray-close", "</row> with no row open does nothing");
      } else if (e == Element::page_close) {
        if (in_page)
          c.Report(r.tag.start, Severity::warning, "stray-close",
                   "this </page> comes after </row> and does nothing: the page opened at " +
                       c.Where(c.tags[page_open].tag.start) + " stays open");
        else
          c.Report(r.tag.start, Severity::note, "stray-close", "</page> with no page open does nothing");
        skipped_page = false;
      }
    } else if (e == Element::row_close) {
      if (in_page)
        c.Report(r.tag.start, Severity::warning, "row-closes-page",
                 "</row> while the page opened at " + c.Where(c.tags[page_open].tag.start) +
                     " is still open (no </page>): the page stays open, so the next row's pages "
                     "are ignored and their items go to that page");
      in_row = false;
      skipped_page = false;
    } else if (!in_page) {
      if (e == Element::page) {
        if (pages < kMaxReferencedEntries) {
          r.page = static_cast<int>(pages++);
          c.page_tag.push_back(i);
          if (!AttributeValue(t, u"onclick").empty()) add_event(i, EventOrigin::page_onclick);
          in_page = true;
          page_open = i;
          page_row = static_cast<int>(rows) - 1;
        } else {
          r.ignored = true;
          skipped_page = true;
          if (!reported_too_many)
            c.Report(r.tag.start, Severity::error, "too-many",
                     "more than 32767 pages: this one and the rest are ignored");
          reported_too_many = true;
        }
      } else if (e == Element::item && !in_event) {
        r.ignored = true;
        if (!skipped_page)
          c.Report(r.tag.start, Severity::error, "item-outside-page",
                   "an item in a row but outside a page is ignored");
      } else if (e == Element::row) {
        r.ignored = true;
        c.Report(r.tag.start, Severity::error, "nested-row",
                 "a row inside a row is ignored: the row opened at " +
                     c.Where(c.tags[row_open].tag.start) + " has no </row>");
      } else if (e == Element::page_close) {
        skipped_page = false;
        c.Report(r.tag.start, Severity::note, "stray-close", "</page> with no page open does nothing");
      }
    } else if (e == Element::page_close) {
      in_page = false;
      skipped_page = false;
    } else if (e == Element::item) {
      r.item = static_cast<int>(items++);
      c.item_tag.push_back(i);
      if (!AttributeValue(t, u"onclick").empty()) add_event(i, EventOrigin::item_onclick);
      if (EqualsNoCase(AttributeValue(t, u"type"), u"link")) add_event(i, EventOrigin::link_target);
    } else if (e == Element::page) {
      r.ignored = true;
      skipped_page = true;
      const std::string open = c.Where(c.tags[page_open].tag.start);
      if (page_row != static_cast<int>(rows) - 1)
        c.Report(r.tag.start, Severity::error, "page-still-open",
                 "this page is ignored: the page opened at " + open +
                     " in an earlier row is still open, and the items that follow go to it");
      else
        c.Report(r.tag.start, Severity::error, "nested-page",
                 "a page inside a page is ignored: the page opened at " + open +
                     " has no </page>, and the items that follow go to it");
    } else if (e == Element::row) {
      r.ignored = true;
      c.Report(r.tag.start, Severity::error, "nested-row",
               "a row inside a row is ignored: the row opened at " +
                   c.Where(c.tags[row_open].tag.start) + " has no </row>");
    }

    // Events, for the same tag.
    if (!in_event) {
      if (e == Element::event) {
        const std::u16string_view type = AttributeValue(t, u"type");
        const int kind = EventKindOfWord(type);
        if (kind < 0) {
          const std::string then =
              event_kind >= 0 ? "its items take the kind of the event before it, " +
                                    Quote(EventKindWord(event_kind))
                              : std::string("its items never run");
          std::vector<std::u16string_view> words;
          for (int k = 0; k < kEventKindCount; ++k) words.push_back(EventKindWord(k));
          c.Report(type.empty() ? r.tag.start : c.Index(type), Severity::error, "unknown-event-type",
                   (type.empty() ? std::string("an event without a type: ")
                                 : Quote(type) + " is no event type" + Suggest(type, words) + ": ") +
                       then);
        } else {
          event_kind = static_cast<std::int16_t>(kind);
        }
        in_event = true;
        event_open = i;
        if (in_page)
          c.Report(r.tag.start, Severity::warning, "event-in-page",
                   "an event inside a page: its items also become items of the page, showing "
                   "their actions as text");
      } else if (e == Element::event_close) {
        c.Report(r.tag.start, Severity::note, "stray-close", "</event> with no event open does nothing");
      }
    } else if (e == Element::event_close) {
      in_event = false;
    } else if (e == Element::item) {
      r.entry_of = static_cast<int>(event_open);
      add_event(i, EventOrigin::event_entry);
      if (r.item >= 0 && event_open < page_open && warned_event != event_open) {
        warned_event = event_open;
        c.Report(r.tag.start, Severity::warning, "event-not-closed",
                 "this item is also an entry of the event opened at " +
                     c.Where(c.tags[event_open].tag.start) + ", which has no </event> yet");
      }
    } else if (e == Element::event) {
      r.ignored = true;
      c.Report(r.tag.start, Severity::warning, "nested-event",
               "an event inside an event is ignored: its items belong to the event opened at " +
                   c.Where(c.tags[event_open].tag.start));
    }
  }
  flush_run(static_cast<std::size_t>(-1));

  if (!seen_main)
    c.Report(0, Severity::error, "no-main",
             c.tags.empty() ? "the file holds no tags: the skin shows nothing"
                            : "the skin has no <main> element: it shows nothing");

  // The replay must agree with what the element pass built.
  c.consistent = rows == g_skin.rows.size() && pages == g_skin.pages.size() &&
                 items == g_skin.items.size() && c.events.size() == g_skin.events.size();
  if (!c.consistent)
    c.Report(0, Severity::note, kInternalCode,
             "the checker's reading of the elements disagrees with the item's (rows " +
                 Number(static_cast<long long>(rows)) + "/" + Number(static_cast<long long>(g_skin.rows.size())) +
                 ", pages " + Number(static_cast<long long>(pages)) + "/" +
                 Number(static_cast<long long>(g_skin.pages.size())) + ", items " +
                 Number(static_cast<long long>(items)) + "/" +
                 Number(static_cast<long long>(g_skin.items.size())) + ", events " +
                 Number(static_cast<long long>(c.events.size())) + "/" +
                 Number(static_cast<long long>(g_skin.events.size())) + ")");
}

}  // namespace check

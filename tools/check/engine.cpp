// The checker: reads the skin as the item does, then runs each family of
// checks over the tags, the model the element pass built and the files.
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "item/skin/model.h"
#include "item/skin/parse.h"
#include "item/skin/reader.h"
#include "base/text.h"
#include "platform/files.h"
#include "tools/check/context.h"

namespace check {

namespace {

void RunChecks(Context& c) {
  ReadStructure(c);
  CheckLexical(c);
  CheckAttributes(c);
  CheckReferences(c);
  CheckFields(c);
  CheckLayout(c);
}

}  // namespace

Context::Context(const CheckOptions& options_in, std::string file_in, std::u16string_view text_in,
                 const SourceMap& map_in, std::u16string skin_folder_in)
    : options(options_in),
      file(std::move(file_in)),
      text(text_in),
      map(map_in),
      skin_folder(std::move(skin_folder_in)) {}

std::size_t Context::Index(std::u16string_view view) const {
  if (view.data() == nullptr) return 0;
  return static_cast<std::size_t>(view.data() - text.data());
}

std::size_t Context::ContentIndex(const TagRecord& r) const {
  if (!r.tag.content.empty()) return Index(r.tag.content);
  // An empty content starts right after the tag's ">".
  return std::min(r.tag.start + 1 + r.tag.text.size() + 1, text.size());
}

void Context::Report(std::size_t index, Severity severity, std::string_view code,
                     std::string message) {
  Diagnostic d;
  d.file = file;
  map.Position(index, d.line, d.column);
  d.severity = severity;
  d.code = std::string(code);
  d.message = std::move(message);
  out.push_back(std::move(d));
}

std::string Context::Where(std::size_t index) const {
  int line, column;
  map.Position(index, line, column);
  return Number(line) + ":" + Number(column);
}

std::vector<Diagnostic> CheckSkinBytes(std::string_view bytes, const std::string& file,
                                       const std::u16string& skin_folder,
                                       const CheckOptions& options) {
  const std::u16string text = SkinTextFromBytes(bytes);
  SourceMap map(bytes);
  bool map_agrees = map.text() == text;
  if (!map_agrees) map = SourceMap::Flat(text);

  // The model exactly as a load fills it.
  g_skin = Skin{};
  g_skin.settings = DefaultSkinSettings();
  ParseSkinText(text, options.dpi, SystemTime{});

  Context c(options, file, text, map, skin_folder);
  if (!map_agrees)
    c.Report(0, Severity::note, kInternalCode,
             "the checker decodes this file differently from the skin reader; positions are "
             "given as if the file were one line");
  RunChecks(c);

  std::stable_sort(c.out.begin(), c.out.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return std::move(c.out);
}

bool CheckSkinFile(const std::u16string& path, const std::string& file,
                   const std::u16string& skin_folder, const CheckOptions& options,
                   std::vector<Diagnostic>& out) {
  std::u16string text;
  if (!ReadSkinText(path, text)) return false;
  std::string bytes;
  if (!platform::ReadFileBytes(path, bytes, kMaxSkinFileBytes)) return false;
  out = CheckSkinBytes(bytes, file, skin_folder, options);
  return true;
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::error: return "error";
    case Severity::warning: return "warning";
    case Severity::note: break;
  }
  return "note";
}

bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::error; });
}

std::string FormatText(const Diagnostic& d) {
  return d.file + ":" + Number(d.line) + ":" + Number(d.column) + ": " +
         SeverityName(d.severity) + ": " + d.message + " [" + d.code + "]";
}

std::string FormatJson(const std::vector<Diagnostic>& diagnostics) {
  // Keys in the documented order.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Diagnostic& d : diagnostics)
    list.push_back({{"file", d.file},
                    {"line", d.line},
                    {"column", d.column},
                    {"severity", SeverityName(d.severity)},
                    {"code", d.code},
                    {"message", d.message}});
  // File names come from the command line and need not be UTF-8.
  return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- Text helpers

std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

std::string Number(long long v) { return std::to_string(v); }

std::string Quote(std::u16string_view s, std::size_t max) {
  std::u16string shown;
  bool cut = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (shown.size() >= max) {
      cut = true;
      break;
    }
    const char16_t ch = s[i];
    if (ch == u'\r') shown += u"\\r";
    else if (ch == u'\t') shown += u"\\t";
    else if (ch < 0x20 || ch == 0x7F) shown += u"?";
    else shown.push_back(ch);
  }
  std::string out = "'";
  out += Utf8(shown);
  if (cut) out += "...";
  out += "'";
  return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

std::size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      const bool same = FoldCase(a[i - 1]) == FoldCase(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::u16string_view NearestWord(std::u16string_view s, const std::vector<std::u16string_view>& words) {
  if (s.empty() || s.size() > 40) return {};
  std::u16string_view best;
  std::size_t best_distance = 0;
  for (std::u16string_view w : words) {
    const std::size_t d = EditDistance(s, w);
    if (best.empty() || d < best_distance) {
      best = w;
      best_distance = d;
    }
  }
  // Near enough to be a slip of the pen, not another word.
  const std::size_t allowed = std::max<std::size_t>(1, std::min(s.size(), best.size()) / 3);
  return best_distance > 0 && best_distance <= allowed ? best : std::u16string_view{};
}

std::string Suggest(std::u16string_view s, const std::vector<std::u16string_view>& words) {
  std::u16string_view w = NearestWord(s, words);
  return w.empty() ? std::string() : " (did you mean " + Quote(w) + "?)";
}

}  // namespace check

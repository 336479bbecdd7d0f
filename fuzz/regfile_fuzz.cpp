// The registry file parser on arbitrary bytes: a document without problems
// reads back the same after writing, and an edit reads back as made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/regfile.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool SameKeys(const regfile::Document& a, const regfile::Document& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (const auto& [name, key] : a.keys) {
    auto it = b.keys.find(name);
    if (it == b.keys.end() || it->second.values.size() != key.values.size()) return false;
    for (const regfile::Value& v : key.values) {
      const regfile::Value* w = regfile::FindValue(it->second, v.name);
      if (w == nullptr || w->type != v.type || w->data != v.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  regfile::Document doc = regfile::Parse(bytes);
  for (const regfile::Problem& p : doc.problems)
    Require(p.line >= 1 && static_cast<std::size_t>(p.line) <= doc.lines.size() + 1);
  if (!doc.problems.empty()) return 0;

  const regfile::Document again = regfile::Parse(regfile::Serialize(doc));
  Require(again.problems.empty());
  Require(SameKeys(doc, again));

  const std::vector<std::uint8_t> text = {'x', 0, 0, 0};
  regfile::SetValue(doc, u"HKEY_CURRENT_USER", u"Software\\Fuzz", u"Name", regfile::kString, text);
  const regfile::Document edited = regfile::Parse(regfile::Serialize(doc));
  Require(edited.problems.empty());
  const regfile::Key* key = regfile::FindKey(edited, u"HKEY_CURRENT_USER", u"Software\\Fuzz");
  Require(key != nullptr);
  const regfile::Value* value = regfile::FindValue(*key, u"Name");
  Require(value != nullptr && value->data == text);
  // Every key but a hive's own ("[HKEY_CURRENT_USER]") can be deleted.
  std::vector<std::pair<std::u16string, std::u16string>> keys;
  for (const auto& [name, k] : doc.keys) keys.emplace_back(k.root, k.path);
  for (const auto& [root, path] : keys) regfile::DeleteKey(doc, root, path);
  for (const auto& [name, k] : regfile::Parse(regfile::Serialize(doc)).keys) Require(k.path.empty());
  return 0;
}

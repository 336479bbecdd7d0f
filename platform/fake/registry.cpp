// In-memory registry: keys and value names case-insensitive, as on the device.
#include <map>
#include <utility>
#include <variant>

#include "base/text.h"
#include "platform/fake/fake.h"
#include "platform/registry.h"

using platform::RegRoot;

// Holds the registry as one map from a root and folded path to that key's values, shared by the
// platform calls and the test helpers. An open RegistryKey carries only a root and path, so
// FindValue and SetValue look the key up again each time, and a handle whose key has since gone
// gets false. Platform writes obey the read-only switch, while the fake:: writers go straight to
// MakeKey and ignore it. Opens and value reads through the platform side are counted, as are
// handles not yet closed.
struct platform::RegistryKey {
  RegRoot root;
  std::u16string path;  // lookup form
};

namespace {

using Value = std::variant<std::u16string, std::uint32_t, std::uint64_t>;

struct KeyValues {
  std::map<std::u16string, Value> values;  // by folded name
};

struct Registry {
  std::map<std::pair<RegRoot, std::u16string>, KeyValues> keys;
  bool read_only = false;
  int reads = 0;
  int open_keys = 0;
};

Registry g_registry;

// Folded, with "\" separators and no leading or trailing ones.
std::u16string KeyPath(std::u16string_view key) {
  std::u16string out = ToLower(key);
  for (auto& c : out)
    if (c == u'/') c = u'\\';
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  // Trailing separators are already gone, so a key made only of separators is empty by now.
  // "/Software/App/" ends as "software\app".
  std::size_t start = 0;
  while (start < out.size() && out[start] == u'\\') ++start;
  return out.substr(start);
}

KeyValues* FindKey(RegRoot root, std::u16string_view key) {
  auto it = g_registry.keys.find({root, KeyPath(key)});
  // The pointer stays good while other keys come and go, since map nodes do not move, but not past
  // the erasing of this key or a reset.
  return it == g_registry.keys.end() ? nullptr : &it->second;
}

// Creates what is missing and keeps what is there, values included. For "a\b\c" the loop adds "a"
// and "a\b", then the return adds "a\b\c". It does not look at read_only, so callers that must
// obey it check first.
KeyValues& MakeKey(RegRoot root, std::u16string_view key) {
  const std::u16string path = KeyPath(key);
  // Parents exist wherever a child does, so that deleting works by prefix.
  for (std::size_t i = path.find(u'\\'); i != std::u16string::npos; i = path.find(u'\\', i + 1))
    g_registry.keys[{root, path.substr(0, i)}];
  return g_registry.keys[{root, path}];
}

const Value* FindValue(platform::RegistryKey* key, std::u16string_view name) {
  if (key == nullptr) return nullptr;
  // Counted before the lookup, so a read of a missing key or value counts too; only a null handle
  // does not.
  ++g_registry.reads;
  KeyValues* k = FindKey(key->root, key->path);
  if (k == nullptr) return nullptr;
  auto it = k->values.find(ToLower(name));
  return it == k->values.end() ? nullptr : &it->second;
}

// Replaces an existing value whatever its type was. It never creates the key: false means a null
// handle, a read-only registry or a key that is gone.
bool SetValue(platform::RegistryKey* key, std::u16string_view name, Value v) {
  if (key == nullptr || g_registry.read_only) return false;
  KeyValues* k = FindKey(key->root, key->path);
  if (k == nullptr) return false;
  k->values[ToLower(name)] = std::move(v);
  return true;
}

}  // namespace

namespace platform {

// Tests change values behind the item's back: every answer is new.
unsigned RegistryVersion() {
  // Kept outside g_registry, so a reset does not rewind it and bring back a version already seen.
  static unsigned answers = 0;
  return ++answers;
}

RegistryKey* RegOpenKey(RegRoot root, std::u16string_view subkey) {
  // A failed open is also a read.
  ++g_registry.reads;
  if (FindKey(root, subkey) == nullptr) return nullptr;
  ++g_registry.open_keys;
  // The caller owns the handle and gives it back through RegCloseKey, which frees it and lowers
  // the count.
  return new RegistryKey{root, KeyPath(subkey)};
}

RegistryKey* RegCreateKey(RegRoot root, std::u16string_view subkey) {
  if (g_registry.read_only) return nullptr;
  MakeKey(root, subkey);
  ++g_registry.open_keys;
  return new RegistryKey{root, KeyPath(subkey)};
}

void RegCloseKey(RegistryKey* key) {
  if (key == nullptr) return;
  --g_registry.open_keys;
  delete key;
}

bool RegGetString(RegistryKey* key, std::u16string_view name, std::u16string& out,
                  std::size_t max_chars) {
  const Value* v = FindValue(key, name);
  if (v == nullptr) return false;
  const auto* s = std::get_if<std::u16string>(v);
  // The limit is in UTF-16 units and inclusive: 4 units fit a limit of 4, 5 do not. On failure
  // `out` keeps its old content.
  if (s == nullptr || s->size() > max_chars) return false;
  out = *s;
  return true;
}

bool RegGetDword(RegistryKey* key, std::u16string_view name, std::uint32_t& out) {
  const Value* v = FindValue(key, name);
  // The stored type must match exactly: a number stored as 64 bits is not found here, however
  // small it is.
  const auto* d = v ? std::get_if<std::uint32_t>(v) : nullptr;
  if (d == nullptr) return false;
  out = *d;
  return true;
}

bool RegGetQword(RegistryKey* key, std::u16string_view name, std::uint64_t& out) {
  const Value* v = FindValue(key, name);
  const auto* q = v ? std::get_if<std::uint64_t>(v) : nullptr;
  if (q == nullptr) return false;
  out = *q;
  return true;
}

bool RegSetString(RegistryKey* key, std::u16string_view name, std::u16string_view text) {
  return SetValue(key, name, std::u16string(text));
}

bool RegSetDword(RegistryKey* key, std::u16string_view name, std::uint32_t value) {
  // The parameter's type picks the variant alternative, and RegGetDword later insists on that same
  // one.
  return SetValue(key, name, value);
}

bool RegSetQword(RegistryKey* key, std::u16string_view name, std::uint64_t value) {
  return SetValue(key, name, value);
}

bool RegDeleteSubkey(RegistryKey* key, std::u16string_view subkey) {
  if (key == nullptr || g_registry.read_only) return false;
  const std::u16string sub = KeyPath(subkey);
  // An empty subkey would name the open key itself, which is refused.
  if (sub.empty()) return false;
  // A handle on the root has an empty path; joining it as usual would give a leading separator
  // that no stored path has.
  const std::u16string path = key->path.empty() ? sub : key->path + u'\\' + sub;
  auto& keys = g_registry.keys;
  auto it = keys.find({key->root, path});
  if (it == keys.end()) return false;
  const std::u16string prefix = path + u'\\';
  while (it != keys.end() && it->first.first == key->root &&
         (it->first.second == path || it->first.second.starts_with(prefix)))
    it = keys.erase(it);
  return true;
}

}  // namespace platform

namespace fake {

void PutString(RegRoot root, std::u16string_view key, std::u16string_view name,
               std::u16string_view value) {
  MakeKey(root, key).values[ToLower(name)] = std::u16string(value);
}

void PutDword(RegRoot root, std::u16string_view key, std::u16string_view name, std::uint32_t value) {
  MakeKey(root, key).values[ToLower(name)] = value;
}

void PutQword(RegRoot root, std::u16string_view key, std::u16string_view name, std::uint64_t value) {
  MakeKey(root, key).values[ToLower(name)] = value;
}

void PutKey(RegRoot root, std::u16string_view key) { MakeKey(root, key); }

// Leaves the key in place even when its last value goes; a missing key or value is no error.
void RemoveValue(RegRoot root, std::u16string_view key, std::u16string_view name) {
  if (KeyValues* k = FindKey(root, key)) k->values.erase(ToLower(name));
}

bool KeyExists(RegRoot root, std::u16string_view key) { return FindKey(root, key) != nullptr; }

// Looks at the stored text without adding to the read count and without a length limit.
bool StoredString(RegRoot root, std::u16string_view key, std::u16string_view name,
                  std::u16string& out) {
  KeyValues* k = FindKey(root, key);
  if (k == nullptr) return false;
  auto it = k->values.find(ToLower(name));
  if (it == k->values.end()) return false;
  const auto* s = std::get_if<std::u16string>(&it->second);
  if (s == nullptr) return false;
  out = *s;
  return true;
}

void SetRegistryReadOnly(bool read_only) { g_registry.read_only = read_only; }
int RegistryReads() { return g_registry.reads; }
// Close handles before a reset: the count restarts at 0, and a late close would take it to -1.
int OpenRegistryKeys() { return g_registry.open_keys; }

void Reset() {
  detail::ResetClock();
  detail::ResetRegistry();
  detail::ResetFigures();
  detail::ResetFiles();
  detail::ResetShell();
}

namespace detail {
void ResetRegistry() { g_registry = Registry{}; }
}  // namespace detail

}  // namespace fake

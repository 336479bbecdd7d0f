#include "platform/registry.h"

#include <cstring>
#include <vector>

#include "platform/win32/win32.h"

using win32_backend::Wide;

namespace platform {
namespace {

HKEY RootKey(RegRoot root) {
  return root == RegRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
HKEY Handle(RegistryKey* key) { return reinterpret_cast<HKEY>(key); }
RegistryKey* Wrap(HKEY key) { return reinterpret_cast<RegistryKey*>(key); }

// The device takes no access mask (it must be 0); the desktop checks it.
#ifdef _WIN32_WCE
constexpr REGSAM kReadWrite = 0;
constexpr REGSAM kReadOnly = 0;
#else
constexpr REGSAM kReadWrite = KEY_READ | KEY_SET_VALUE;
constexpr REGSAM kReadOnly = KEY_READ;
#endif

// The raw bytes and type of a value; false when it is missing or larger than
// max_bytes.
bool QueryValue(RegistryKey* key, std::u16string_view name, std::vector<BYTE>& data, DWORD& type,
                DWORD max_bytes) {
  if (!key || !win32_backend::UsablePath(name)) return false;
  data.assign(max_bytes, 0);
  DWORD size = max_bytes;
  const std::wstring n = Wide(name);
  if (RegQueryValueExW(Handle(key), n.c_str(), nullptr, &type, data.data(), &size) !=
      ERROR_SUCCESS)
    return false;
  data.resize(size);
  return true;
}

}  // namespace

// The system's registry tells a reader nothing of its changes here.
unsigned RegistryVersion() {
  static unsigned answers = 0;
  return ++answers;
}

RegistryKey* RegOpenKey(RegRoot root, std::u16string_view subkey) {
  if (!win32_backend::UsablePath(subkey)) return nullptr;
  const std::wstring path = Wide(subkey);
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootKey(root), path.c_str(), 0, kReadWrite, &key) == ERROR_SUCCESS)
    return Wrap(key);
  // A key this user may only read (the shell's state under the machine hive).
  if (kReadOnly != kReadWrite &&
      RegOpenKeyExW(RootKey(root), path.c_str(), 0, kReadOnly, &key) == ERROR_SUCCESS)
    return Wrap(key);
  return nullptr;
}

RegistryKey* RegCreateKey(RegRoot root, std::u16string_view subkey) {
  if (!win32_backend::UsablePath(subkey)) return nullptr;
  const std::wstring path = Wide(subkey);
  HKEY key = nullptr;
  if (RegCreateKeyExW(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return Wrap(key);
}

void RegCloseKey(RegistryKey* key) {
  if (key) ::RegCloseKey(Handle(key));
}

bool RegGetString(RegistryKey* key, std::u16string_view name, std::u16string& out,
                  std::size_t max_chars) {
  std::vector<BYTE> data;
  DWORD type = 0;
  // Room for the longest text allowed, its terminator, and one character
  // more, so that a longer text without a terminator is seen as longer.
  const DWORD max_bytes = static_cast<DWORD>((max_chars + 2) * sizeof(wchar_t));
  if (!QueryValue(key, name, data, type, max_bytes)) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  const auto* chars = reinterpret_cast<const char16_t*>(data.data());
  std::size_t n = data.size() / sizeof(char16_t);
  std::size_t length = 0;
  while (length < n && chars[length] != 0) ++length;
  if (length > max_chars) return false;
  out.assign(chars, length);
  return true;
}

bool RegGetDword(RegistryKey* key, std::u16string_view name, std::uint32_t& out) {
  std::vector<BYTE> data;
  DWORD type = 0;
  if (!QueryValue(key, name, data, type, 8)) return false;
  if ((type != REG_DWORD && type != REG_BINARY) || data.size() != 4) return false;
  std::memcpy(&out, data.data(), 4);
  return true;
}

bool RegGetQword(RegistryKey* key, std::u16string_view name, std::uint64_t& out) {
  std::vector<BYTE> data;
  DWORD type = 0;
  if (!QueryValue(key, name, data, type, 16)) return false;
  if ((type != REG_QWORD && type != REG_BINARY) || data.size() != 8) return false;
  std::memcpy(&out, data.data(), 8);
  return true;
}

bool RegSetString(RegistryKey* key, std::u16string_view name, std::u16string_view text) {
  if (!key || !win32_backend::UsablePath(name)) return false;
  const std::wstring n = Wide(name);
  const std::wstring t = Wide(text);  // stored with its terminator
  return RegSetValueExW(Handle(key), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                        static_cast<DWORD>((t.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegSetDword(RegistryKey* key, std::u16string_view name, std::uint32_t value) {
  if (!key || !win32_backend::UsablePath(name)) return false;
  const std::wstring n = Wide(name);
  const DWORD v = value;
  return RegSetValueExW(Handle(key), n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                        sizeof v) == ERROR_SUCCESS;
}

bool RegSetQword(RegistryKey* key, std::u16string_view name, std::uint64_t value) {
  if (!key || !win32_backend::UsablePath(name)) return false;
  const std::wstring n = Wide(name);
  return RegSetValueExW(Handle(key), n.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

bool RegDeleteSubkey(RegistryKey* key, std::u16string_view subkey) {
  if (!key || subkey.empty() || !win32_backend::UsablePath(subkey)) return false;
  const std::wstring s = Wide(subkey);
#ifdef _WIN32_WCE
  return ::RegDeleteKey(Handle(key), s.c_str()) == ERROR_SUCCESS;  // takes the subkeys along
#else
  return RegDeleteTreeW(Handle(key), s.c_str()) == ERROR_SUCCESS;
#endif
}

}  // namespace platform

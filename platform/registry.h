// Registry: keys under the two hives the item uses. One backend is linked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class RegRoot { current_user, local_machine };

struct RegistryKey;  // defined by the backend

// Opens an existing key for reading and writing values; null when absent.
RegistryKey* RegOpenKey(RegRoot root, std::u16string_view subkey);
// Opens a key, creating it and its parents when absent; null on failure.
RegistryKey* RegCreateKey(RegRoot root, std::u16string_view subkey);
void RegCloseKey(RegistryKey* key);

// A string value of at most max_chars characters (terminator not counted);
// false when the value is missing, not a string, or longer.
bool RegGetString(RegistryKey* key, std::u16string_view name, std::u16string& out,
                  std::size_t max_chars = 259);
// A 32-bit number; false when missing or not 4 bytes.
bool RegGetDword(RegistryKey* key, std::u16string_view name, std::uint32_t& out);
// Eight bytes (a 64-bit number, such as a tick count); false when missing.
bool RegGetQword(RegistryKey* key, std::u16string_view name, std::uint64_t& out);

// Writers; false when the value could not be stored (nothing is lost then).
bool RegSetString(RegistryKey* key, std::u16string_view name, std::u16string_view text);
bool RegSetDword(RegistryKey* key, std::u16string_view name, std::uint32_t value);
// An eight-byte number, stored as the 64-bit type that RegGetQword reads.
bool RegSetQword(RegistryKey* key, std::u16string_view name, std::uint64_t value);
// Deletes a subkey (and what it holds) of an open key; false when absent.
bool RegDeleteSubkey(RegistryKey* key, std::u16string_view subkey);

// A number that repeats an earlier answer only when no value can have
// changed since then, so that a reader may skip reading what it read at
// that answer. A backend that cannot tell gives a new number every call.
unsigned RegistryVersion();

}  // namespace platform

// The device registry's behaviour on the desktop registry, for the calls
// that layer.h sends here (its own file, so that the setup library links
// nothing but the registry from the layer). Device-branch build only.
#include "platform/win32/device/sdk.h"

namespace {

// What the device opens for an access mask of 0: everything, or what this
// desktop user may at least read.
LONG OpenWithDeviceAccess(HKEY key, LPCWSTR subkey, DWORD options, PHKEY result) {
  const LONG r = RegOpenKeyExW(key, subkey, options, KEY_ALL_ACCESS, result);
  if (r != ERROR_ACCESS_DENIED) return r;
  return RegOpenKeyExW(key, subkey, options, KEY_READ, result);
}

}  // namespace

LONG WINAPI DeviceRegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD options, REGSAM, PHKEY result) {
  return OpenWithDeviceAccess(key, subkey, options, result);
}

LONG WINAPI DeviceRegCreateKeyEx(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR klass,
                                 DWORD options, REGSAM, LPSECURITY_ATTRIBUTES security,
                                 PHKEY result, LPDWORD disposition) {
  return RegCreateKeyExW(key, subkey, reserved, klass, options, KEY_ALL_ACCESS, security, result,
                         disposition);
}

// The desktop's RegDeleteKeyW refuses a key with subkeys; the device's takes them along.
LONG WINAPI DeviceRegDeleteKey(HKEY key, LPCWSTR subkey) { return RegDeleteTreeW(key, subkey); }


// Included before every source of the device-branch build (and never in the
// shipped desktop build): the device declarations, and the three registry
// calls whose device behaviour the desktop functions of the same name do not
// have, sent to the layer that gives it (registry_layer.cpp).
#pragma once

#include "platform/win32/device/sdk.h"

LONG WINAPI DeviceRegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access,
                               PHKEY result);
LONG WINAPI DeviceRegCreateKeyEx(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR klass,
                                 DWORD options, REGSAM access,
                                 LPSECURITY_ATTRIBUTES security, PHKEY result,
                                 LPDWORD disposition);
LONG WINAPI DeviceRegDeleteKey(HKEY key, LPCWSTR subkey);

#undef RegDeleteKey
#define RegOpenKeyExW DeviceRegOpenKeyEx
#define RegCreateKeyExW DeviceRegCreateKeyEx
#define RegDeleteKey DeviceRegDeleteKey

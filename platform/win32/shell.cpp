// Launching and the system icon lists.
#include "platform/shell.h"

#include "platform/win32/win32.h"

#include <shellapi.h>

using win32_backend::UsablePath;
using win32_backend::Wide;

namespace win32_backend {

HIMAGELIST SystemImageList(bool large) {
  // Only the list is wanted: asking for an icon as well would hand over an
  // icon handle to destroy.
  SHFILEINFOW info = {};
  const UINT flags = SHGFI_SYSICONINDEX | (large ? 0 : SHGFI_SMALLICON);
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"", 0, &info, sizeof info, flags));
}

}  // namespace win32_backend

namespace platform {

bool OpenWithDefaultApp(std::u16string_view path) {
  if (!UsablePath(path)) return false;
  std::wstring file = Wide(path);
  // A path may come enclosed in quotation marks, as the device's shell takes it.
  if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"')
    file = file.substr(1, file.size() - 2);
  if (file.empty()) return false;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // No error box: a failed launch is silent.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

int FileIconIndex(std::u16string_view path) {
  if (path.empty() || !UsablePath(path)) return -1;
  const std::wstring p = Wide(path);
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(p.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX)) return -1;
  return info.iIcon;
}

int IconWidth(IconSize size) {
  return GetSystemMetrics(size == IconSize::large ? SM_CXICON : SM_CXSMICON);
}

int IconHeight(IconSize size) {
  return GetSystemMetrics(size == IconSize::large ? SM_CYICON : SM_CYSMICON);
}

}  // namespace platform

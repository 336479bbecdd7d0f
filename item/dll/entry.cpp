// The item library's entry and its two exports, which the Today shell finds
// by ordinal only (see tessel2.def).
#include <windows.h>

#include "item/host/menu.h"
#include "item/host/window_proc.h"

// On the device the dialog procedure's result is a BOOL.
#ifdef _WIN32_WCE
using DialogResult = BOOL;
#else
using DialogResult = INT_PTR;
#endif

extern "C" {

// Ordinal 240: the item window as wide as the screen under the shell's window.
// The list item is the shell's TODAYLISTITEM.
HWND WINAPI InitializeCustomItem(platform::TodayListItem* list_item, HWND parent) {
  return reinterpret_cast<HWND>(
      InitializeCustomItem(list_item, reinterpret_cast<WindowHandle>(parent)));
}

// Ordinal 241: the options dialog of the Today settings (template 500).
DialogResult CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  return static_cast<DialogResult>(CustomItemOptionsDlgProc(
      reinterpret_cast<WindowHandle>(dialog), message, wparam, lparam));
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // The runtime has built the global containers before this call.
      return ItemLibraryAttach(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      ItemLibraryDetach();
      return TRUE;  // the runtime destroys the containers after this
    default:
      return TRUE;
  }
}

// The item library's entry and its two exports, which the Today shell finds
// by ordinal only (see tessel2.def).
#include "item/host/menu.h"
#include "item/host/window_proc.h"
#include "platform/win32/today.h"
#include "platform/win32/win32.h"

// On the device the dialog procedure's result is a BOOL.
#ifdef _WIN32_WCE
using DialogResult = BOOL;
#else
using DialogResult = INT_PTR;
#endif

extern "C" {

// Ordinal 240: the item window as wide as the screen under the shell's window.
HWND WINAPI InitializeCustomItem(TODAYLISTITEM* list_item, HWND parent) {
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
      win32_backend::SetModuleInstance(instance);
      if (!ItemLibraryAttach(instance)) {
        win32_backend::SetModuleInstance(nullptr);
        return FALSE;
      }
      return TRUE;
    case DLL_PROCESS_DETACH:
      ItemLibraryDetach();
      win32_backend::SetModuleInstance(nullptr);
      return TRUE;  // the runtime destroys the containers after this
    default:
      return TRUE;
  }
}

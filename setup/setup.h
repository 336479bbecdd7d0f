// The CAB installer's hooks: they make the Today screen let go of the item
// before its files are replaced or removed, and reload its items afterwards.
#pragma once

#include <windows.h>

// The installer calls its hooks with the C convention on the device; x86-64
// has only one convention.
#ifdef _WIN32_WCE
#define TESSEL_SETUP_CALL __cdecl
#else
#define TESSEL_SETUP_CALL
#endif

enum codeINSTALL_INIT { codeINSTALL_INIT_CONTINUE = 0, codeINSTALL_INIT_CANCEL };
enum codeINSTALL_EXIT { codeINSTALL_EXIT_DONE = 0, codeINSTALL_EXIT_UNINSTALL };
enum codeUNINSTALL_INIT { codeUNINSTALL_INIT_CONTINUE = 0, codeUNINSTALL_INIT_CANCEL };
enum codeUNINSTALL_EXIT { codeUNINSTALL_EXIT_DONE = 0 };

extern "C" {

codeINSTALL_INIT TESSEL_SETUP_CALL Install_Init(HWND parent, BOOL first_call,
                                                BOOL previously_installed,
                                                LPCWSTR install_folder);
codeINSTALL_EXIT TESSEL_SETUP_CALL Install_Exit(HWND parent, LPCWSTR install_folder,
                                                WORD failed_folders, WORD failed_files,
                                                WORD failed_reg_keys, WORD failed_reg_values,
                                                WORD failed_shortcuts);
codeUNINSTALL_INIT TESSEL_SETUP_CALL Uninstall_Init(HWND parent, LPCWSTR install_folder);
codeUNINSTALL_EXIT TESSEL_SETUP_CALL Uninstall_Exit(HWND parent);

}  // extern "C"

// Where the installation package registers the item with the Today screen.
inline constexpr const wchar_t* kTodayItemsKey = L"Software\\Microsoft\\Today\\Items";
inline constexpr const wchar_t* kTodayItemName = L"Tessel";
inline constexpr const wchar_t* kTodayItemKey = L"Software\\Microsoft\\Today\\Items\\Tessel";
// wParam of WM_WININICHANGE that makes the Today screen read its items again.
inline constexpr WPARAM kTodayReloadItems = 0xF2;

// The Today shell's records, with the layouts the shell documents: the item
// list entry it hands to InitializeCustomItem and to the height query, and
// the watermark request.
#pragma once

#include <cstddef>

#include "platform/win32/win32.h"
#include "platform/window.h"

constexpr int kMaxItemName = 32;

enum TODAYLISTITEMTYPE {
  tlitOwnerInfo = 0,
  tlitAppointments,
  tlitMail,
  tlitTasks,
  tlitCustom,
  tlitNil
};

struct platform::TodayListItem {
  WCHAR szName[kMaxItemName];
  TODAYLISTITEMTYPE tlit;
  DWORD dwOrder;
  DWORD cyp;
  BOOL fEnabled;
  BOOL fOptions;
  DWORD grflags;
  WCHAR szDLLPath[MAX_PATH];
  HINSTANCE hinstDLL;
  HWND hwndCustom;
  BOOL fSizeOnDraw;
  BYTE* prgbCachedData;
  DWORD cbCachedData;
};
using TODAYLISTITEM = platform::TodayListItem;
static_assert(offsetof(TODAYLISTITEM, cyp) == 72);
static_assert(offsetof(TODAYLISTITEM, szDLLPath) == 88);

struct TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
};

constexpr UINT kTodayGetColor = WM_USER + 100;         // TODAYM_GETCOLOR, 0x464
constexpr UINT kTodayDrawWatermark = WM_USER + 101;    // TODAYM_DRAWWATERMARK, 0x465
constexpr UINT kTodayQueryRefreshCache = WM_USER + 243;  // 0x4F3
constexpr UINT kTodayReceivedSelection = WM_USER + 244;  // 0x4F4
constexpr UINT kTodayLostSelection = WM_USER + 245;      // 0x4F5
constexpr WPARAM kTodayColorHighlight = 0x10000022;

// The export at ordinal 240 and the options dialog template.
constexpr WORD kInitializeCustomItemOrdinal = 240;
constexpr WORD kOptionsDialogProcOrdinal = 241;
constexpr WORD kOptionsDialogTemplate = 500;
constexpr WORD kItemResourceLanguage = MAKELANGID(0x19, 0x01);

constexpr const wchar_t* kItemClassName = L"Tessel2";

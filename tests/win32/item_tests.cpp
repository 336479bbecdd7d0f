// tessel2.dll in a stand-in Today shell: the library as the shell finds it
// (ordinals, resources, window class), the item window's protocol (height
// query, selection, commands, stylus), and its pixels.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/win32/check.h"
#include "tests/win32/pe_exports.h"
#include "tests/win32/today_shell.h"

using harness::Capture;
using harness::Image;
using harness::kHighlight;
using harness::kWatermark;

namespace {

using InitializeCustomItemFn = HWND(WINAPI*)(TODAYLISTITEM*, HWND);

constexpr const wchar_t* kSettingsKey = L"Software\\Orvik\\Tessel2";
constexpr int kDeviceWidth = 240;
// The width the shell lays items out at: the device's, scaled by the
// screen's resolution in the one-capture run below.
int g_layout_width = kDeviceWidth;
std::wstring g_capture_skin;  // that run's skin

HMODULE g_item = nullptr;
InitializeCustomItemFn g_initialize = nullptr;
DLGPROC g_options = nullptr;
HWND g_shell = nullptr;
HWND g_window = nullptr;
TODAYLISTITEM g_list_item = {};
std::wstring g_out_folder;
std::vector<WPARAM> g_timer_ids;  // WM_TIMER seen for the item window

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

// The skin folders as the item's menu lists them: visible folders in the
// enumeration's order, at most ten.
std::vector<std::wstring> SkinFolders() {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((ExeFolder() + L"skins\\*.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ||
        !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..")
      continue;
    out.push_back(name);
  } while (out.size() < 10 && FindNextFileW(h, &found));
  FindClose(h);
  return out;
}

UINT SkinCommand(const std::wstring& name) {
  const std::vector<std::wstring> folders = SkinFolders();
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (lstrcmpiW(folders[i].c_str(), name.c_str()) == 0) return 5000 + static_cast<UINT>(i);
  return 0;
}

bool StoredSkin(std::wstring& out, DWORD* type = nullptr, DWORD* bytes = nullptr) {
  wchar_t buf[MAX_PATH] = {};
  DWORD size = sizeof buf, t = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"skin", RRF_RT_ANY | RRF_NOEXPAND, &t, buf,
                   &size) != ERROR_SUCCESS)
    return false;
  out = buf;
  if (type) *type = t;
  if (bytes) *bytes = size;
  return true;
}

bool SettingsKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(g_window, msg, wp, lp); }
LRESULT Stylus(UINT msg, int x, int y) {
  return Send(msg, msg == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}
LRESULT QueryHeight(TODAYLISTITEM* item) {
  return Send(kTodayQueryRefreshCache, reinterpret_cast<WPARAM>(item));
}

// The shell's layout after a height answer: the device's width, the new height.
void LayOut() {
  SetWindowPos(g_window, nullptr, 0, 0, g_layout_width, static_cast<int>(g_list_item.cyp),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Save(const Image& image, const wchar_t* name) {
  harness::WriteBmp(image, g_out_folder + name);
}

// The figures as the backend reads them, in the registry file form with
// which the desktop renderer stands in for a device.
bool WriteFigures(const std::wstring& path) {
  SYSTEM_POWER_STATUS power = {};
  GetSystemPowerStatus(&power);
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring root = std::wstring(windows, 2) + L"\\";
  ULARGE_INTEGER free_bytes = {}, total = {};
  GetDiskFreeSpaceExW(root.c_str(), &free_bytes, &total, nullptr);
  FILE* f = _wfopen(path.c_str(), L"w");
  if (!f) return false;
  const char* key = "HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\";
  std::fprintf(f, "Windows Registry Editor Version 5.00\n\n");
  std::fprintf(f, "[%sPower]\n\"BatteryFlag\"=dword:%08x\n", key, unsigned(power.BatteryFlag));
  std::fprintf(f, "\"BatteryLifePercent\"=dword:%08x\n\n", unsigned(power.BatteryLifePercent));
  std::fprintf(f, "[%sMemory]\n\"Total\"=\"%llu\"\n\"Free\"=\"%llu\"\n\n", key,
               static_cast<unsigned long long>(memory.ullTotalPhys),
               static_cast<unsigned long long>(memory.ullAvailPhys));
  std::fprintf(f, "[%sStorage]\n\"\\\\\"=\"%llu %llu\"\n", key,
               static_cast<unsigned long long>(total.QuadPart),
               static_cast<unsigned long long>(free_bytes.QuadPart));
  return fclose(f) == 0;
}

// The clock the item reads can be held at a chosen time: its import of
// GetLocalTime is pointed at FixedLocalTime while g_clock_held is set.
SYSTEMTIME g_held_time = {};
bool g_clock_held = false;

void WINAPI FixedLocalTime(LPSYSTEMTIME t) { *t = g_held_time; }

// Points a module's import `name` from `dll` at `fn`; gives the old target.
void* PatchImport(HMODULE module, const char* dll, const char* name, void* fn) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), name) != 0) continue;
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      void* previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(fn);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return previous;
    }
  }
  return nullptr;
}

// The time the item shows: the held one, else the system's.
void ItemTime(SYSTEMTIME& t) {
  if (g_clock_held)
    t = g_held_time;
  else
    GetLocalTime(&t);
}

bool SameMinute(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute;
}

// The moment a comparison capture shows when no test holds the clock: what
// the comparison judges must not change with the day the tests run (an
// italic weekday of touching glyphs whose advances differ inside the run
// came up one day in seven).
constexpr SYSTEMTIME kComparisonMoment = {2027, 1, 5, 1, 23, 35, 0, 0};  // Friday

bool CaptureAtItemTime(const std::wstring& name);

// A picture of the item for the comparison with the desktop renderer: the
// capture, the local time it shows, the figures, and the watermark as a
// picture file, at the held time or else at kComparisonMoment.
bool CaptureForComparison(const std::wstring& name) {
  if (g_clock_held) return CaptureAtItemTime(name);
  void* real = PatchImport(g_item, "kernel32.dll", "GetLocalTime", reinterpret_cast<void*>(&FixedLocalTime));
  if (real == nullptr) return false;
  g_held_time = kComparisonMoment;
  g_clock_held = true;
  const bool made = CaptureAtItemTime(name);
  g_clock_held = false;
  PatchImport(g_item, "kernel32.dll", "GetLocalTime", real);
  return made;
}

// The refresh is run at once so that the texts are of this minute; a
// capture that straddles a minute is made again.
bool CaptureAtItemTime(const std::wstring& name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SYSTEMTIME before, after;
    ItemTime(before);
    Send(WM_TIMER, 1);
    const Image image = Capture(g_window);
    ItemTime(after);
    if (!SameMinute(before, after)) continue;
    Save(image, (name + L".bmp").c_str());
    FILE* f = _wfopen((g_out_folder + name + L"-now.txt").c_str(), L"wb");
    if (!f) return false;
    std::fprintf(f, "%04u-%02u-%02uT%02u:%02u:%02u\n", before.wYear, before.wMonth, before.wDay,
                 before.wHour, before.wMinute, before.wSecond);
    fclose(f);
    Image tile;
    tile.width = tile.height = 8;
    tile.pixels.assign(64, (GetRValue(kWatermark) << 16) | (GetGValue(kWatermark) << 8) |
                               GetBValue(kWatermark));
    return WriteFigures(g_out_folder + name + L".reg") &&
           harness::WriteBmp(tile, g_out_folder + L"watermark.bmp");
  }
  return false;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms) return false;
    harness::Pump(20);
  }
  return true;
}

LRESULT CALLBACK SeeMessages(int code, WPARAM wp, LPARAM lp) {
  const auto* msg = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && msg->hwnd == g_window && g_window && msg->message == WM_TIMER)
    g_timer_ids.push_back(msg->wParam);
  return CallNextHookEx(nullptr, code, wp, lp);
}

TODAYLISTITEM NewListItem() {
  TODAYLISTITEM item = {};
  lstrcpynW(item.szName, L"Tessel", kMaxItemName);
  item.tlit = tlitCustom;
  item.fEnabled = TRUE;
  item.fOptions = TRUE;
  GetModuleFileNameW(g_item, item.szDLLPath, MAX_PATH);
  item.hinstDLL = g_item;
  return item;
}

// ---- the library as the shell finds it

TEST_CASE(LoadRegistersTheWindowClassAndUnloadRemovesIt) {
  HMODULE module = LoadLibraryW(L"tessel2.dll");
  EXPECT(module != nullptr);
  if (!module) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  EXPECT(GetClassInfoExW(module, L"Tessel2", &wc));
  EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
  EXPECT(wc.hbrBackground == GetStockObject(WHITE_BRUSH));
  EXPECT(wc.hCursor == nullptr && wc.hIcon == nullptr && wc.lpszMenuName == nullptr);
  EXPECT_EQ(wc.cbClsExtra + wc.cbWndExtra, 0);
  FreeLibrary(module);
  EXPECT(!GetClassInfoExW(module, L"Tessel2", &wc));
}

// The other cases share one load, as the shell keeps the library loaded.
TEST_CASE(LoadsForTheShell) {
  g_item = LoadLibraryW(L"tessel2.dll");
  EXPECT(g_item != nullptr);
  if (!g_item) return;
  g_initialize = ProcAddress<InitializeCustomItemFn>(
      g_item, MAKEINTRESOURCEA(kInitializeCustomItemOrdinal));
  g_options = ProcAddress<DLGPROC>(g_item, MAKEINTRESOURCEA(kOptionsDialogProcOrdinal));
}

TEST_CASE(ExportsOrdinals240And241AndNoNames) {
  EXPECT(g_initialize != nullptr);
  EXPECT(g_options != nullptr);
  EXPECT(GetProcAddress(g_item, "InitializeCustomItem") == nullptr);
  EXPECT(GetProcAddress(g_item, "CustomItemOptionsDlgProc") == nullptr);
  const pe::Exports exports = pe::ReadExports(g_item);
  EXPECT(exports.names.empty());
  EXPECT_EQ(exports.ordinal_base, 240ul);
  EXPECT_EQ(exports.function_count, 2ul);
}

TEST_CASE(CarriesTheHighResolutionMarkAndTheOptionsDialog) {
  HRSRC mark = FindResourceExW(g_item, L"CEUX", L"HI_RES_AWARE", kItemResourceLanguage);
  EXPECT(mark != nullptr);
  if (mark) {
    EXPECT_EQ(SizeofResource(g_item, mark), 2ul);
    const auto* value = static_cast<const WORD*>(LockResource(LoadResource(g_item, mark)));
    EXPECT(value && *value == 1);
  }
  HRSRC dialog = FindResourceExW(g_item, RT_DIALOG, MAKEINTRESOURCEW(kOptionsDialogTemplate),
                                 kItemResourceLanguage);
  EXPECT(dialog != nullptr);
  if (dialog) {
    const auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(g_item, dialog)));
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
    EXPECT_EQ(t->style, style);
    EXPECT_EQ(t->cdit, 0);
    EXPECT_EQ(t->cx, 147);
    EXPECT_EQ(t->cy, 180);
  }
}

// ---- the item window

TEST_CASE(FirstWindowIsScreenWideAndAsksForTheHighlight) {
  harness::Log() = {};
  g_list_item = NewListItem();
  g_window = g_initialize(&g_list_item, g_shell);
  EXPECT(g_window != nullptr);
  if (!g_window) return;
  wchar_t text[64] = {};
  GetClassNameW(g_window, text, 64);
  EXPECT_EQ(std::wstring(text), std::wstring(L"Tessel2"));
  GetWindowTextW(g_window, text, 64);
  EXPECT_EQ(std::wstring(text), std::wstring(L"Tessel2"));
  EXPECT(GetParent(g_window) == g_shell);
  const LONG style = GetWindowLongW(g_window, GWL_STYLE);
  EXPECT((style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE));
  RECT r;
  GetClientRect(g_window, &r);
  EXPECT_EQ(int(r.right), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(int(r.bottom), 0);
  EXPECT_EQ(harness::Log().color_queries, 1);
  EXPECT_EQ(harness::Log().last_color_kind, kTodayColorHighlight);
  // Starting reads the choice; it does not write one.
  EXPECT(!SettingsKeyExists());
  EXPECT_EQ(g_list_item.cyp, 0ul);
}

TEST_CASE(RefreshTimerOneTicks) {
  g_timer_ids.clear();
  EXPECT(PumpUntil([] { return !g_timer_ids.empty(); }, 5000));
  for (WPARAM id : g_timer_ids) EXPECT_EQ(id, WPARAM(1));
}

TEST_CASE(HeightQueryAnswersTrueOnceForANewHeight) {
  EXPECT_EQ(QueryHeight(&g_list_item), TRUE);
  EXPECT(g_list_item.cyp >= 20);
  EXPECT_EQ(QueryHeight(&g_list_item), FALSE);
  EXPECT_EQ(QueryHeight(nullptr), FALSE);
  LayOut();
  EXPECT(CaptureForComparison(L"default"));
}

// Material for the comparison with the desktop renderer (compare-render.sh).
TEST_CASE(CapturesTheComparisonSkin) {
  const UINT command = SkinCommand(L"compare");
  EXPECT(command != 0);
  EXPECT_EQ(Send(WM_COMMAND, command), 1);
  EXPECT_EQ(QueryHeight(&g_list_item), TRUE);
  EXPECT_EQ(g_list_item.cyp, 646ul);
  LayOut();
  EXPECT(CaptureForComparison(L"compare"));
  // The other shipped skin drawn for this screen, the comparison's edge
  // cases, and the shipped skins with their texts aliased (judged pixel by
  // pixel).
  for (const wchar_t* name : {L"status", L"compare-edges", L"aliased-default", L"aliased-status"}) {
    EXPECT(SkinCommand(name) != 0);
    EXPECT_EQ(Send(WM_COMMAND, SkinCommand(name)), 1);
    QueryHeight(&g_list_item);
    LayOut();
    EXPECT(CaptureForComparison(name));
  }
}

// The calendars in every month layout (Monday weeks): a month of 31 days
// beginning on each weekday, February of 28 days from a Monday (four rows)
// and of 29, 30 days from a Sunday (six rows); today first, mid-month or
// last. Captured with the item's clock held at each date (CAPTURE@DATE).
TEST_CASE(CapturesTheCalendarsInEveryMonthLayout) {
  void* real = PatchImport(g_item, "kernel32.dll", "GetLocalTime", reinterpret_cast<void*>(&FixedLocalTime));
  EXPECT(real != nullptr);
  if (!real) return;
  const WORD dates[][3] = {{2027, 2, 1},  {2028, 2, 29}, {2025, 6, 30}, {2027, 3, 15}, {2028, 8, 31},
                           {2027, 12, 1}, {2027, 7, 15}, {2027, 5, 31}, {2027, 8, 1},  {2027, 1, 15}};
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"compare-edges")), 1);
  for (const auto& d : dates) {
    g_held_time = {};
    g_held_time.wYear = d[0];
    g_held_time.wMonth = d[1];
    g_held_time.wDay = d[2];
    g_held_time.wHour = 12;
    g_clock_held = true;
    // The skin loaded again starts its month grid at the held date.
    EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"compare-edges")), 1);
    QueryHeight(&g_list_item);
    LayOut();
    wchar_t name[64];
    swprintf(name, 64, L"compare-edges@%04u-%02u-%02u", d[0], d[1], d[2]);
    EXPECT(CaptureForComparison(name));
  }
  g_clock_held = false;
  PatchImport(g_item, "kernel32.dll", "GetLocalTime", real);
}

TEST_CASE(SkinCommandStoresTheChoiceAndTheHeightFollows) {
  const UINT command = SkinCommand(L"harness-a");
  EXPECT(command != 0);
  EXPECT_EQ(Send(WM_COMMAND, command), 1);
  std::wstring stored;
  DWORD type = 0, bytes = 0;
  EXPECT(StoredSkin(stored, &type, &bytes));
  EXPECT_EQ(stored, std::wstring(L"harness-a"));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(bytes, DWORD(sizeof L"harness-a"));  // with its terminator
  EXPECT_EQ(QueryHeight(&g_list_item), TRUE);
  EXPECT_EQ(g_list_item.cyp, 110ul);
  EXPECT_EQ(QueryHeight(&g_list_item), FALSE);
  LayOut();
}

struct PixelCase {
  const char* what;
  int x, y;
  COLORREF color;
  int tolerance;
};

void ExpectPixels(const Image& image, const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    const COLORREF got = image.At(c.x, c.y);
    if (!check::NearColor(got, c.color, c.tolerance))
      check::Fail(__FILE__, __LINE__,
                  std::string(c.what) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                      ": " + check::Hex(got) + " != " + check::Hex(c.color));
  }
}

int CountPixels(const Image& image, const RECT& r, const std::function<bool(COLORREF)>& match) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += match(image.At(x, y)) ? 1 : 0;
  return n;
}

TEST_CASE(PaintsTheSkinOverTheWatermark) {
  harness::Log() = {};
  const Image image = Capture(g_window);
  Save(image, L"harness-a.bmp");
  EXPECT_EQ(image.width, kDeviceWidth);
  EXPECT_EQ(image.height, 110);
  EXPECT(harness::Log().watermarks >= 1);
  EXPECT(harness::Log().last_watermark_window == g_window);
  const RECT wr = harness::Log().last_watermark_rect;
  EXPECT(wr.left == 0 && wr.top == 0 && wr.right == kDeviceWidth && wr.bottom == 110);
  const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0), red = RGB(255, 0, 0);
  ExpectPixels(image, {
      {"first item", 30, 20, red, 0},
      {"grey item", 90, 20, RGB(128, 128, 128), 0},
      {"hidden item", 150, 20, kWatermark, 0},
      {"blue item", 210, 20, blue, 0},
      {"first page of row 2", 10, 55, RGB(255, 255, 0), 0},
      // Row 3 starts at 70: key-coloured pictures with a coloured centre.
      {"BMP centre", 3, 73, blue, 0},
      {"BMP key corner", 0, 70, kWatermark, 0},
      {"PNG centre", 13, 73, green, 0},
      {"PNG key corner", 17, 77, kWatermark, 0},
      {"GIF centre", 23, 73, red, 0},
      {"GIF key corner", 20, 77, kWatermark, 0},
      {"JPEG centre", 38, 78, RGB(255, 255, 0), 24},
      {"shared picture", 53, 73, blue, 0},
      {"undecodable picture's background", 62, 72, RGB(0x12, 0x34, 0x56), 0},
      {"meter bar end", 36, 95, blue, 0},
      {"meter past 37%", 37, 95, kWatermark, 0},
      {"below the rows", 5, 105, kWatermark, 0},
  });
  const RECT icon = {120, 70, 120 + GetSystemMetrics(SM_CXICON), 70 + GetSystemMetrics(SM_CYICON)};
  EXPECT(CountPixels(image, icon, [](COLORREF c) { return c != kWatermark; }) > 20);
  const RECT text = {160, 70, 240, 90};
  EXPECT(CountPixels(image, text,
                     [](COLORREF c) { return check::NearColor(c, RGB(255, 255, 255), 60); }) > 5);
}

TEST_CASE(SelectionPaintsTheHighlightUnderTheRows) {
  EXPECT_EQ(Send(kTodayReceivedSelection), 1);
  Image image = Capture(g_window);
  ExpectPixels(image, {{"hidden item", 150, 20, kHighlight, 0},
                       {"first item", 30, 20, RGB(255, 0, 0), 0},
                       {"BMP key corner", 0, 70, kHighlight, 0}});
  EXPECT_EQ(Send(kTodayLostSelection), 1);
  image = Capture(g_window);
  ExpectPixels(image, {{"hidden item", 150, 20, kWatermark, 0}});
}

TEST_CASE(PressHighlightsAndTapsRunTheActions) {
  Stylus(WM_LBUTTONDOWN, 90, 20);
  EXPECT(GetCapture() == g_window);
  ExpectPixels(Capture(g_window), {{"pressed item", 90, 20, RGB(255, 255, 0), 0}});
  Stylus(WM_LBUTTONUP, 90, 20);
  EXPECT(GetCapture() == nullptr);
  ExpectPixels(Capture(g_window), {{"released item", 90, 20, RGB(128, 128, 128), 0}});

  // "show" on the blue item reveals the first item with its id.
  Stylus(WM_LBUTTONDOWN, 200, 20);
  Stylus(WM_LBUTTONUP, 200, 20);
  // "hide" on the red item hides it.
  Stylus(WM_LBUTTONDOWN, 30, 20);
  Stylus(WM_LBUTTONUP, 30, 20);
  ExpectPixels(Capture(g_window), {{"shown item", 150, 20, RGB(0, 255, 0), 0},
                                   {"hidden item", 30, 20, kWatermark, 0}});
}

TEST_CASE(SwipesTurnThePageOnlyPastAQuarterOfTheWidth) {
  const COLORREF yellow = RGB(255, 255, 0), cyan = RGB(0, 255, 255);
  struct Swipe {
    int dx;
    COLORREF after;
  };
  // 240 pixels wide: more than 60 sideways turns the page, wrapping around.
  for (const Swipe& s : {Swipe{-50, yellow}, Swipe{-61, cyan}, Swipe{-61, yellow},
                         Swipe{61, cyan}, Swipe{60, cyan}}) {
    Stylus(WM_LBUTTONDOWN, 120, 45);
    Stylus(WM_MOUSEMOVE, 120 + s.dx / 2, 48);
    Stylus(WM_MOUSEMOVE, 120 + s.dx, 50);
    if (s.dx == -61) {
      // Mid-drag the current page follows the stylus and the next one
      // slides in a full width to its right.
      const Image mid = Capture(g_window);
      const COLORREF current = mid.At(10, 55);
      EXPECT(mid.At(240 - 61 - 1, 55) == current);
      EXPECT(mid.At(240 - 61, 55) == (current == yellow ? cyan : yellow));
    }
    Stylus(WM_LBUTTONUP, 120 + s.dx, 50);
    const COLORREF got = Capture(g_window).At(10, 55);
    if (got != s.after)
      check::Fail(__FILE__, __LINE__,
                  "swipe " + std::to_string(s.dx) + " shows " + check::Hex(got));
  }
}

TEST_CASE(CommandsAndMessagesOutsideTheTableDoNothing) {
  EXPECT_EQ(Send(WM_COMMAND, 5010), 0);
  EXPECT_EQ(Send(WM_COMMAND, 999), 0);
  EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), 0);
  EXPECT_EQ(Send(WM_CHAR, L'x'), 0);
  EXPECT_EQ(Send(WM_USER), 0);
  std::wstring stored;
  EXPECT(StoredSkin(stored) && stored == L"harness-a");
  EXPECT(harness::TakeBoxes().empty());
}

TEST_CASE(AboutCommandShowsTheAboutBox) {
  EXPECT_EQ(Send(WM_COMMAND, 1000), 1);
  const std::vector<harness::SeenBox> boxes = harness::TakeBoxes();
  EXPECT_EQ(boxes.size(), std::size_t(1));
  if (boxes.size() != 1) return;
  EXPECT_EQ(boxes[0].title, std::wstring(L"Tessel2 About"));
  EXPECT(boxes[0].text.rfind(L"Tessel v2.0 b", 0) == 0);
}

TEST_CASE(OptionsDialogShowsTheAboutBoxAndCloses) {
  const INT_PTR result = DialogBoxParamW(g_item, MAKEINTRESOURCEW(kOptionsDialogTemplate), g_shell,
                                         g_options, 0);
  EXPECT_EQ(result, INT_PTR(0));
  const std::vector<harness::SeenBox> boxes = harness::TakeBoxes();
  EXPECT_EQ(boxes.size(), std::size_t(1));
  if (!boxes.empty()) EXPECT_EQ(boxes[0].title, std::wstring(L"Tessel2 About"));
}

void SendButton(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

// Real clicks: the window class turns a quick second click into a double tap.
TEST_CASE(DoubleClickRunsTheDoubleTapActions) {
  POINT p = {180, 100};
  ClientToScreen(g_window, &p);
  SetCursorPos(p.x, p.y);
  EXPECT(Capture(g_window).At(220, 100) == kWatermark);
  for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                      MOUSEEVENTF_LEFTUP})
    SendButton(flags);
  EXPECT(PumpUntil([] { return Capture(g_window).At(220, 100) == RGB(255, 128, 0); }, 3000));
}

TEST_CASE(HoldOpensTheSkinMenuAndItsChoiceIsStored) {
  const std::vector<std::wstring> folders = SkinFolders();
  const UINT target = SkinCommand(L"harness-b");
  EXPECT(target != 0);
  harness::ChooseInNextMenu(static_cast<int>(target - 5000));
  POINT p = {100, 20};
  ClientToScreen(g_window, &p);
  SetCursorPos(p.x, p.y);
  harness::TakeMenus();
  SendButton(MOUSEEVENTF_LEFTDOWN);
  std::wstring stored;
  EXPECT(PumpUntil([&] { return StoredSkin(stored) && stored == L"harness-b"; }, 5000));
  SendButton(MOUSEEVENTF_LEFTUP);
  harness::Pump(100);

  const auto menus = harness::TakeMenus();
  EXPECT_EQ(menus.size(), std::size_t(1));
  if (menus.size() != 1) return;
  const auto& entries = menus[0];
  EXPECT_EQ(entries.size(), folders.size() + 2);
  if (entries.size() != folders.size() + 2) return;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(entries[i].id, UINT(5000 + i));
    EXPECT_EQ(entries[i].text, folders[i]);
    EXPECT_EQ(entries[i].checked, folders[i] == L"harness-a");
  }
  EXPECT(entries[folders.size()].separator);
  EXPECT_EQ(entries.back().id, UINT(1000));
  EXPECT_EQ(entries.back().text, std::wstring(L"about"));

  EXPECT_EQ(QueryHeight(&g_list_item), TRUE);
  EXPECT_EQ(g_list_item.cyp, 25ul);
}

TEST_CASE(NewWindowLoadsTheStoredSkin) {
  DestroyWindow(g_window);
  g_window = nullptr;
  TODAYLISTITEM item = NewListItem();
  g_window = g_initialize(&item, g_shell);
  EXPECT(g_window != nullptr);
  if (!g_window) return;
  EXPECT_EQ(QueryHeight(&item), TRUE);
  EXPECT_EQ(item.cyp, 25ul);
  g_list_item = item;
}

// ---- what a device would meet: the shell's order of windows, a skin gone
// since, a disabled item

void StoreSkin(const wchar_t* name) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"skin", REG_SZ, name,
                  static_cast<DWORD>((lstrlenW(name) + 1) * sizeof(wchar_t)));
}

// The shell re-reads its items: it makes the new window, then destroys the
// old one, and lays the new one out at its height.
void ReplaceWindow() {
  TODAYLISTITEM item = NewListItem();
  HWND fresh = g_initialize(&item, g_shell);
  EXPECT(fresh != nullptr);
  DestroyWindow(g_window);
  g_window = fresh;
  g_list_item = item;
  if (!g_window) return;
  QueryHeight(&g_list_item);
  LayOut();
}

int ItemWindows() {
  int n = 0;
  EnumChildWindows(
      g_shell,
      [](HWND child, LPARAM count) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (lstrcmpW(name, L"Tessel2") == 0) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

TEST_CASE(CallsInitCommonControls) {
  std::vector<std::string> names = pe::ImportedNames(g_item, "comctl32.dll");
  bool found = false;
  for (const std::string& n : names) found = found || n == "InitCommonControls";
  EXPECT(found);
}

TEST_CASE(ADisabledListItemGetsNoWindow) {
  if (!g_window) return;
  TODAYLISTITEM item = NewListItem();
  item.fEnabled = FALSE;
  EXPECT(g_initialize(&item, g_shell) == nullptr);
  EXPECT_EQ(ItemWindows(), 1);
}

TEST_CASE(TheOldWindowsEndLeavesTheNewOneItsPicturesAndMenu) {
  if (!g_window) return;
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"harness-a")), 1);
  ReplaceWindow();
  if (!g_window) return;
  EXPECT_EQ(g_list_item.cyp, 110ul);
  ExpectPixels(Capture(g_window), {{"BMP centre", 3, 73, RGB(0, 0, 255), 0},
                                   {"PNG centre", 13, 73, RGB(0, 255, 0), 0}});
  // The new window's menu still chooses and stores.
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"harness-b")), 1);
  std::wstring stored;
  EXPECT(StoredSkin(stored) && stored == L"harness-b");
}

TEST_CASE(ASkinGoneSinceKeepsThePreviousSkinWhole) {
  if (!g_window) return;
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"harness-a")), 1);
  StoreSkin(L"no-such-skin");
  ReplaceWindow();
  if (!g_window) return;
  EXPECT_EQ(g_list_item.cyp, 110ul);
  ExpectPixels(Capture(g_window), {{"BMP centre", 3, 73, RGB(0, 0, 255), 0},
                                   {"PNG centre", 13, 73, RGB(0, 255, 0), 0}});
}

// A stored name that is a path does not reach a skin by it.
TEST_CASE(AStoredSkinNameThatIsAPathIsNoSkin) {
  if (!g_window) return;
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(L"harness-b")), 1);
  for (const wchar_t* name : {L"..\\skins\\harness-a", L"harness-b\\..\\harness-a", L"./harness-a"}) {
    StoreSkin(name);
    ReplaceWindow();
    if (!g_window) return;
    if (g_list_item.cyp != 25)
      check::Fail(__FILE__, __LINE__, check::Narrow(name) + " gave height " + std::to_string(g_list_item.cyp));
  }
  StoreSkin(L"harness-b");
}

// The one case of `item_tests --capture-at-screen-dpi SKIN`: the skin as
// the item draws it at the resolution the prefix is set to, for the
// comparison (a skin made for 192 dpi, say), with that resolution beside
// the capture.
void CapturesAtTheScreensDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  g_item = LoadLibraryW(L"tessel2.dll");
  EXPECT(g_item != nullptr);
  if (!g_item) return;
  g_initialize = ProcAddress<InitializeCustomItemFn>(
      g_item, MAKEINTRESOURCEA(kInitializeCustomItemOrdinal));
  g_list_item = NewListItem();
  g_window = g_initialize(&g_list_item, g_shell);
  EXPECT(g_window != nullptr);
  if (!g_window) return;
  EXPECT(SkinCommand(g_capture_skin) != 0);
  EXPECT_EQ(Send(WM_COMMAND, SkinCommand(g_capture_skin)), 1);
  QueryHeight(&g_list_item);
  LayOut();
  EXPECT(CaptureForComparison(g_capture_skin));
  FILE* f = _wfopen((g_out_folder + g_capture_skin + L"-dpi.txt").c_str(), L"wb");
  EXPECT(f != nullptr);
  if (f) {
    std::fprintf(f, "%d\n", dpi);
    fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_out_folder = ExeFolder() + L"captures\\";
  if (argc > 2 && std::string(argv[1]) == "--capture-at-screen-dpi") {
    const std::string skin = argv[2];
    g_capture_skin.assign(skin.begin(), skin.end());
    check::Cases().assign(1, {"CapturesAtTheScreensDpi", &CapturesAtTheScreensDpi});
    HDC screen = GetDC(nullptr);
    g_layout_width = kDeviceWidth * GetDeviceCaps(screen, LOGPIXELSX) / 96;
    ReleaseDC(nullptr, screen);
    argc = 1;
  }
  if (argc > 1) {
    const std::string a = argv[1];
    g_out_folder = std::wstring(a.begin(), a.end());
    if (g_out_folder.back() != L'\\') g_out_folder += L'\\';
  }
  CreateDirectoryW(g_out_folder.c_str(), nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);

  g_shell = harness::CreateShellWindow(g_layout_width, 320 * g_layout_width / kDeviceWidth);
  if (!g_shell) {
    std::printf("cannot create the shell window (error %lu)\n0 passed, 1 failed\n", GetLastError());
    return 1;
  }
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, SeeMessages, nullptr, GetCurrentThreadId());
  harness::StartWatcher();
  const int rc = check::RunAll();
  harness::StopWatcher();
  UnhookWindowsHookEx(hook);
  if (g_window) DestroyWindow(g_window);
  if (g_item) FreeLibrary(g_item);
  DestroyWindow(g_shell);
  RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  return rc;
}

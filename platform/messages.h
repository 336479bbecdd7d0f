// The messages of the item window and the Today shell, with the device's
// numbers, so that a backend can pass its native messages through unchanged.
// (The Windows backend takes them from the system's own headers.)
#pragma once

#include <cstdint>

constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_ERASEBKGND = 0x0014;  // first parameter: the CanvasHandle to erase
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_INITDIALOG = 0x0110;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned TODAYM_GETCOLOR = 0x0464;
constexpr unsigned TODAYM_DRAWWATERMARK = 0x0465;
constexpr unsigned WM_TODAYCUSTOM_QUERYREFRESHCACHE = 0x04F3;  // first parameter: TodayListItem*
constexpr unsigned WM_TODAYCUSTOM_RECEIVEDSELECTION = 0x04F4;
constexpr unsigned WM_TODAYCUSTOM_LOSTSELECTION = 0x04F5;

constexpr std::uint32_t TODAYCOLOR_HIGHLIGHT = 0x10000022;

// Stylus points travel in the second parameter, x in the low and y in the
// high 16 bits.
constexpr std::intptr_t MakePointParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                    ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
// Read as signed halves: a captured stylus left of or above the window
// reports a negative coordinate.
constexpr int PointParamX(std::intptr_t lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(lparam) & 0xFFFFu);
}
constexpr int PointParamY(std::intptr_t lparam) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFFu);
}
// WM_COMMAND: the command id is the low 16 bits of the first parameter.
constexpr unsigned CommandParamId(std::uintptr_t wparam) {
  return static_cast<unsigned>(wparam & 0xFFFFu);
}

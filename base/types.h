// Plain value types shared by the item and the platform seam. No platform
// header may be included here: the skin model and the pure passes use these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A colour as the device stores it: 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef MakeColor(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned ColorRed(ColorRef c) { return c & 0xFFu; }
constexpr unsigned ColorGreen(ColorRef c) { return (c >> 8) & 0xFFu; }
constexpr unsigned ColorBlue(ColorRef c) { return (c >> 16) & 0xFFu; }

// A local time record, field for field as the device's clock reports it.
// day_of_week: 0 = Sunday ... 6 = Saturday.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const SystemTime&) const = default;
};

// A rectangle with exclusive right and bottom edges.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

inline bool PointInRect(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Opaque platform objects. Each backend defines these structs for itself;
// the item only stores and passes the pointers.
struct PlatformBitmap;
struct PlatformWindow;
struct PlatformCanvas;
struct PlatformFont;
struct PlatformMenu;
using BitmapHandle = PlatformBitmap*;
using WindowHandle = PlatformWindow*;
using CanvasHandle = PlatformCanvas*;
using FontHandle = PlatformFont*;
using MenuHandle = PlatformMenu*;

// Capacities of the fixed text fields, counting the terminator.
constexpr std::size_t kPathCapacity = 260;   // names, paths, item texts, actions
constexpr std::size_t kShortCapacity = 100;  // time and date pictures, alarm text

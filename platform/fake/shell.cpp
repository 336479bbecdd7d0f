// Shell services that record what the item asked for.
#include <map>
#include <set>

#include "platform/fake/fake.h"
#include "platform/shell.h"

namespace {

// Logs each launch, icon request and image load in g_shell, then answers from what the test has
// set or else from the fake files. Logs keep the path as it was passed, while lookups go through
// PathKey. LoadImageFile takes a picture's size from the test's choice first and from the file's
// own header second, and the bitmaps it hands out are tracked until ReleaseBitmap.
struct PictureChoice {
  int width = 0;
  int height = 0;
  std::vector<ColorRef> pixels;
};

struct Shell {
  std::vector<std::u16string> launches;
  std::vector<std::u16string> icon_requests;
  std::vector<std::u16string> image_loads;
  std::map<std::u16string, int> icon_indices;  // by lookup path
  std::map<std::u16string, PictureChoice> pictures;
  int large_width = 32, large_height = 32, small_width = 16, small_height = 16;
  std::set<PlatformBitmap*> live_bitmaps;
};

Shell g_shell;

// Most significant byte first. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended over the others. The caller makes sure that at + 3 is inside the string.
std::uint32_t Be32(const std::string& b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// Least significant byte first, so the loop starts at the last byte: 34 12 gives 0x1234. The
// result holds four bytes at most.
std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Width and height from the header of a PNG, GIF or BMP file.
bool HeaderSize(const std::string& b, int& w, int& h) {
  // 24 bytes reach the end of the height: an 8-byte signature, the chunk's length and type, then
  // width at 16 and height at 20.
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
    // Without its top bit the value fits an int and cannot turn negative.
    w = static_cast<int>(Be32(b, 16) & 0x7FFFFFFF);
    h = static_cast<int>(Be32(b, 20) & 0x7FFFFFFF);
    return true;
  }
  // Six bytes of signature, then two each for width and height.
  if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
    w = static_cast<int>(Le(b, 6, 2));
    h = static_cast<int>(Le(b, 8, 2));
    return true;
  }
  if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    // Both fields are signed, so they are converted before their sign is tested.
    const auto sw = static_cast<std::int32_t>(Le(b, 18, 4));
    const auto sh = static_cast<std::int32_t>(Le(b, 22, 4));
    w = sw < 0 ? 0 : sw;
    // INT32_MIN has no positive counterpart and negating it would overflow, so it becomes 0; -48
    // becomes 48.
    h = sh == INT32_MIN ? 0 : (sh < 0 ? -sh : sh);  // negative: stored top-down
    return true;
  }
  return false;
}

}  // namespace

namespace platform {

bool OpenWithDefaultApp(std::u16string_view path) {
  // Logged before the file is looked for, so failed launches show up too.
  g_shell.launches.emplace_back(path);
  return fake::detail::FileBytes(path) != nullptr;
}

int FileIconIndex(std::u16string_view path) {
  g_shell.icon_requests.emplace_back(path);
  auto it = g_shell.icon_indices.find(fake::PathKey(path));
  // An index set by the test wins even when no such file exists.
  if (it != g_shell.icon_indices.end()) return it->second;
  int order = 0;
  // Otherwise the index comes from the order that FileBytes reports: order 3 gives 103. A missing
  // file gives -1.
  return fake::detail::FileBytes(path, &order) ? 100 + order : -1;
}

int IconWidth(IconSize size) {
  return size == IconSize::large ? g_shell.large_width : g_shell.small_width;
}

int IconHeight(IconSize size) {
  return size == IconSize::large ? g_shell.large_height : g_shell.small_height;
}

BitmapHandle LoadImageFile(std::u16string_view path) {
  g_shell.image_loads.emplace_back(path);
  const std::string* bytes = fake::detail::FileBytes(path);
  if (bytes == nullptr) return nullptr;
  auto bitmap = new PlatformBitmap;
  bitmap->path = std::u16string(path);
  // The test's choice replaces only the header reading; the file itself must exist, as checked
  // above.
  auto it = g_shell.pictures.find(fake::PathKey(path));
  if (it != g_shell.pictures.end()) {
    bitmap->width = it->second.width;
    bitmap->height = it->second.height;
    bitmap->pixels = it->second.pixels;
  } else if (!HeaderSize(*bytes, bitmap->width, bitmap->height)) {
    // Not yet in live_bitmaps, so freeing it is all the clean-up needed.
    delete bitmap;
    return nullptr;
  }
  g_shell.live_bitmaps.insert(bitmap);
  return bitmap;
}

void GetBitmapSize(BitmapHandle bitmap, int& width, int& height) {
  width = bitmap ? bitmap->width : 0;
  height = bitmap ? bitmap->height : 0;
}

void ReleaseBitmap(BitmapHandle bitmap) {
  if (bitmap == nullptr) return;
  // A bitmap loaded before a reset is no longer in the set; erasing then does nothing, and the
  // bitmap is still freed.
  g_shell.live_bitmaps.erase(bitmap);
  delete bitmap;
}

}  // namespace platform

namespace fake {

// These return the logs themselves, not copies: later calls appear in a reference already held,
// and a reset empties it.
const std::vector<std::u16string>& Launches() { return g_shell.launches; }
const std::vector<std::u16string>& IconRequests() { return g_shell.icon_requests; }
const std::vector<std::u16string>& ImageLoads() { return g_shell.image_loads; }

void SetIconIndex(std::u16string_view path, int index) { g_shell.icon_indices[PathKey(path)] = index; }

void SetIconSizes(int large_width, int large_height, int small_width, int small_height) {
  g_shell.large_width = large_width;
  g_shell.large_height = large_height;
  g_shell.small_width = small_width;
  g_shell.small_height = small_height;
}

void SetPictureSize(std::u16string_view path, int width, int height) {
  // Drops any pixels set earlier for this path.
  g_shell.pictures[PathKey(path)] = {width, height, {}};
}

void SetPicturePixels(std::u16string_view path, int width, int height, std::vector<ColorRef> pixels) {
  g_shell.pictures[PathKey(path)] = {width, height, std::move(pixels)};
}

// Bitmaps loaded since the last reset and not yet released.
int LiveBitmaps() { return static_cast<int>(g_shell.live_bitmaps.size()); }

namespace detail {
// Bitmaps still alive belong to whoever holds them; only the count restarts.
void ResetShell() { g_shell = Shell{}; }
}  // namespace detail

}  // namespace fake

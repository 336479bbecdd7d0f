#include "item/skin/load.h"

#include "item/host/host.h"
#include "item/skin/model.h"
#include "item/skin/parse.h"
#include "item/skin/reader.h"
#include "item/state/device_state.h"
#include "item/state/fields.h"
#include "base/text.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/shell.h"

namespace {

// Picture indices are kept in 16 bits wherever the model is handed on.
constexpr std::size_t kMaxPictures = 32767;


void ResetSeenState() {
  g_last_time_text.clear();
  DeviceState& d = g_device;
  d.operator_text.clear();
  d.alarm_set = 0;
  d.missed_calls = 0;
  d.unread_sms = 0;
  d.unread_mms = 0;
  d.unread_emails = 0;
  d.bluetooth_on = 0;
  d.wifi_on = 0;
}

void EmptyModel() {
  for (Picture& p : g_skin.pictures) platform::ReleaseBitmap(p.bitmap);
  g_skin.rows.clear();
  g_skin.pages.clear();
  g_skin.items.clear();
  g_skin.events.clear();
  g_skin.pictures.clear();
  g_device.storage_cards.clear();
}

void ResolveLink(Item& item, const std::u16string& skin_folder) {
  const std::u16string file = ResolveSkinFile(skin_folder, item.text);
  if (!file.empty()) item.icon_index = platform::FileIconIndex(file);
  // Small icons too take the large icon's box unless the skin sizes them.
  if (item.width == 0) item.width = static_cast<std::int16_t>(platform::IconWidth(platform::IconSize::large));
  if (item.height == 0) item.height = static_cast<std::int16_t>(platform::IconHeight(platform::IconSize::large));
}

void ResolveImage(Item& item, const std::u16string& skin_folder) {
  for (std::size_t i = 0; i < g_skin.pictures.size(); ++i)
    if (EqualsNoCase(g_skin.pictures[i].path, item.text)) {
      item.picture_index = static_cast<std::int32_t>(i);
      return;
    }
  const std::u16string file = ResolveSkinFile(skin_folder, item.text);
  if (file.empty() || g_skin.pictures.size() >= kMaxPictures) {
    item.picture_index = -1;
    return;
  }
  Picture& p = g_skin.pictures.emplace_back();
  p.path = CutCopy(item.text, kPathCapacity);
  p.bitmap = LoadPicture(file);
  int w = 0;
  int h = 0;
  if (p.bitmap != nullptr) BitmapSize(p.bitmap, w, h);
  p.width = w;
  p.height = h;
  item.picture_index = static_cast<std::int32_t>(g_skin.pictures.size() - 1);
}

}  // namespace

std::u16string ResolveSkinFile(std::u16string_view skin_folder, std::u16string_view text) {
  if (text.empty()) return {};
  // A drive letter, or a path from the root: a full path, taken as written.
  const bool full = text[0] == u'\\' || text[0] == u'/' || (text.size() > 1 && text[1] == u':');
  if (full) return FileExists(text) ? std::u16string(text) : std::u16string();
  std::u16string in_skin(skin_folder);
  in_skin += text;
  if (FileExists(in_skin)) return in_skin;
  // The device has no current folder: it takes a relative name from its
  // root. So does every backend, rather than look in whatever folder the
  // host process runs in.
  std::u16string from_root = u"\\";
  from_root += text;
  return FileExists(from_root) ? from_root : std::u16string();
}

void LoadSkin() {
  const std::u16string folder = ModuleFolder();
  ResetSeenState();

  const std::u16string skin_folder = folder + u"skins\\" + g_host.skin_name + u"\\";
  const std::u16string path = skin_folder + u"skin.xml";
  std::u16string text;
  // A path that would not fit the device's buffers names no file.
  if (path.size() < kPathCapacity && ReadSkinText(path, text)) {
    EmptyModel();
    g_skin.settings = DefaultSkinSettings();
    ParseSkinText(text, platform::ScreenDpiY(), platform::LocalTime());
    for (Item& item : g_skin.items) {
      if (item.type == kItemLink) ResolveLink(item, skin_folder);
      else if (item.type == kItemImage) ResolveImage(item, skin_folder);
    }
  }
  ScanFieldNeeds();
}

void BitmapSize(BitmapHandle bitmap, int& width, int& height) {
  width = 0;
  height = 0;
  if (bitmap != nullptr) platform::GetBitmapSize(bitmap, width, height);
}

BitmapHandle LoadPicture(const std::u16string& path) {
  if (!FileExists(path)) return nullptr;
  return platform::LoadImageFile(path);
}

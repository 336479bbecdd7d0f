// The skin menu and its commands, the stored skin choice and the About box.
#include "item/host/menu.h"

#include "base/text.h"
#include "item/host/globals.h"
#include "item/host/start.h"
#include "item/skin/helpers.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/window.h"

void BuildSkinMenu() {
  MenuHandle menu = g_host.skin_menu;
  if (menu == nullptr) return;
  while (platform::DeleteMenuAt(menu, 0)) {
  }

  unsigned n = 0;
  for (const platform::FolderEntry& entry : platform::ListFolder(ModuleFolder() + u"skins")) {
    if (n >= kMaxSkinEntries) break;
    if (entry.hidden || !entry.directory || entry.name == u"." || entry.name == u"..") continue;
    const unsigned id = kFirstSkinCommand + n;
    platform::AppendMenuString(menu, id, entry.name);
    if (EqualsNoCase(entry.name, g_host.skin_name)) platform::CheckMenuCommand(menu, id, true);
    ++n;
  }
  platform::AppendMenuSeparator(menu);
  platform::AppendMenuString(menu, kAboutCommand, u"about");
}

namespace {

void ChooseSkin(unsigned id) {
  std::u16string name;
  // An id without an entry names no skin; storing its empty text would lose
  // the user's choice, so nothing changes.
  if (!platform::MenuCommandText(g_host.skin_menu, id, name) || name.empty()) return;
  WriteRegistryString(platform::RegRoot::current_user, kSettingsKey, u"skin", CutCopy(name, kPathCapacity));
  platform::SetCursor(platform::Cursor::wait);
  ShowItemSkin(name);
  platform::SetCursor(platform::Cursor::arrow);
}

}  // namespace

int OnMenuCommand(unsigned id) {
  if (id == kAboutCommand) {
    ShowAboutBox();
    return 1;
  }
  if (id - kFirstSkinCommand < kMaxSkinEntries) {
    ChooseSkin(id);
    return 1;
  }
  return 0;
}

std::u16string AboutText() {
  std::u16string url;
  if (!ReadRegistryString(url, platform::RegRoot::current_user, kSettingsKey, kAboutUrlValue) ||
      url.empty())
    url = kDefaultAboutUrl;
  return u"Tessel v2.0 b\n\n" + url;
}

void ShowAboutBox() {
  platform::ShowMessageBox(g_host.item_window, AboutText(), u"Tessel2 About");
}

std::intptr_t CustomItemOptionsDlgProc(WindowHandle dialog, unsigned message, std::uintptr_t wparam,
                                       std::intptr_t) {
  if (message != WM_INITDIALOG) return 0;
  ShowAboutBox();
  platform::EndDialog(dialog, static_cast<std::intptr_t>(wparam & 0xFFFFu));
  return 1;
}

// The skin menu, the stored skin choice, the About box and the options
// dialog of the Today settings.
#pragma once

#include <cstdint>
#include <string>

#include "base/types.h"

constexpr unsigned kAboutCommand = 1000;
constexpr unsigned kFirstSkinCommand = 5000;
constexpr unsigned kMaxSkinEntries = 10;

// Where the About text's web address can be set, under kSettingsKey.
inline constexpr char16_t kAboutUrlValue[] = u"AboutUrl";
inline constexpr char16_t kDefaultAboutUrl[] = u"https://tessel2.example.org";

// Refills g_host.skin_menu: one entry per skin folder (at most ten), a
// separator, "about".
void BuildSkinMenu();
// 1 for the About and skin commands, which it carries out; 0 otherwise.
int OnMenuCommand(unsigned id);
std::u16string AboutText();
void ShowAboutBox();
// The options dialog (ordinal 241 on the device): shows the About box and
// closes at once.
std::intptr_t CustomItemOptionsDlgProc(WindowHandle dialog, unsigned message, std::uintptr_t wparam,
                                       std::intptr_t lparam);

// The item's start: the load sequence of a skin and the start-up that every
// new item window runs, on the device and in the desktop tools alike.
#pragma once

#include <string_view>

// The whole load of the skin g_host.skin_name names: what was seen is
// forgotten (so state events fire afresh), the skin's files are read
// (LoadSkin; a skin file that cannot be read keeps the previous skin), and
// the fields the texts use are noted.
void LoadItemSkin();

// LoadItemSkin, then both state samples and the text fields: what a new item
// window holds before its first paint.
void StartItemSkin();

// The item window shows the skin of that name from now on: the load, the
// skin menu again and a forced refresh (which takes both samples). The
// stored choice is the caller's (the menu stores it first; the desktop's own
// loads do not).
void ShowItemSkin(std::u16string_view skin_name);

// The item window: library load and unload, the shell's entry that creates
// the window, and the window procedure through which every platform event
// reaches the item.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "platform/window.h"

// Process attach: registers the item's window class. False when it cannot,
// and then the library must not load.
bool ItemLibraryAttach(void* module);
// Process detach: unregisters the class.
void ItemLibraryDetach();

// The shell's entry (ordinal 240 on the device): creates the item window
// as wide as the screen under `parent` and starts its refresh timer. The
// list item is not used; the height reaches the shell through its query.
WindowHandle InitializeCustomItem(platform::TodayListItem* list_item, WindowHandle parent);

// Messages of the item window, with the device's numbers (messages.h).
// Messages it does not handle return 0.
std::intptr_t ItemWindowProc(WindowHandle window, unsigned message, std::uintptr_t wparam,
                             std::intptr_t lparam);

// The action runner that taps and state events share.
#pragma once

#include <string>
#include <string_view>

// The action of the first skin event with that kind and id; empty when none.
std::u16string FindEventAction(int kind, int id);
// Runs skin event `index` of g_skin.events: show, hide or launch.
void RunEvent(int index);
// Opens a file named by an action, as written or inside the current skin's folder.
void LaunchTarget(std::u16string_view text);

#include "item/state/actions.h"

#include "base/text.h"
#include "item/skin/helpers.h"
#include "item/skin/model.h"
#include "item/skin/vocabulary.h"
#include "platform/shell.h"

std::u16string FindEventAction(int kind, int id) {
  for (const SkinEvent& e : g_skin.events)
    if (e.kind == kind && e.id == id) return CutCopy(e.action, kPathCapacity);
  return {};
}

void RunEvent(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_skin.events.size()) return;
  const SkinEvent& event = g_skin.events[static_cast<std::size_t>(index)];
  Item* target = nullptr;
  for (Item& item : g_skin.items)
    if (item.id == event.id) {
      target = &item;
      break;
    }
  // Without an item of that id even a launch does nothing.
  if (target == nullptr) return;
  if (EqualsNoCase(event.action, kHideAction)) {
    target->visible = 0;
  } else if (EqualsNoCase(event.action, kShowAction)) {
    target->visible = 1;
  } else {
    LaunchTarget(event.action);
  }
}

void LaunchTarget(std::u16string_view text) {
  if (text.empty()) return;
  // The whole text is one file name: it is never split into a program and
  // its arguments, nor handed to a command interpreter.
  const std::u16string file = ResolveSkinFile(g_skin.folder, text);
  if (!file.empty()) platform::OpenWithDefaultApp(file);
}

#include "item/host/start.h"

#include "base/text.h"
#include "item/host/globals.h"
#include "item/host/menu.h"
#include "item/host/refresh.h"
#include "item/skin/load.h"
#include "item/state/device_state.h"
#include "item/state/field_sources.h"

void LoadItemSkin() {
  g_last_time_text.clear();
  ForgetSeenSystemState();
  // The watched storage cards belong to the skin that is replaced.
  if (LoadSkin(g_host.skin_name)) g_device.storage_cards.clear();
  ScanFieldNeeds();
}

void ShowItemSkin(std::u16string_view skin_name) {
  g_host.skin_name = CutCopy(skin_name, kPathCapacity);
  LoadItemSkin();
  BuildSkinMenu();
  // The forced refresh takes both samples and expands the texts.
  RefreshItem(g_host.item_window, true);
}

void StartItemSkin() {
  LoadItemSkin();
  SampleSystemState();
  SampleDeviceFigures();
  ExpandTextFields();
}

// A clean item and a clean fake device for every test.
#pragma once

#include <gtest/gtest.h>

#include "base/text.h"
#include "item/host/globals.h"
#include "item/render/month_grid.h"
#include "item/skin/helpers.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "platform/fake/fake.h"
#include "platform/shell.h"

class ItemTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  // Pictures are released first, while the skin that holds them is still there. The default
  // settings are put in after the reset, which would otherwise undo them. Tests with several cases
  // call this between them.
  static void Clear() {
    ReleaseSkinPictures();
    ResetItemGlobals();
    g_skin.settings = DefaultSkinSettings();
    fake::Reset();
    // As a load of the default skin names its folder.
    g_skin.folder = SkinFolder(u"default");
  }

  // Bypasses the parser, so no display text is made. The reference may die at the next AddItem,
  // when the list grows.
  static Item& AddItem(int id, int type, std::u16string text = {}) {
    Item& item = g_skin.items.emplace_back();
    item.id = static_cast<std::int16_t>(id);
    item.type = static_cast<std::int16_t>(type);
    item.text = std::move(text);
    return item;
  }

  // No item with this id has to exist; events keep the order of the calls.
  static void AddEvent(int id, int kind, std::u16string action) {
    g_skin.events.push_back({static_cast<std::int16_t>(id), static_cast<std::int16_t>(kind),
                             std::move(action)});
  }
};


// A small skin built in code, on the recording backend.
#pragma once

#include <gtest/gtest.h>

#include "item/host/globals.h"
#include "item/render/month_grid.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "platform/fake/fake.h"
#include "platform/fake/fake_canvas.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetItemGlobals();
    g_skin.settings = DefaultSkinSettings();
    fake::Reset();
    fake::ResetCanvas();
    canvas_ = platform::CreateCanvas(kWidth, 320);
  }
  void TearDown() override { platform::DestroyCanvas(canvas_); }

  static int AddRow(int height) {
    Row row;
    row.height = static_cast<std::int16_t>(height);
    g_skin.rows.push_back(row);
    return static_cast<int>(g_skin.rows.size()) - 1;
  }
  // A page of the last row, which shows its first page.
  static int AddPage() {
    const int row = static_cast<int>(g_skin.rows.size()) - 1;
    g_skin.pages.push_back(Page{0, static_cast<std::int16_t>(row)});
    Row& r = g_skin.rows[row];
    ++r.page_count;
    if (r.current_page < 0) r.current_page = static_cast<std::int16_t>(g_skin.pages.size() - 1);
    return static_cast<int>(g_skin.pages.size()) - 1;
  }
  // An item of the last page.
  static Item& AddItem(int type, int left, int top, int width, int height) {
    Item item;
    item.type = static_cast<std::int16_t>(type);
    item.page = static_cast<std::int16_t>(g_skin.pages.size() - 1);
    item.left = static_cast<std::int16_t>(left);
    item.top = static_cast<std::int16_t>(top);
    item.width = static_cast<std::int16_t>(width);
    item.height = static_cast<std::int16_t>(height);
    item.font = g_skin.settings.font;
    item.color_today = 0x0000FF;
    item.color_weekend = 0xFF9999;
    item.color_other = 0x999999;
    item.weeks = 6;
    item.week_start = 1;
    g_skin.items.push_back(item);
    return g_skin.items.back();
  }
  static Item& WithColor(Item& item, ColorRef bg) {
    item.bgcolor = bg;
    item.has_bgcolor = 1;
    return item;
  }

  static std::vector<fake::DrawCall> Calls(fake::DrawKind kind) {
    std::vector<fake::DrawCall> out;
    for (const auto& c : fake::DrawCalls())
      if (c.kind == kind) out.push_back(c);
    return out;
  }

  static constexpr int kWidth = 240;
  CanvasHandle canvas_ = nullptr;
};

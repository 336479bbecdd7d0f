#include "platform/linux/server_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using linux_backend::RowBand;

// An image 5 pixels wide with 8 bytes of padding after each row, which the
// comparison must not look at.
constexpr int kWidth = 5, kHeight = 20, kStride = kWidth * 4 + 8;

std::vector<RowBand> Bands(const std::vector<int>& changed_rows, int gap) {
  std::vector<std::uint32_t> before(kWidth * kHeight, 0xFF102030u);
  std::vector<unsigned char> now(kStride * kHeight, 0xEE);  // the padding differs everywhere
  for (int y = 0; y < kHeight; ++y) std::memcpy(&now[y * kStride], &before[y * kWidth], kWidth * 4);
  // The last pixel of a row: a change at the row's very end counts.
  for (int y : changed_rows) now[y * kStride + (kWidth - 1) * 4] ^= 1;
  std::vector<RowBand> bands{{7, 9}};  // left from an earlier call
  linux_backend::ChangedRows(now.data(), kStride, before.data(), kWidth, kHeight, gap, bands);
  return bands;
}

TEST(ServerCopyTest, ChangedRowsComeAsBandsWithNearOnesMerged) {
  struct Case {
    std::vector<int> rows;
    int gap;
    std::vector<std::pair<int, int>> bands;
  };
  const Case cases[] = {
      {{}, 4, {}},
      {{0}, 4, {{0, 1}}},
      {{kHeight - 1}, 4, {{kHeight - 1, kHeight}}},
      {{3, 4, 5}, 0, {{3, 6}}},
      {{3, 5}, 0, {{3, 4}, {5, 6}}},
      {{3, 5}, 1, {{3, 6}}},        // one unchanged row between: merged
      {{3, 8}, 4, {{3, 9}}},        // four between
      {{3, 9}, 4, {{3, 4}, {9, 10}}},  // five between: apart
      {{0, 19}, 4, {{0, 1}, {19, 20}}},
  };
  for (const Case& c : cases) {
    const std::vector<RowBand> got = Bands(c.rows, c.gap);
    std::vector<std::pair<int, int>> pairs;
    for (const RowBand& b : got) pairs.emplace_back(b.first, b.last);
    EXPECT_EQ(pairs, c.bands) << "rows " << testing::PrintToString(c.rows) << " gap " << c.gap;
  }
}

}  // namespace

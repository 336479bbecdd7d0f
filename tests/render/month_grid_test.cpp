// The six Monday-first weeks around the current month, and time differences.
#include "base/time.h"
#include "item/render/month_grid.h"
#include "platform/clock.h"
#include "render_fixture.h"

using MonthGridTest = RenderTest;

namespace {

const MonthCell& At(int week, int column) { return g_month_grid.cells[column * 6 + week]; }

}  // namespace

TEST_F(MonthGridTest, StartsOnTheMondayOnOrBeforeTheFirst) {
  struct Case {
    SystemTime today;
    MonthCell first_cell;
    int first_week, first_column;  // where the 1st of the month lies
  } cases[] = {
      {fake::MakeTime(2024, 1, 17, 8, 0), {1, 1, 2024, 1}, 0, 0},    // January 2024 starts on a Monday
      {fake::MakeTime(2023, 10, 31, 23, 59), {25, 9, 2023, 1}, 0, 6},  // October 2023 on a Sunday
      {fake::MakeTime(2024, 3, 1, 0, 0), {26, 2, 2024, 1}, 0, 4},
      {fake::MakeTime(2025, 1, 1, 12, 0), {30, 12, 2024, 1}, 0, 2},  // across the year
  };
  for (const Case& c : cases) {
    fake::SetLocalTime(c.today);
    BuildMonthGrid();
    const MonthCell& first = At(0, 0);
    EXPECT_EQ(first.day, c.first_cell.day) << c.today.year << "-" << c.today.month;
    EXPECT_EQ(first.month, c.first_cell.month);
    EXPECT_EQ(first.year, c.first_cell.year);
    const MonthCell& one = At(c.first_week, c.first_column);
    EXPECT_EQ(one.day, 1);
    EXPECT_EQ(one.month, c.today.month);
    // Every week runs Monday to Sunday, and each cell is the day after the
    // one before it.
    std::uint64_t previous = 0;
    for (int w = 0; w < 6; ++w) {
      for (int k = 0; k < 7; ++k) {
        const MonthCell& cell = At(w, k);
        EXPECT_EQ(cell.weekday, k + 1);
        SystemTime t;
        t.year = cell.year;
        t.month = cell.month;
        t.day = cell.day;
        std::uint64_t ticks = 0;
        ASSERT_TRUE(platform::SystemTimeToTicks(t, ticks));
        if (w + k > 0) {
          EXPECT_EQ(ticks - previous, 864000000000u) << w << "/" << k;
        }
        previous = ticks;
      }
    }
  }
}

TEST_F(MonthGridTest, TimeDifferenceIsAbsolute) {
  SystemTime a = fake::MakeTime(2024, 2, 28, 23, 59, 58);
  SystemTime b = fake::MakeTime(2024, 2, 29, 0, 0, 3);
  b.milliseconds = 250;
  EXPECT_DOUBLE_EQ(base::TimeDifference(10000000, a, b), 5.25);
  EXPECT_DOUBLE_EQ(base::TimeDifference(10000000, b, a), 5.25);
  EXPECT_DOUBLE_EQ(base::TimeDifference(10000, a, a), 0.0);
  EXPECT_DOUBLE_EQ(base::TimeDifference(864000000000, fake::MakeTime(2024, 1, 1, 0, 0), fake::MakeTime(2025, 1, 1, 0, 0)),
                   366.0);
}

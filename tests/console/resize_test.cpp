// A new screen size: the console's cell buffer and window, and how the
// headless terminal scripts a resize between keys.

#include <gtest/gtest.h>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

// Pairs the height passed to Resize with the height the console ends up with. Requests are held to
// 24..255 rows, so 10 gives 24 and 400 gives 255.
struct SizeCase {
  int asked, rows;
};

class ConsoleResizeTest : public ::testing::TestWithParam<SizeCase> {};

// The window and cursor are moved off their corners first, so the checks show what Resize does to
// them. The window grows to the full new height, while the cursor keeps its row unless the screen
// became too short: row 25 stays at 40 rows and becomes 24 at 24 rows.
TEST_P(ConsoleResizeTest, GivesABlankScreenOfTheNewHeight) {
  const SizeCase& c = GetParam();
  ConsoleFixture f;
  f.FillPattern();
  f.console.SetWindow(1, 2, kColumns, 24);
  f.console.PlaceCursor(10, 25);
  ASSERT_TRUE(f.console.Resize(c.asked));
  EXPECT_EQ(f.console.ScreenRows(), c.rows);
  for (int y = 1; y <= c.rows; ++y) {
    for (int x = 1; x <= kColumns; ++x) ASSERT_EQ(f.console.CellAt(x, y), Cell{}) << x << "," << y;
  }
  const Window w = f.console.state().window;
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.y2, c.rows);
  EXPECT_EQ(f.console.state().cursor_row, std::min(25, c.rows));
  // Every row goes to the terminal, and the bottom row takes output.
  f.console.PutString(1, c.rows, 0x1E, "bottom");
  f.console.Present();
  const auto& shown = f.terminal.presented_rows().back();
  ASSERT_EQ(static_cast<int>(shown.size()), c.rows);
  EXPECT_EQ(shown.back().substr(0, 6), "bottom");
}

INSTANTIATE_TEST_SUITE_P(Heights, ConsoleResizeTest,
                         ::testing::Values(SizeCase{40, 40}, SizeCase{24, 24}, SizeCase{10, 24},
                                           SizeCase{255, 255}, SizeCase{400, 255}),
                         [](const auto& param_info) {
                           // The asked height becomes part of the test's name, and gtest needs
                           // those names to be unique, so no two cases may ask for the same
                           // height.
                           return std::to_string(param_info.param.asked);
                         });

// A refused Resize returns false and leaves the height alone. Closing the popup is enough for the
// same request to succeed.
TEST(ConsoleResize, RefusedWhileAPopupIsOpen) {
  ConsoleFixture f;
  f.console.OpenPopup(8, 6, 72, 20, 15, 1, 1);
  EXPECT_FALSE(f.console.Resize(40));
  EXPECT_EQ(f.console.ScreenRows(), 25);
  f.console.ClosePopup();
  EXPECT_TRUE(f.console.Resize(40));
}

// The script is a, resize, b. pending_keys counts keys only, hence 2, and the resize is reported
// only once reading has moved past it.
TEST(HeadlessResize, ReadKeyPassesAResizeAndLeavesItPending) {
  HeadlessTerminal t;
  t.Push(Plain('a'));
  t.PushResize(100, 40);
  t.Push(Plain('b'));
  EXPECT_EQ(t.pending_keys(), 2u);
  EXPECT_EQ(t.ReadKey(), Plain('a'));
  EXPECT_FALSE(t.PendingResize());
  EXPECT_FALSE(t.KeyWaiting()) << "a resize is next";
  EXPECT_EQ(t.ReadKey(), Plain('b'));
  EXPECT_EQ(t.PendingResize(), (WindowSize{100, 40}));
  EXPECT_FALSE(t.PendingResize()) << "once per change";
  EXPECT_EQ(t.Rows(), 40);
}

TEST(HeadlessResize, ReadKeyOrResizeStopsAtAResize) {
  HeadlessTerminal t;
  t.PushResize(70, 25);
  t.Push(Plain('a'));
  Console console(t);
  // A resize gives an empty result on every call until PendingResize collects it; only then does
  // the key behind it come through.
  EXPECT_FALSE(console.ReadKeyOrResize());
  EXPECT_FALSE(console.ReadKeyOrResize()) << "still pending";
  EXPECT_EQ(console.PendingResize(), (WindowSize{70, 25}));
  EXPECT_EQ(console.ReadKeyOrResize(), std::optional<Key>(Plain('a')));
  EXPECT_THROW(console.ReadKeyOrResize(), InputEnded);
}

}  // namespace
}  // namespace quire::console::testing

#include "console/headless_terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace quire::console {
namespace {

TEST(HeadlessTerminal, PausesHoldBackTypedAheadKeys) {
  HeadlessTerminal t;
  t.PushText("ab");
  t.PushPause();
  t.Push(Extended(kDown));
  EXPECT_EQ(t.pending_keys(), 3u);
  EXPECT_TRUE(t.KeyWaiting());
  EXPECT_EQ(t.ReadKey(), Plain('a'));
  EXPECT_EQ(t.ReadKey(), Plain('b'));
  EXPECT_FALSE(t.KeyWaiting()) << "the next key comes after the pause";
  EXPECT_EQ(t.pending_keys(), 1u);
  EXPECT_EQ(t.ReadKey(), Extended(kDown)) << "a blocking read waits the pause out";
  EXPECT_FALSE(t.KeyWaiting());
  EXPECT_THROW(t.ReadKey(), InputEnded);
}

TEST(HeadlessTerminal, OnlyPausesLeftMeansInputEnded) {
  HeadlessTerminal t;
  t.PushPause();
  t.PushPause();
  EXPECT_EQ(t.pending_keys(), 0u);
  EXPECT_THROW(t.ReadKey(), InputEnded);
}

TEST(HeadlessTerminal, RecordsEachPresentAndClearsTheDirtyRows) {
  HeadlessTerminal t(24, false, false);
  EXPECT_EQ(t.Rows(), 24);
  EXPECT_FALSE(t.IsColour());
  EXPECT_FALSE(t.HasEgaOrVga());
  std::vector<Cell> cells(24 * kColumns);
  cells[kColumns + 2] = Cell{'Z', 0x9C};
  std::vector<bool> dirty(24, true);
  Frame frame{24, &cells, &dirty, 3, 2, false, true};
  t.Present(frame);
  ASSERT_EQ(t.present_count(), 1);
  EXPECT_EQ(t.presented_rows()[0].size(), 24u);
  EXPECT_EQ(t.presented_rows()[0][1].substr(0, 4), "  Z ");
  EXPECT_EQ(t.presented_attrs()[0][1][2], 0x9C);
  EXPECT_EQ(t.presented_cursors()[0].column, 3);
  EXPECT_EQ(t.presented_cursors()[0].row, 2);
  EXPECT_FALSE(t.presented_cursors()[0].visible);
  EXPECT_TRUE(t.presented_bright_background()[0]);
  for (bool d : dirty) EXPECT_FALSE(d);

  t.ScrollHint(2, 23, -1);
  t.Delay(40);
  t.Beep();
  t.ClearRecords();
  EXPECT_EQ(t.present_count(), 0);
  EXPECT_TRUE(t.scroll_hints().empty());
  EXPECT_EQ(t.total_delay_ms(), 0);
  EXPECT_EQ(t.beep_count(), 0);
}

}  // namespace
}  // namespace quire::console

/*
 * Drives a console over a headless terminal and reads the outcome back as text, attributes, dirty
 * rows and recorded terminal calls. Tests build their own fixtures, so no state passes between
 * them. The scrolling tests fill the screen, narrow the window, act, and then compare rows inside
 * and outside it. Cursor positions count from the window's corner, while rows read back count from
 * the screen's: with a window starting at row 2, cursor row 1 is screen row 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

using Hint = HeadlessTerminal::ScrollHintCall;

// Rows 1..25 read "row 1", "row 2", ... so moved rows can be told apart.
void NumberRows(ConsoleFixture& f) {
  for (int y = 1; y <= f.console.ScreenRows(); ++y) {
    const std::string text = "row " + std::to_string(y);
    // Dots pad the row to all 80 columns and mark where the label ends, which RowStart relies on.
    f.console.PutString(1, y, 0x07, text + std::string(80 - text.size(), '.'));
  }
}

std::string RowStart(const ConsoleFixture& f, int y) {
  const std::string row = f.Row(y);
  // A row without a dot comes back whole, since find gives npos; a blank row is thus 80 spaces.
  return row.substr(0, row.find('.'));
}

TEST(ScrollInWindow, DeleteLineMovesTheTextRowsUp) {
  ConsoleFixture f;
  NumberRows(f);
  f.console.SetOutputAttr(0x1E);
  f.console.SetWindow(1, 2, 80, 24);
  f.console.CursorTo(1, 1);
  f.console.DeleteLine();
  EXPECT_EQ(RowStart(f, 1), "row 1");
  EXPECT_EQ(RowStart(f, 2), "row 3");
  EXPECT_EQ(RowStart(f, 23), "row 24");
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
  EXPECT_EQ(f.Attr(1, 24), 0x1E) << "the incoming row is blank in OutputAttr";
  EXPECT_EQ(RowStart(f, 25), "row 25");
  ASSERT_EQ(f.terminal.scroll_hints().size(), 1u);
  // The hint holds the first and last screen row of the move and its distance, negative for up.
  EXPECT_EQ(f.terminal.scroll_hints()[0], (Hint{2, 24, -1}));
}

TEST(ScrollInWindow, InsertLineMovesTheTextRowsDown) {
  ConsoleFixture f;
  NumberRows(f);
  f.console.SetWindow(1, 2, 80, 24);
  f.console.CursorTo(1, 1);
  f.console.InsertLine();
  EXPECT_EQ(RowStart(f, 1), "row 1");
  EXPECT_EQ(f.Row(2), std::string(80, ' '));
  EXPECT_EQ(RowStart(f, 3), "row 2");
  EXPECT_EQ(RowStart(f, 24), "row 23");
  EXPECT_EQ(RowStart(f, 25), "row 25");
  ASSERT_EQ(f.terminal.scroll_hints().size(), 1u);
  EXPECT_EQ(f.terminal.scroll_hints()[0], (Hint{2, 24, 1}));
}

TEST(ScrollInWindow, ActsFromTheCursorRowAndOnlyInsideTheWindowColumns) {
  ConsoleFixture f;
  for (char fill = 'a'; fill <= 'y'; ++fill)
    f.console.PutString(1, fill - 'a' + 1, 0x07, std::string(80, fill));
  // 2, 38 and 40 columns make 80, matching a window over columns 3 to 40.
  const auto row = [](char outside, const std::string& inside) {
    return std::string(2, outside) + inside + std::string(40, outside);
  };
  f.console.SetWindow(3, 5, 40, 10);
  f.console.CursorTo(1, 3);  // screen row 7
  f.console.DeleteLine();
  EXPECT_EQ(f.Row(6), std::string(80, 'f'));
  EXPECT_EQ(f.Row(7), row('g', std::string(38, 'h')));
  EXPECT_EQ(f.Row(9), row('i', std::string(38, 'j')));
  EXPECT_EQ(f.Row(10), row('j', std::string(38, ' ')));
  EXPECT_EQ(f.Row(11), std::string(80, 'k'));
  EXPECT_TRUE(f.terminal.scroll_hints().empty()) << "a narrow window cannot scroll a terminal";
  // The cursor is still on screen row 7, so this pushes the window's part of rows 7 to 9 down
  // again: row 8 gets back its own h's, and the blank in row 10 gives way to j's.
  f.console.InsertLine();
  EXPECT_EQ(f.Row(7), row('g', std::string(38, ' ')));
  EXPECT_EQ(f.Row(8), row('h', std::string(38, 'h')));
  EXPECT_EQ(f.Row(10), row('j', std::string(38, 'j')));
}

TEST(ScrollInWindow, OnlyTheRowsThatComeInAreDirty) {
  // The terminal is told of the move, so the moved rows need not be sent.
  struct Case {
    int lines;
    std::vector<int> dirty_rows;
    HeadlessTerminal::ScrollHintCall hint;
  } cases[] = {
      {-1, {24}, {2, 24, -1}},
      {+1, {2}, {2, 24, 1}},
      {-22,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {2, 24, -22}},
      {+3, {2, 3, 4}, {2, 24, 3}},
  };
  for (const Case& c : cases) {
    ConsoleFixture f;
    for (int y = 1; y <= 25; ++y) f.console.PutString(1, y, 0x07, "row " + std::to_string(y));
    // Clears the dirty marks left by writing the rows, so that those counted below come from the
    // scroll alone.
    f.console.Present();
    f.console.SetWindow(1, 2, 80, 24);
    f.console.ScrollWindow(c.lines);
    std::vector<int> dirty;
    for (int y = 1; y <= 25; ++y) {
      if (f.console.state().dirty[static_cast<std::size_t>(y - 1)]) dirty.push_back(y);
    }
    EXPECT_EQ(dirty, c.dirty_rows) << c.lines;
    ASSERT_EQ(f.terminal.scroll_hints().size(), 1u) << c.lines;
    EXPECT_EQ(f.terminal.scroll_hints()[0], c.hint);
    // The cells moved with the rows; those that came in are blank.
    for (int y = 2; y <= 24; ++y) {
      // With -1, row 2 shows former row 3, and row 24 would come from row 25, outside the window,
      // so it is blank. With +3, row 4 would come from row 1 and is blank too.
      const int from = y - c.lines;
      std::string expected = from >= 2 && from <= 24 ? "row " + std::to_string(from) : "";
      expected.resize(80, ' ');
      EXPECT_EQ(f.Row(y), expected) << "lines " << c.lines << ", row " << y;
    }
    EXPECT_EQ(f.Row(1).substr(0, 5), "row 1");
    EXPECT_EQ(f.Row(25).substr(0, 6), "row 25");
  }
}

TEST(ScrollInWindow, AMoveOfTheWholeWindowRedrawsIt) {
  ConsoleFixture f;
  f.console.Present();
  f.console.SetWindow(1, 2, 80, 24);
  // The window has 23 rows, so a move by 23 leaves no row to keep and no hint is expected. A move
  // by 22, as in the test above, still keeps one row and sends the hint.
  f.console.ScrollWindow(-23);
  EXPECT_TRUE(f.terminal.scroll_hints().empty());
  for (int y = 2; y <= 24; ++y)
    EXPECT_TRUE(f.console.state().dirty[static_cast<std::size_t>(y - 1)]) << y;
}

TEST(SetWindow, IgnoresWindowsOffTheScreen) {
  ConsoleFixture f;
  f.console.SetWindow(1, 1, 81, 25);
  f.console.SetWindow(1, 1, 80, 26);
  f.console.SetWindow(10, 5, 9, 6);
  f.console.SetWindow(0, 1, 80, 25);
  // The four calls have, in turn, a right edge of 81, a bottom of 26, a left edge past the right
  // one and a left column of 0; the initial full-screen window must remain.
  const Window w = f.console.state().window;
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.x2, 80);
  EXPECT_EQ(w.y2, 25);
}

TEST(WriteText, WritesAtTheCursorInOutputAttr) {
  ConsoleFixture f;
  f.console.SetOutputAttr(0x3F);
  f.console.CursorTo(10, 4);
  f.console.WriteText("Quit?");
  EXPECT_EQ(f.Row(4).substr(9, 5), "Quit?");
  EXPECT_EQ(f.Attr(10, 4), 0x3F);
  EXPECT_EQ(f.Attr(15, 4), 0x07);
  EXPECT_EQ(f.console.CursorX(), 15);
  EXPECT_EQ(f.console.CursorY(), 4);
}

TEST(WriteText, WrapsInTheWindowAndScrollsItAtTheBottom) {
  ConsoleFixture f;
  NumberRows(f);
  f.console.SetWindow(1, 2, 80, 24);
  // Window row 23 is screen row 24. Columns 78 to 80 take abc; d wraps past the bottom and scrolls
  // the window by one, so abc ends up on screen row 23 and de on the blank row 24.
  f.console.CursorTo(78, 23);
  f.console.WriteText("abcde");
  EXPECT_EQ(RowStart(f, 1), "row 1") << "the window scrolled, not the screen";
  EXPECT_EQ(RowStart(f, 2), "row 3");
  EXPECT_EQ(RowStart(f, 23), "row 24");
  EXPECT_EQ(f.Row(23).substr(77), "abc");
  EXPECT_EQ(f.Row(24).substr(0, 3), "de ");
  EXPECT_EQ(RowStart(f, 25), "row 25");
  EXPECT_EQ(f.console.CursorX(), 3);
  EXPECT_EQ(f.console.CursorY(), 23);
}

TEST(ClearScreen, ClearsTheWindowInOutputAttr) {
  ConsoleFixture f;
  NumberRows(f);
  f.console.SetOutputAttr(0x17);
  f.console.SetWindow(1, 2, 80, 24);
  f.console.CursorTo(5, 5);
  f.console.ClearScreen();
  EXPECT_EQ(RowStart(f, 1), "row 1");
  EXPECT_EQ(RowStart(f, 25), "row 25");
  for (int y = 2; y <= 24; ++y) EXPECT_EQ(f.Row(y), std::string(80, ' '));
  EXPECT_EQ(f.Attr(80, 24), 0x17);
  EXPECT_EQ(f.console.CursorX(), 1);
  EXPECT_EQ(f.console.CursorY(), 1);
}

TEST(ReadKeyCode, TellsPlainFromExtendedKeys) {
  ConsoleFixture f;
  f.terminal.Push(Plain('H'));
  // kUp has code 72, the same as 'H', so only ExtendedKey can tell the two apart.
  f.terminal.Push(Extended(kUp));
  f.terminal.Push(Plain(kEsc));
  EXPECT_EQ(f.console.ReadKeyCode(), 'H');
  EXPECT_FALSE(f.console.ExtendedKey());
  EXPECT_EQ(f.console.ReadKeyCode(), 72);
  EXPECT_TRUE(f.console.ExtendedKey());
  EXPECT_EQ(f.console.ReadKeyCode(), 27);
  EXPECT_FALSE(f.console.ExtendedKey());
  // With the queue empty, a read throws rather than waits.
  EXPECT_THROW(f.console.ReadKeyCode(), InputEnded);
}

TEST(ReadKeyCode, PresentsTheScreenBeforeWaiting) {
  ConsoleFixture f;
  f.terminal.Push(Plain('x'));
  f.console.PutString(1, 1, 0x70, "shown");
  f.console.PlaceCursor(6, 1);
  f.console.ReadKeyCode();
  ASSERT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.presented_rows()[0][0].substr(0, 5), "shown");
  EXPECT_EQ(f.terminal.presented_attrs()[0][0][0], 0x70);
  EXPECT_EQ(f.terminal.presented_cursors()[0].column, 6);
  for (bool d : f.console.state().dirty) EXPECT_FALSE(d) << "the terminal took the rows";
}

TEST(KeyPressedAndHoldScreen, PresentFirst) {
  ConsoleFixture f;
  EXPECT_FALSE(f.console.KeyPressed());
  f.console.HoldScreen(1500);
  f.console.HoldScreen(250);
  f.terminal.Push(Plain('a'));
  EXPECT_TRUE(f.console.KeyPressed());
  f.console.Beep();
  // Two key tests and two holds present once each, and Beep adds none. The holds last 1500 + 250 =
  // 1750 ms in full because no key was waiting yet.
  EXPECT_EQ(f.terminal.present_count(), 4);
  EXPECT_EQ(f.terminal.total_delay_ms(), 1750);
  EXPECT_EQ(f.terminal.beep_count(), 1);
  EXPECT_EQ(f.terminal.pending_keys(), 1u) << "a key test does not take the key";
}

// A key typed while a timed message shows ends it at once and is left for
// whoever reads next.
TEST(HoldScreen, AKeyEndsItAndStaysWaiting) {
  ConsoleFixture f;
  f.terminal.Push(Plain('a'));
  f.console.HoldScreen(1500);
  EXPECT_EQ(f.terminal.total_delay_ms(), 0) << "no time waited";
  EXPECT_EQ(f.terminal.present_count(), 1) << "the message was shown";
  EXPECT_EQ(f.console.ReadKeyCode(), 'a');
}

TEST(BlinkControl, BrightBackgroundOnlyOnCgaAndEgaVga) {
  struct Case {
    uint8_t kind;
    bool bright;
  };
  for (const Case& c :
       {Case{1, false}, Case{2, true}, Case{3, true}, Case{0, false}, Case{4, false}}) {
    ConsoleFixture f;
    f.console.Present();
    f.console.SetBrightBackground(c.kind);
    EXPECT_EQ(f.console.CurrentFrame().bright_background, c.bright) << int{c.kind};
    EXPECT_EQ(f.console.state().dirty[0], c.bright) << "bit 7 changed meaning everywhere";
    f.console.SetBrightBackground(3);
    // Kind 3 has just switched bright backgrounds on, whatever c.kind did before. RestoreBlink
    // undoes that only for kinds 2 and 3, hence the negation below: kind 1, for example, leaves
    // them on.
    f.console.RestoreBlink(c.kind);
    EXPECT_EQ(f.console.CurrentFrame().bright_background, !c.bright) << int{c.kind};
  }
}

}  // namespace
}  // namespace quire::console::testing

/*
 * Checks the cursor, the current window, and the saving and restoring of screen areas. Most tests
 * put the console in a known state, copy its cells or cursor, draw over them, and compare after
 * the restoring call. Popups work as a stack: opening one keeps the cells beneath it and the
 * cursor, and closing gives back the latest one first. CursorTo, CursorX and CursorY count from
 * the window's corner, while PlaceCursor and ReadCursor use screen positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

struct CursorState {
  uint8_t column, row, start, end;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Gathers ReadCursor's four output values into one struct, so a test can compare position and
// shape together.
CursorState ReadCursorOf(const Console& console) {
  CursorState c{};
  console.ReadCursor(c.column, c.row, c.start, c.end);
  return c;
}

// Returns a copy, so a snapshot stays as it was while the test goes on drawing.
std::vector<Cell> AllCells(const Console& console) { return console.state().cells; }

TEST(CursorShape, HideThenNormalGivesTheDisplaysUnderline) {
  struct Case {
    bool colour;
    uint8_t start, end;
  };
  for (const Case& c : {Case{true, 6, 7}, Case{false, 12, 13}}) {
    ConsoleFixture f(25, c.colour, c.colour);
    f.console.HideCursor();
    EXPECT_EQ(f.console.state().cursor_shape, (CursorShape{14, 0}));
    EXPECT_FALSE(f.console.CurrentFrame().cursor_visible);
    f.console.NormalCursor();
    EXPECT_EQ(f.console.state().cursor_shape, (CursorShape{c.start, c.end})) << c.colour;
    EXPECT_TRUE(f.console.CurrentFrame().cursor_visible);
  }
}

// Only the low four bits come back: 0x26 reads as 6 and 0x17 as 7.
TEST(CursorShape, ReadCursorGivesFourBitsOfEachScanLine) {
  ConsoleFixture f;
  f.console.PlaceCursor(30, 12);
  f.console.SetCursorShape(0x26, 0x17);
  EXPECT_EQ(ReadCursorOf(f.console), (CursorState{30, 12, 6, 7}));
}

TEST(CursorTo, MovesInWindowCoordinatesAndIgnoresPlacesOutside) {
  ConsoleFixture f;
  // The window is 40 columns by 10 rows. Position 5,3 inside it is therefore column 11 + 4 = 15
  // and row 6 + 2 = 8 on the screen.
  f.console.SetWindow(11, 6, 50, 15);
  EXPECT_EQ(ReadCursorOf(f.console).column, 11) << "a new window puts the cursor at its corner";
  f.console.CursorTo(5, 3);
  EXPECT_EQ(f.console.CursorX(), 5);
  EXPECT_EQ(f.console.CursorY(), 3);
  EXPECT_EQ(ReadCursorOf(f.console), (CursorState{15, 8, 6, 7}));
  // Each pair fails in at least one coordinate, and then neither is applied: 41,3 does not stop at
  // the edge, and 5,11 does not move the column alone.
  for (auto [x, y] :
       {std::pair{41, 3}, std::pair{5, 11}, std::pair{0, 3}, std::pair{5, 0}, std::pair{81, 1}}) {
    f.console.CursorTo(x, y);
    EXPECT_EQ(f.console.CursorX(), 5) << x << "," << y;
    EXPECT_EQ(f.console.CursorY(), 3) << x << "," << y;
  }
  f.console.CursorTo(40, 10);
  EXPECT_EQ(ReadCursorOf(f.console).column, 50);
  EXPECT_EQ(ReadCursorOf(f.console).row, 15);
}

TEST(PlaceCursor, IsAbsoluteAndStaysOnTheScreen) {
  ConsoleFixture f;
  f.console.PlaceCursor(80, 25);
  EXPECT_EQ(f.console.CursorX(), 80);
  EXPECT_EQ(f.console.CursorY(), 25);
  // Both calls are ignored whole. The second has a valid column 1, yet the cursor stays in column
  // 80.
  f.console.PlaceCursor(81, 25);
  f.console.PlaceCursor(1, 26);
  EXPECT_EQ(f.console.CurrentFrame().cursor_column, 80);
  EXPECT_EQ(f.console.CurrentFrame().cursor_row, 25);
}

TEST(ReadCell, GivesWhatPutStringWrote) {
  ConsoleFixture f;
  f.console.PutString(79, 7, 0x4F, "Q\xDB");
  uint8_t attr = 0;
  char32_t ch = 0;
  f.console.ReadCell(80, 7, attr, ch);
  EXPECT_EQ(attr, 0x4F);
  EXPECT_EQ(ch, U'\u2588') << "code 0xDB is the full block";
  EXPECT_EQ(f.console.CharAt(79, 7), 'Q');
  EXPECT_EQ(f.console.CharAt(1, 8), ' ');
}

TEST(PaintRect, FillsCharactersAndAttributes) {
  ConsoleFixture f;
  f.FillPattern();
  f.console.PaintRect(1, 1, 80, 25, 7, 0, ' ');
  for (const Cell& c : f.console.state().cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  f.console.PaintRect(3, 2, 5, 3, 1, 6, '\xB0');
  EXPECT_EQ(f.Row(2).substr(0, 6), "  \xB0\xB0\xB0 ");
  EXPECT_EQ(f.Row(3).substr(0, 6), "  \xB0\xB0\xB0 ");
  // Foreground 1 on background 6 gives 0x61.
  EXPECT_EQ(f.Attr(5, 3), 0x61);
  EXPECT_EQ(f.Attr(6, 3), 0x07);
}

TEST(SaveRect, RestoresTheSameCells) {
  ConsoleFixture f;
  f.FillPattern();
  const auto before = AllCells(f.console);
  std::vector<Cell> saved;
  f.console.SaveRect(5, 3, 20, 9, saved);
  // Columns 5 to 20 and rows 3 to 9 include both ends, giving 16 by 7 cells. Index 16 is therefore
  // the first cell of the second row.
  EXPECT_EQ(saved.size(), 16u * 7u);
  EXPECT_EQ(saved[16], f.console.CellAt(5, 4)) << "row after row";
  f.console.ClearRect(1, 1, 80, 25, 0, 0);
  f.console.RestoreRect(5, 3, 20, 9, saved);
  for (int y = 3; y <= 9; ++y) {
    for (int x = 5; x <= 20; ++x) {
      ASSERT_EQ(f.console.CellAt(x, y), before[static_cast<std::size_t>((y - 1) * 80 + x - 1)])
          << x << "," << y;
    }
  }
  // Column 4 lies just left of the rectangle, so it must still show the clearing, black on black.
  EXPECT_EQ(f.console.CellAt(4, 3), (Cell{' ', 0x00}));
}

TEST(Popup, CloseRestoresEveryCellAndTheCursor) {
  ConsoleFixture f;
  f.FillPattern();
  f.console.PlaceCursor(40, 13);
  f.console.HideCursor();
  const auto before = AllCells(f.console);
  const CursorState cursor = ReadCursorOf(f.console);

  f.console.OpenPopup(8, 6, 72, 20, 15, 1, 1);
  EXPECT_EQ(f.console.PopupDepth(), 1);
  EXPECT_EQ(ReadCursorOf(f.console), cursor) << "opening neither moves nor shows the cursor";
  EXPECT_EQ(f.Row(6).substr(7, 3), " \xDA\xC4");
  // The drawing, the visible cursor and the new position are all changes that ClosePopup has to
  // undo.
  f.console.PutString(10, 10, 0x4E, "drawn inside meanwhile");
  f.console.NormalCursor();
  f.console.PlaceCursor(1, 1);

  f.console.ClosePopup();
  EXPECT_EQ(f.console.PopupDepth(), 0);
  EXPECT_EQ(AllCells(f.console), before) << f.Screen();
  EXPECT_EQ(ReadCursorOf(f.console), cursor);
}

// The second popup overlaps the first in columns 30 to 40 and rows 10 to 15. Closing it must bring
// back the first popup with its text, and the cursor as it stood when the second opened, not the
// one from the start.
TEST(Popup, NestedPopupsRestoreEachLevel) {
  ConsoleFixture f;
  f.FillPattern();
  const auto level0 = AllCells(f.console);
  f.console.PlaceCursor(2, 2);
  f.console.OpenPopup(5, 5, 40, 15, 7, 0, 2);
  f.console.PutString(8, 8, 0x70, "first level");
  f.console.PlaceCursor(20, 10);
  f.console.SetCursorShape(0, 7);
  const auto level1 = AllCells(f.console);

  f.console.OpenPopup(30, 10, 60, 20, 0, 7, 1);
  f.console.PutString(35, 12, 0x1F, "second level");
  EXPECT_EQ(f.console.PopupDepth(), 2);

  f.console.ClosePopup();
  EXPECT_EQ(AllCells(f.console), level1) << f.Screen();
  EXPECT_EQ(ReadCursorOf(f.console), (CursorState{20, 10, 0, 7}));
  f.console.ClosePopup();
  EXPECT_EQ(AllCells(f.console), level0) << f.Screen();
  EXPECT_EQ(ReadCursorOf(f.console), (CursorState{2, 2, 6, 7}));
}

// An extra ClosePopup is harmless: the depth stays at 0 and does not go negative.
TEST(Popup, CloseWithNoneOpenChangesNothing) {
  ConsoleFixture f;
  f.FillPattern();
  f.console.PlaceCursor(9, 9);
  const auto before = AllCells(f.console);
  const CursorState cursor = ReadCursorOf(f.console);
  f.console.ClosePopup();
  EXPECT_EQ(AllCells(f.console), before);
  EXPECT_EQ(ReadCursorOf(f.console), cursor);
  EXPECT_EQ(f.console.PopupDepth(), 0);
}

}  // namespace
}  // namespace quire::console::testing

// Showing a stretch of a line: its columns before any sideways scroll, the
// offset that brings it into view, and the cells that show it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using viewer::ColumnSpan;

// Columns count from 1 as if the line were not scrolled; a cell in column c stands on screen
// column c minus the offset.
struct OffsetCase {
  const char* name;
  ColumnSpan span;
  uint8_t offset;    // before
  uint8_t expected;  // after
};

class ColumnOffsetToShowTest : public ::testing::TestWithParam<OffsetCase> {};

// To the right, the last column less 72 is the new offset: 83 - 72 = 11, which leaves columns 73
// to 80 free. To the left, it is the first column less 10: 150 - 10 = 140, and 5 - 10 is held at
// 0.
TEST_P(ColumnOffsetToShowTest, MovesJustFarEnoughWithEightColumnsBeside) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(viewer::ColumnOffsetToShow(c.span, c.offset), c.expected) << c.name;
}

// The largest offset is 193: a span ending in column 265 needs just that, while one ending in 276
// would need 204 and is held back. A span of 100 to 190 can't fit in 80 columns, so its start is
// placed as on the left, 100 - 10 = 90, from whichever side the view comes.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnOffsetToShowTest,
                         ::testing::Values(
                             // Right of the view: the last cell on column 72.
                             OffsetCase{"just past column 80", {78, 83}, 0, 11},
                             OffsetCase{"at column 150", {150, 155}, 0, 83},
                             OffsetCase{"right of a scrolled view", {150, 155}, 40, 83},
                             // Left of the view: the first cell on column 10, or no scroll at all.
                             OffsetCase{"left of a scrolled view", {150, 155}, 160, 140},
                             OffsetCase{"near the start of the line", {5, 10}, 40, 0},
                             OffsetCase{"first cell would stand on column 10", {11, 16}, 40, 1},
                             // Already in view with its context: the view stays.
                             OffsetCase{"in view", {100, 105}, 50, 50},
                             // Within the sideways limits.
                             OffsetCase{"further right than the view goes", {271, 276}, 0, 193},
                             OffsetCase{"the last offset", {260, 265}, 0, 193},
                             // Too wide for the pane with its context: its start.
                             OffsetCase{"wider than the pane, right of it", {100, 190}, 0, 90},
                             OffsetCase{"wider than the pane, left of it", {100, 190}, 150, 90},
                             OffsetCase{"wider than the pane from the start", {3, 120}, 60, 0}));

// Characters count from 0 and columns from 1, after the margin: with a margin of 2, character 1
// stands in column 2 + 1 + 1 = 4.
struct ColumnsCase {
  const char* name;
  std::string line;  // stored bytes
  uint8_t margin;
  int first, count;  // plain text characters from 0
  std::optional<ColumnSpan> columns;
};

class PlainRangeColumnsTest : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(PlainRangeColumnsTest, CountsTheColumnsOfTheLayout) {
  const ColumnsCase& c = GetParam();
  TestManuscript m;
  m.LeftMargin(c.margin).Line(c.line);
  ReaderFixture f(m);
  f.Start();
  // Set straight in the view with no redraw, since only the layout is asked for and no cell is
  // read.
  f.view().ColumnOffset = 30;  // the columns do not depend on the scroll
  EXPECT_EQ(f.reader.viewer().PlainRangeColumns(1, c.first, c.count), c.columns) << c.name;
}

// A section mark counts as a character but fills no column: in "~~ab" character 2 is the "a", in
// column 1. A range of marks alone therefore has no columns, and neither has one past the end. A
// tab counts as eight of both, so in "\tab" the "a" is character 8, in column 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainRangeColumnsTest,
    ::testing::Values(
        ColumnsCase{"after the margin", "abc", 2, 1, 2, ColumnSpan{4, 5}},
        ColumnsCase{"far beyond column 80", std::string(200, 'x'), 0, 150, 6, ColumnSpan{151, 156}},
        ColumnsCase{"a section mark takes no column", "~~ab", 0, 2, 2, ColumnSpan{1, 2}},
        ColumnsCase{"a tab is eight columns", "\tab", 0, 8, 1, ColumnSpan{9, 9}},
        ColumnsCase{"a token as many as it has characters",
                    "\x88"
                    "ab",
                    0, 5, 2, ColumnSpan{6, 7}},
        ColumnsCase{"a tab near the edge keeps its eight", std::string(75, 'x') + "\tb", 0, 83, 1,
                    ColumnSpan{84, 84}},
        ColumnsCase{"only a section mark", "a~b", 0, 1, 1, std::nullopt},
        ColumnsCase{"past the end of the line", "abc", 0, 5, 2, std::nullopt}));

// `shown` asks for the whole range, so it can be false while `highlighted` still lists the part
// that is visible.
struct ShownCase {
  const char* name;
  std::string line;
  uint8_t offset;
  int first, count;
  bool shown;
  std::vector<int> highlighted;  // the columns HighlightPlainRange recolours
};

// Both ends are included: Span(7, 12) gives six columns.
std::vector<int> Span(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

class PlainRangeShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(PlainRangeShownTest, AgreesWithTheCellsThatShowIt) {
  const ShownCase& c = GetParam();
  TestManuscript m;
  m.Line(c.line);
  ReaderFixture f(m);
  f.Start();
  viewer::Viewer& viewer = f.reader.viewer();
  f.view().ColumnOffset = c.offset;
  // The offset was changed directly, so the text is painted again before its cells are recoloured
  // and read.
  viewer.RedrawText();
  EXPECT_EQ(viewer.PlainRangeShown(1, c.first, c.count), c.shown) << c.name;
  viewer.HighlightPlainRange(1, 2, c.first, c.count, 0x4E);
  std::vector<int> columns;
  for (int x = 1; x <= 80; ++x) {
    if (f.Attr(x, 2) == 0x4E) columns.push_back(x);
  }
  EXPECT_EQ(columns, c.highlighted) << c.name;
}

// In the first case character 11 is in column 12 and, less the offset 5, on screen column 7. With
// "needle" at offset 3, the letters of columns 5 and 6 land on 2 and 3; the one that would land on
// column 1 is not recoloured, as in the other cases cut by the left edge. At the right edge plain
// text is cut letter by letter, a token that does not fit recolours nothing, and a tab may shrink
// to one cell although its layout still counts eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainRangeShownTest,
    ::testing::Values(
        ShownCase{"in view", "0123456789 needle", 5, 11, 6, true, Span(7, 12)},
        ShownCase{"partly scrolled out of view", "needle and more", 3, 0, 6, false, Span(2, 3)},
        ShownCase{"in a token cut by the left edge", "\x88s here", 2, 0, 5, false, Span(2, 3)},
        ShownCase{"over a tab cut by the left edge", "a\tb", 3, 0, 10, false, Span(2, 7)},
        ShownCase{"partly beyond column 80", std::string(77, '.') + "needle", 0, 77, 6, false,
                  Span(78, 80)},
        ShownCase{"a token that does not fit", std::string(76, '.') + "\x88", 0, 76, 4, false, {}},
        ShownCase{"a tab cut to one cell", std::string(72, '.') + "\tb", 0, 72, 8, false,
                  Span(73, 73)},
        ShownCase{"a section mark in it", "ab~cd", 0, 1, 3, true, Span(2, 3)},
        ShownCase{
            "wholly left of the view", "needle" + std::string(80, '.'), 20, 0, 6, false, {}}));

}  // namespace
}  // namespace quire::testing

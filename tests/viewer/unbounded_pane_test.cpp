// The text pane over an unbounded manuscript, on the headless terminal:
// where each character's cells stand, and in what look.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "reader_fixture.h"
#include "unbounded_reader_fixture.h"
#include "viewer/style_colours.h"
#include "viewer/unbounded_line.h"

namespace quire::testing {
namespace {

using viewer::StyleBit;
using viewer::TextStyle;

// One stored line and one cell to check after drawing. The column counts from 1 on the screen,
// after margin and scrolling have been applied.
struct PaneCase {
  const char* name;
  std::string line;  // stored bytes
  uint8_t margin;
  uint8_t offset;
  int column;               // where to look on the row
  std::u32string shows;     // the characters of that cell
  viewer::StyleSet styles;  // the styles whose look it has
};

// Tabs here run to the next stop, unlike the fixed eight blanks of the classic pane: after "ab"
// the tab fills columns 3 to 8 and "c" stands in 9. Column 1 also stays in use when scrolled: with
// margin 3 and offset 4, "b" moves from column 5 to column 1. A wide character with only one of
// its two columns in view, at either edge, leaves a blank there.
const PaneCase kCases[] = {
    {"a tab goes to the next stop of eight", "ab\tc", 0, 0, 9, U"c", 0},
    {"a tab at a stop takes eight columns", "abcdefgh\tc", 0, 0, 17, U"c", 0},
    {"the section mark shows nothing",
     "a\x1e"
     "b",
     0, 0, 2, U"b", 0},
    {"the tilde is a character", "a~b", 0, 0, 2, U"~", 0},
    {"the margin comes first", "a", 3, 0, 4, U"a", 0},
    {"scrolling moves the margin out first", "ab", 3, 4, 1, U"b", 0},
    {"a wide character takes two columns", "\xE6\x97\xA5\xE6\x9C\xAC!", 0, 0, 5, U"!", 0},
    {"a wide character cut by the left edge is a blank", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 1, 1, U" ",
     0},
    {"the one after it shows whole", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 1, 2, U"\u672C", 0},
    {"a wide character straddling column 80 is a blank", std::string(79, 'x') + "\xE6\x97\xA5", 0,
     0, 80, U" ", 0},
    {"a combining mark joins its letter", "e\xCC\x81x", 0, 0, 1, U"e\u0301", 0},
    {"bold",
     "\x01"
     "b\x02"
     "n",
     0, 0, 1, U"b", StyleBit(TextStyle::kBold)},
    {"bold off",
     "\x01"
     "b\x02"
     "n",
     0, 0, 2, U"n", 0},
    {"code and link together",
     "\x07\x10"
     "c",
     0, 0, 1, U"c",
     static_cast<viewer::StyleSet>(StyleBit(TextStyle::kCode) | StyleBit(TextStyle::kLink))},
    {"a style left on reaches past a tab",
     "\x0E"
     "a\tz",
     0, 0, 9, U"z", StyleBit(TextStyle::kStrikethrough)},
};

TEST(UnboundedPane, DrawsEachCellInItsPlaceAndLook) {
  for (const PaneCase& c : kCases) {
    SCOPED_TRACE(c.name);
    manuscript::UnboundedDescription d;
    d.LeftMargin = c.margin;
    d.lines = {c.line, "second"};
    std::vector<uint8_t> image;
    // The writer's result tests false when the image was written.
    ASSERT_FALSE(manuscript::WriteUnboundedImage(d, image));
    std::string error;
    const std::optional<manuscript::UnboundedManuscript> m =
        manuscript::UnboundedManuscript::Open(image, error);
    ASSERT_TRUE(m) << error;
    TestManuscript classic;
    classic.Line("classic");
    ReaderFixture f(classic);
    f.reader.ShowUnbounded(*m);
    f.Start();
    // The classic manuscript has one line, so a count of 2 shows that the view has taken over the
    // unbounded one.
    EXPECT_EQ(f.view().LineCount, 2);
    f.view().ColumnOffset = c.offset;
    f.reader.viewer().RenderLine(1, 5);
    EXPECT_EQ(f.console.CellTextAt(c.column, 5), c.shows) << f.Row(5);
    // The expected look comes from the same palette and style set through CombinedLook, so this
    // checks that the pane applies that look, not which colours it holds. An empty set stands for
    // normal text.
    const viewer::StyleLook look = viewer::CombinedLook(f.palette(), c.styles);
    EXPECT_EQ(f.console.CellAt(c.column, 5).attr, look.attr);
    EXPECT_EQ(f.console.CellAt(c.column, 5).rendition, look.renditions);
  }
}

// A stretch of plain text, given as a start byte counted from 0 and a length in bytes, and the
// cells it covers. The cells also count from 0, and both ends are included: "needle" at byte 2
// covers 2 to 7.
struct ColumnsCase {
  const char* name;
  std::string line;          // stored bytes
  std::size_t first, count;  // plain bytes
  std::optional<viewer::LineColumns> cells;
};

// In the plain text a tab is eight blanks, however few cells it fills. In "abcde\tx" the blanks
// are bytes 5 to 12 but the cells only 5 to 7, and "x" is byte 13 in cell 8. A stretch that ends
// in the tab is counted from its front, so bytes 4 to 6 give cells 4 to 6; one that begins in it
// is counted from its back, so bytes 11 to 13 give cells 6 to 8.
const ColumnsCase kColumnsCases[] = {
    {"ASCII", "a needle", 2, 6, viewer::LineColumns{2, 7}},
    {"a wide character takes both its cells", "\u65E5\u672C x", 3, 3, viewer::LineColumns{2, 3}},
    {"after wide characters", "\u65E5\u672C x", 7, 1, viewer::LineColumns{5, 5}},
    {"a combining mark goes with its letter", "ae\u0301b", 1, 1, viewer::LineColumns{1, 1}},
    {"so does the letter with the mark", "ae\u0301b", 2, 2, viewer::LineColumns{1, 1}},
    {"an emoji", "\U0001F600!", 0, 4, viewer::LineColumns{0, 1}},
    {"style codes take no byte of the plain text",
     "\x01"
     "ab\x02"
     "cd",
     1, 2, viewer::LineColumns{1, 2}},
    {"a whole tab", "ab\tc", 2, 8, viewer::LineColumns{2, 7}},
    {"a tab the range ends in: its first cells", "abcde\tx", 4, 3, viewer::LineColumns{4, 6}},
    {"a tab the range begins in: its last cells", "abcde\tx", 11, 3, viewer::LineColumns{6, 8}},
    {"more blanks than the tab has cells", "abcde\tx", 7, 7, viewer::LineColumns{5, 8}},
    {"blanks inside a tab", "\tx", 2, 3, viewer::LineColumns{2, 4}},
    {"past the line", "abc", 3, 2, std::nullopt},
    {"nothing", "abc", 1, 0, std::nullopt},
};

TEST(UnboundedPane, GivesTheCellsOfAStretchOfPlainText) {
  for (const ColumnsCase& c : kColumnsCases) {
    EXPECT_EQ(viewer::UnboundedPlainColumns(c.line, c.first, c.count), c.cells) << c.name;
  }
}

// The walk that the highlight and the sideways limit count columns by
// agrees with the cells the pane draws: the line's width, and where each
// wide cluster stands.
TEST(UnboundedPane, TheWalkAgreesWithTheCellsDrawn) {
  // The lines mix what could set the two counts apart: tabs after wide characters, a style code
  // between a letter and its combining mark, clusters of several code points, and a tab at the
  // very end.
  const std::string lines[] = {
      "plain",
      "\u65E5\u672C\t\u8A9E x",
      "\x01\u65E5\x02\u0301 e\u0301\u0302 \U0001F600 \U0001F1E9\U0001F1EA \u2764\uFE0F.",
      "a\tb\x1e\t\x07\u30C6\x08\t",
  };
  TestManuscript classic;
  classic.Line("classic");
  // The fixture is never started; it only lends its console and palette to the cell builder.
  ReaderFixture f(classic);
  for (const std::string& line : lines) {
    int columns = 0;
    const std::vector<console::Cell> cells =
        viewer::UnboundedLineCells(f.console, f.palette(), line, 0, 1000, columns);
    EXPECT_EQ(viewer::UnboundedLineColumns(line), columns) << line;
    std::vector<int64_t> wide_from_cells, wide_from_walk;
    // The right half of a wide cluster is marked kWideRight, so the cell before it is the column
    // where the cluster begins. Comparing i + 1 with the size keeps an empty row from wrapping
    // below zero.
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      if (cells[i + 1].ch == console::kWideRight)
        wide_from_cells.push_back(static_cast<int64_t>(i));
    }
    viewer::UnboundedLineWalker walker(line);
    viewer::UnboundedPiece piece;
    while (walker.Next(piece)) {
      // The tabs in these lines fill 4, 7, 7 and 6 columns, so none can be taken for a wide
      // cluster. A new line with a two-column tab could upset this test.
      if (piece.columns == 2) wide_from_walk.push_back(piece.column);
    }
    EXPECT_EQ(wide_from_walk, wide_from_cells) << line;
  }
}

struct SidewaysCase {
  const char* name;
  uint8_t margin;
  int widest;  // columns of the widest line on the screen
  std::vector<console::Key> keys;
  int64_t offset;  // ColumnOffset after the keys
};

std::vector<console::Key> Repeated(console::Key key, int count) {
  return std::vector<console::Key>(static_cast<std::size_t>(count), key);
}

const console::Key kRight = console::Extended(console::kRight);
const console::Key kTab = console::Plain(9);

// The limit is margin + widest - 80, so 400 columns give 320, and 325 with a margin of 5. Tab
// moves eight columns whenever the offset is still below the limit: with 401 the limit is 321,
// forty Tabs reach 320, and the next one goes on to 328. The key counts exceed what is needed, so
// that the stop itself is tested.
const SidewaysCase kSidewaysCases[] = {
    {"Right stops where the widest line ends on column 80", 0, 400, Repeated(kRight, 330), 320},
    {"the margin counts", 5, 400, Repeated(kRight, 330), 325},
    {"Tab reaches seven further, as over the classic store", 0, 400, Repeated(kTab, 41), 320},
    {"Tab from one short of the limit reaches seven past it", 0, 401, Repeated(kTab, 41), 328},
    {"past the classic store's 193", 0, 300, Repeated(kRight, 250), 220},
    {"lines that fit do not move", 0, 80, Repeated(kRight, 3), 0},
};

TEST(UnboundedPane, MovesSidewaysToTheEndOfTheWidestLineOnTheScreen) {
  for (const SidewaysCase& c : kSidewaysCases) {
    manuscript::UnboundedDescription d;
    d.LeftMargin = c.margin;
    d.lines = {"short", std::string(static_cast<std::size_t>(c.widest) - 1, '.') + "!", "short"};
    while (d.lines.size() < 30) d.lines.push_back("short");
    while (d.lines.size() < 60) d.lines.push_back(std::string(500, '-'));  // below the screen
    StartedUnboundedReader u(d);
    for (const console::Key& k : c.keys) u.f.Press(k);
    EXPECT_EQ(u.f.view().ColumnOffset, c.offset) << c.name;
  }
}

// With the widest line's end on column 80, its last character shows there.
TEST(UnboundedPane, TheEndOfALongLineShowsOnColumnEighty) {
  manuscript::UnboundedDescription d;
  // The second line is 352 columns wide, its last character taking 351 and 352. Scrolled by 320,
  // these become columns 31 and 32 of row 3, while the "!" in column 400 comes to column 80 of row
  // 2.
  d.lines = {std::string(399, '.') + "!", std::string(350, 'x') + "\u672C"};
  StartedUnboundedReader u(d);
  for (int k = 0; k < 400; ++k) u.f.Press(kRight);
  EXPECT_EQ(u.f.view().ColumnOffset, 320);
  EXPECT_EQ(u.f.console.CellTextAt(80, 2), U"!");
  EXPECT_EQ(u.f.console.CellTextAt(31, 3), U"\u672C");
  EXPECT_EQ(u.f.console.CellAt(32, 3).ch, console::kWideRight);
}

}  // namespace
}  // namespace quire::testing

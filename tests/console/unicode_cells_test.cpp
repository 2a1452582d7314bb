// Unicode text in cells: clusters, wide characters and their halves, the
// sideways cut, renditions.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "console_fixture.h"

namespace quire::console::testing {
namespace {

// The cells as text: each cell's characters in UTF-8, the right half of a
// wide character as '_', so that a test sees where each glyph lies.
std::string Shown(const Console& console, const std::vector<Cell>& cells) {
  std::string text;
  for (const Cell& cell : cells) {
    if (cell.ch == kWideRight) {
      text += '_';
      continue;
    }
    for (const char32_t ch : CellText(cell, &console.state().clusters)) base::AppendUtf8(text, ch);
  }
  return text;
}

std::string ShownRow(const Console& console, int y, int x1, int x2) {
  std::vector<Cell> cells;
  for (int x = x1; x <= x2; ++x) cells.push_back(console.CellAt(x, y));
  return Shown(console, cells);
}

struct LayoutCase {
  std::string_view text;
  std::string_view shown;  // the first 8 cells
  int columns;             // what PutUtf8 reports
};

const LayoutCase kLayoutCases[] = {
    {"Abc", "Abc     ", 3},
    {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "Αθήνα   ", 5},
    {"\xD0\x9C\xD0\xB8\xD1\x80", "Мир     ", 3},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "日_本_語_  ", 6},
    {"\xED\x95\x9C\xEA\xB8\x80", "한_글_    ", 4},
    {"\xF0\x9F\x98\x80!", "😀_!     ", 3},
    // Laid out as terminals that place characters one by one show them: an
    // emoji presentation selector adds no column, joined emoji and a skin
    // tone take their own, and so does a spacing mark.
    {"\xE2\x9D\xA4\xE2\x9D\xA4\xEF\xB8\x8F", "❤❤️      ", 2},
    {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
     "👨‍_👩‍_👧_  ", 6},
    {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", "👍_🏽_!   ", 5},
    {"\xE0\xA4\x95\xE0\xA4\xBE\xE0\xA4\xAE", "काम     ", 3},
    {"\xF0\x9F\x87\xAC\xF0\x9F\x87\xB7", "🇬🇷_      ", 2},
    // e with an acute accent and a dot below: one cell.
    {"e\xCC\x81\xCC\xA3x", "e\xCC\x81\xCC\xA3x      ", 2},
    // A mark with nothing before it, on a blank.
    {"\xCC\x81"
     "a",
     " ́a      ", 2},
    // Controls never reach a cell; a bad byte reads as U+FFFD.
    {"a\x1B[1mb\x07", "a�[1mb� ", 7},
    {"a\xFF"
     "b",
     "a�b     ", 3},
};

TEST(UnicodeCells, PutUtf8LaysClustersOutByTheirWidths) {
  for (const LayoutCase& c : kLayoutCases) {
    ConsoleFixture f;
    EXPECT_EQ(f.console.PutUtf8(5, 3, 0x1E, c.text), c.columns) << c.text;
    EXPECT_EQ(ShownRow(f.console, 3, 5, 12), c.shown) << c.text;
    EXPECT_EQ(f.Attr(5, 3), 0x1E) << c.text;
  }
}

TEST(UnicodeCells, PutTextTakesTheSameLayout) {
  ConsoleFixture f;
  EXPECT_EQ(f.console.PutText(1, 1, 0x07, U"x\u65E5e\u0301"), 4);
  EXPECT_EQ(ShownRow(f.console, 1, 1, 5), "x日_e\xCC\x81 ");
}

TEST(UnicodeCells, AClusterIsKeptOnceUnderOneNumber) {
  ConsoleFixture f;
  f.console.PutUtf8(1, 1, 0x07,
                    "e\xCC\x81"
                    "e\xCC\x81");
  const Cell first = f.console.CellAt(1, 1);
  EXPECT_NE(first.cluster, 0);
  EXPECT_EQ(first.ch, U'e');
  EXPECT_EQ(f.console.CellAt(2, 1), first);
  EXPECT_EQ(f.console.CellTextAt(2, 1), U"e\u0301");
  EXPECT_EQ(f.console.state().clusters.size(), 1u);
}

TEST(UnicodeCells, AWideCharacterAtColumn80GoesOnAtTheNextRow) {
  ConsoleFixture f;
  EXPECT_EQ(f.console.PutUtf8(79, 2, 0x1E,
                              "a\xE6\x97\xA5"
                              "b"),
            5);
  EXPECT_EQ(ShownRow(f.console, 2, 79, 80), "a ");
  EXPECT_EQ(f.Attr(80, 2), 0x1E);
  EXPECT_EQ(ShownRow(f.console, 3, 1, 4), "日_b ");
}

TEST(UnicodeCells, AWideCharacterAtTheLastCellOfTheScreenLeavesABlank) {
  ConsoleFixture f;
  const int last = f.console.ScreenRows();
  EXPECT_EQ(f.console.PutUtf8(80, last, 0x07, "\xE6\x97\xA5"), 1);
  EXPECT_EQ(ShownRow(f.console, last, 79, 80), "  ");
}

// Whatever writes over one half of a wide character leaves the other
// half blank, in its attribute.
TEST(UnicodeCells, WritingOverEitherHalfBlanksTheOther) {
  const struct {
    const char* what;
    int x;
    std::string_view shown;  // columns 9..14 after the write
  } cases[] = {
      {"the first half of 日", 10, " x 本_ "},
      {"the second half of 日", 11, "  x本_ "},
      {"the first half of 本", 12, " 日_x  "},
      {"across both", 11, "  xx  "},
  };
  for (const auto& c : cases) {
    ConsoleFixture f;
    f.console.PutUtf8(10, 4, 0x1E, "\xE6\x97\xA5\xE6\x9C\xAC");  // 日本 in 10..13
    f.console.PutString(c.x, 4, 0x70, std::string_view(c.what) == "across both" ? "xx" : "x");
    EXPECT_EQ(ShownRow(f.console, 4, 9, 14), c.shown) << c.what;
  }
}

TEST(UnicodeCells, WritingAWideCharacterOverHalfOfAnotherBlanksTheRest) {
  ConsoleFixture f;
  f.console.PutUtf8(10, 4, 0x07, "\xE6\x97\xA5\xE6\x9C\xAC");  // 日本 in 10..13
  f.console.PutUtf8(11, 4, 0x07, "\xE8\xAA\x9E");              // 語 in 11..12
  EXPECT_EQ(ShownRow(f.console, 4, 10, 14), " 語_  ");
}

TEST(UnicodeCells, APopupOverHalfOfAWideCharacterGivesItBackWhenClosed) {
  ConsoleFixture f;
  f.console.PutUtf8(10, 5, 0x07, "\xE6\x97\xA5\xE6\x9C\xAC");  // 日本 in 10..13
  f.console.PutUtf8(20, 6, 0x07, "\xE8\xAA\x9E");              // 語 in 20..21
  f.console.OpenPopup(11, 4, 20, 8, 15, 1, 1);
  EXPECT_EQ(ShownRow(f.console, 5, 10, 10), " ");
  EXPECT_EQ(ShownRow(f.console, 6, 21, 21), " ");
  f.console.ClosePopup();
  EXPECT_EQ(ShownRow(f.console, 5, 10, 14), "日_本_ ");
  EXPECT_EQ(ShownRow(f.console, 6, 20, 22), "語_ ");
}

TEST(UnicodeCells, AWindowScrolledSidewaysOfAWideCharacterLeavesNoHalf) {
  ConsoleFixture f;
  f.console.PutUtf8(9, 6, 0x07, "\xE6\x97\xA5");  // 日 in 9..10
  f.console.PutUtf8(9, 7, 0x07, "ab");
  f.console.SetWindow(10, 6, 30, 7);
  f.console.ScrollWindow(1);  // row 6 of the window moves down: its half of 日 with it
  EXPECT_EQ(ShownRow(f.console, 6, 9, 10), "  ");
  EXPECT_EQ(ShownRow(f.console, 7, 9, 10), "a ");
}

struct CutCase {
  std::string_view text;
  int first, width;
  std::string_view shown;
};

// "a日本b": a in column 0, 日 in 1..2, 本 in 3..4, b in 5.
const CutCase kCutCases[] = {
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     0, -1, "a日_本_b"},
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     1, 3, "日_ "},  // 本 cut by the right edge
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     2, 3, " 本_"},  // 日 cut by the left edge
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     2, 1, " "},
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     4, -1, " b"},
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     6, 10, ""},
    {"a\xE6\x97\xA5\xE6\x9C\xAC"
     "b",
     0, 0, ""},
    // A combining mark stays with its letter across the edge.
    {"ae\xCC\x81z", 1, 2, "e\xCC\x81z"},
};

TEST(UnicodeCells, LayOutUtf8CutsALineToAWindowOfColumns) {
  for (const CutCase& c : kCutCases) {
    ConsoleFixture f;
    const std::vector<Cell> cells = f.console.LayOutUtf8(c.text, 0x1E, 0, c.first, c.width);
    EXPECT_EQ(Shown(f.console, cells), c.shown)
        << c.text << " from " << c.first << " for " << c.width;
    for (const Cell& cell : cells) EXPECT_EQ(cell.attr, 0x1E);
  }
}

TEST(UnicodeCells, RenditionsAreKeptBesideTheAttribute) {
  ConsoleFixture f;
  const uint8_t bold_italic = rendition::kBold | rendition::kItalic;
  f.console.PutUtf8(1, 1, 0x1E, "\xE6\x97\xA5x", bold_italic);
  EXPECT_EQ(f.console.CellAt(1, 1).rendition, bold_italic);
  EXPECT_EQ(f.console.CellAt(2, 1).rendition, bold_italic);  // the right half too
  EXPECT_EQ(f.console.CellAt(3, 1).rendition, bold_italic);
  EXPECT_EQ(f.Attr(3, 1), 0x1E);
  f.console.PutString(3, 1, 0x1E, "y");
  EXPECT_EQ(f.console.CellAt(3, 1).rendition, 0) << "code page text has none";
}

}  // namespace
}  // namespace quire::console::testing

namespace quire::console::testing {
namespace {

TEST(UnicodeCells, TheHeadlessTerminalRecordsClustersAndRenditions) {
  ConsoleFixture f(25);
  f.console.PutUtf8(1, 2, 0x07,
                    "\xE6\x97\xA5"
                    "e\xCC\x81"
                    "\xF0\x9F\x98\x80",
                    rendition::kUnderline);
  f.console.Present();
  ASSERT_EQ(f.terminal.present_count(), 1);
  const std::string row = f.terminal.PresentedUnicode(0, 1);
  EXPECT_EQ(row,
            "\xE6\x97\xA5"
            "e\xCC\x81"
            "\xF0\x9F\x98\x80" +
                std::string(75, ' '));
  const std::vector<Cell>& cells = f.terminal.presented_cells()[0];
  EXPECT_EQ(cells[kColumns].rendition, rendition::kUnderline);
  EXPECT_EQ(cells[kColumns + 4].rendition, rendition::kUnderline);  // the emoji's right half
  EXPECT_EQ(cells[kColumns + 5].rendition, 0);
  EXPECT_EQ(f.terminal.presented_rows()[0][1].substr(0, 6), "??e?? ");
}

}  // namespace
}  // namespace quire::console::testing

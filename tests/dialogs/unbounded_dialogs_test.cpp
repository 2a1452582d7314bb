// The Info box and the section menu's frame over an unbounded manuscript:
// its own notes, headings and menu style, laid out by columns.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/info_screen.h"
#include "unbounded_reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;

// The characters the cell at (x, y) showed in present `p` (0 the first).
std::u32string ShownAt(const ReaderFixture& f, int p, int x, int y) {
  // Cells are stored row by row, so with 80 columns (10, 9) is index 8 * 80 + 9 = 649. at() throws
  // for a present or cell that does not exist, which fails the test.
  const console::Cell& cell =
      f.terminal.presented_cells()
          .at(static_cast<std::size_t>(p))
          .at(static_cast<std::size_t>((y - 1) * console::kColumns + (x - 1)));
  // A cell can show several code points, such as a letter with a combining mark, and these are
  // looked up in the console's cluster table. That table is the current one, although the cells
  // come from present p.
  return console::CellText(cell, &f.console.state().clusters);
}

// --- The Info box ---------------------------------------------------------------

struct InfoLineCase {
  const char* name;
  std::string note;  // UTF-8
  // The box is 61 columns wide, so a note of w columns starts at 10 + (61 - w) / 2, rounded down:
  // 6 columns give 10 + 27 = 37.
  int column;        // where its first cell stands, centred in columns 10..70
  std::u32string first;
};

TEST(UnboundedInfo, CentresEachNoteByItsColumns) {
  // Bytes, characters and columns differ in these notes: the Japanese one has 9 bytes, 3
  // characters and 6 columns. Centring by bytes or characters would put it elsewhere.
  const InfoLineCase cases[] = {
      {"Greek", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 10 + (61 - 5) / 2, U"\u0391"},
      {"Japanese takes two columns a character", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
       10 + (61 - 6) / 2, U"\u65E5"},
      {"an emoji", "\xF0\x9F\x98\x80 ok", 10 + (61 - 5) / 2, U"\U0001F600"},
      {"a combining mark takes none", "e\xCC\x81t\xC3\xA9", 10 + (61 - 3) / 2, U"e\u0301"},
      {"a note as wide as the box", std::string(61, 'w'), 10, U"w"},
  };
  for (const InfoLineCase& c : cases) {
    manuscript::UnboundedDescription d;
    d.lines = {"text"};
    // The first note stands on row 8 and the tested one on row 9. The fixed note shows that each
    // row is centred by its own width.
    d.InfoLines = {"first", c.note};
    UnboundedReaderFixture u(d);
    u.f.Start();
    // The key that closes the box is queued first, because PressPlain returns only after the box
    // has taken it.
    u.f.terminal.Push(Plain(' '));
    EXPECT_TRUE(u.f.PressPlain('I'));
    // The newest present is the open box; closing it puts the cells back without another present.
    const int shown = u.f.terminal.present_count() - 1;
    EXPECT_EQ(ShownAt(u.f, shown, c.column, 9), c.first) << c.name;
    // The cell to the left must be blank, which proves that the note starts exactly here. A note
    // of 61 columns leaves no blank, so column 9 holds the frame instead.
    EXPECT_EQ(ShownAt(u.f, shown, c.column - 1, 9), c.column > 10 ? U" " : U"\u2502") << c.name;
    EXPECT_EQ(ShownAt(u.f, shown, 10 + (61 - 5) / 2, 8), U"f") << c.name;
    EXPECT_EQ(u.f.terminal.presented_attrs().back().at(8)[static_cast<std::size_t>(c.column - 1)],
              0x1F)
        << c.name;
  }
}

TEST(UnboundedInfo, ANoteWiderThanTheBoxIsCutWithAnEllipsis) {
  manuscript::UnboundedDescription d;
  d.lines = {"text"};
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xE6\x97\xA5";  // 80 columns
  // Both notes are too wide, one in single and one in double columns, so the cut is checked by
  // columns and not by characters.
  d.InfoLines = {std::string(100, 'x'), wide};
  UnboundedReaderFixture u(d);
  u.f.Start();
  u.f.terminal.Push(Plain(' '));
  u.f.PressPlain('I');
  const int shown = u.f.terminal.present_count() - 1;
  for (int x = 10; x <= 69; ++x) EXPECT_EQ(ShownAt(u.f, shown, x, 8), U"x") << x;
  EXPECT_EQ(ShownAt(u.f, shown, 70, 8), U"\u2026") << "60 columns and the ellipsis";
  // 30 wide characters fill 60 columns, the ellipsis the last.
  EXPECT_EQ(ShownAt(u.f, shown, 10, 9), U"\u65E5");
  // The 30th wide character starts at 10 + 29 * 2 = 68 and covers 68 and 69, which leaves column
  // 70 for the ellipsis.
  EXPECT_EQ(ShownAt(u.f, shown, 10 + 58, 9), U"\u65E5");
  EXPECT_EQ(ShownAt(u.f, shown, 70, 9), U"\u2026");
  EXPECT_EQ(ShownAt(u.f, shown, 71, 9), U"\u2502") << "the frame untouched";
}

TEST(UnboundedInfo, AnEmptyBoxWaitsForAKeyAsTheClassicDoes) {
  manuscript::UnboundedDescription d;
  d.lines = {"text"};
  UnboundedReaderFixture u(d);
  u.f.Start();
  // A copy, not a reference, since the console's cells change while the box is open.
  const auto before = u.f.console.state().cells;
  u.f.terminal.Push(Plain(27));
  EXPECT_TRUE(u.f.PressPlain('i'));
  // The box took the Esc itself. Had it been left for the text view, the quit question would show
  // on row 25, which the last check rules out.
  EXPECT_EQ(u.f.terminal.pending_keys(), 0u);
  const auto& shown = u.f.terminal.presented_rows().back();
  // The frame is 1 + 61 + 1 = 63 cells from column 9 to 71 and is drawn at full size even without
  // notes.
  EXPECT_EQ(shown.at(5).substr(8, 63), "\xDA" + std::string(61, '\xC4') + "\xBF");
  EXPECT_EQ(shown.at(7).substr(9, 61), std::string(61, ' '));
  EXPECT_EQ(u.f.console.state().cells, before) << "every cell back as it was";
  EXPECT_EQ(u.f.Row(25).substr(0, 4), " L: ") << "no quit question";
}

TEST(UnboundedInfo, TenNotesOrFewerCloseOnAnArrowAsTheClassicDo) {
  manuscript::UnboundedDescription d;
  d.lines = {"a", "b", "c"};
  // Ten notes fill rows 8..17 exactly, the largest number that needs no scrolling.
  for (int i = 1; i <= 10; ++i) d.InfoLines.push_back("note " + std::to_string(i));
  UnboundedReaderFixture u(d);
  u.f.Start();
  u.f.terminal.Push(Extended(console::kDown));
  u.f.PressPlain('I');
  EXPECT_EQ(u.f.terminal.pending_keys(), 0u);
  EXPECT_EQ(u.f.view().CurrentLine, 1) << "the arrow did not move the view";
  const auto& shown = u.f.terminal.presented_rows().back();
  // Note 10 is 7 columns wide, so it starts in column 10 + 54 / 2 = 37, which is index 36.
  EXPECT_EQ(shown.at(16).substr(36, 7), "note 10");
  EXPECT_EQ(shown.at(7)[70], '\xB3') << "no arrow on the frame";
}

// The notes' first rows in each present while the box was open.
TEST(UnboundedInfo, MoreNotesThanRowsScrollWithArrowsOnTheFrame) {
  manuscript::UnboundedDescription d;
  d.lines = {"text"};
  for (int i = 1; i <= 25; ++i) d.InfoLines.push_back("note " + std::to_string(i));
  UnboundedReaderFixture u(d);
  u.f.Start();
  const auto before = u.f.console.state().cells;
  // Presents from here on belong to the box: one when it opens and one after each of the six
  // scrolling keys.
  const int first_present = u.f.terminal.present_count();
  for (const uint8_t key : {console::kDown, console::kEnd, console::kUp, console::kPgUp,
                            console::kHome, console::kPgDn}) {
    u.f.terminal.Push(Extended(key));
  }
  u.f.terminal.Push(Plain('x'));  // any other key closes it
  EXPECT_TRUE(u.f.PressPlain('I'));
  EXPECT_EQ(u.f.terminal.pending_keys(), 0u);
  struct Shown {
    const char* after;
    std::string top, bottom;
    // The marks in the right frame on rows 8 and 17: an up arrow when notes are hidden above, a
    // down arrow when some are hidden below, otherwise the plain line.
    char above, below;
  };
  // With 25 notes and ten rows the first shown runs from 1 to 25 - 10 + 1 = 16. Each row goes on
  // from the one before: End gives 16, Up 15, PgUp 15 - 10 = 5, Home 1, PgDn 11.
  const Shown expected[] = {
      {"opening", "note 1", "note 10", '\xB3', '\x19'},
      {"Down", "note 2", "note 11", '\x18', '\x19'},
      {"End", "note 16", "note 25", '\x18', '\xB3'},
      {"Up", "note 15", "note 24", '\x18', '\x19'},
      {"PgUp", "note 5", "note 14", '\x18', '\x19'},
      {"Home", "note 1", "note 10", '\xB3', '\x19'},
      {"PgDn", "note 11", "note 20", '\x18', '\x19'},
  };
  // Seven presents are indexed below; with fewer, at() would throw.
  ASSERT_GE(u.f.terminal.present_count(), first_present + 7);
  for (int i = 0; i < 7; ++i) {
    const Shown& e = expected[i];
    const auto& rows =
        u.f.terminal.presented_rows().at(static_cast<std::size_t>(first_present + i));
    // Centred in the box's 61 columns.
    const auto centred = [](const std::string& s) {
      // An odd remainder goes to the right: "note 1" gets 55 / 2 = 27 blanks before it and 28
      // after it.
      std::string row(static_cast<std::size_t>((61 - s.size()) / 2), ' ');
      row += s;
      row.resize(61, ' ');
      return row;
    };
    EXPECT_EQ(rows.at(7).substr(9, 61), centred(e.top)) << e.after;
    EXPECT_EQ(rows.at(16).substr(9, 61), centred(e.bottom)) << e.after;
    EXPECT_EQ(rows.at(7)[70], e.above) << e.after;
    EXPECT_EQ(rows.at(16)[70], e.below) << e.after;
  }
  EXPECT_EQ(u.f.console.state().cells, before) << "every cell back as it was";
}

// next is empty when the key does not scroll. A scrolling key at the end of its range gives first
// back unchanged, so the caller can tell it from a key that closes the box.
struct ScrollCase {
  uint64_t count, first;
  uint8_t key;
  std::optional<uint64_t> next;
};

TEST(ScrolledInfoFirst, StaysWithinTheNotes) {
  // The last possible first is count - 9: 16 for 25 notes, 2 for 11. PgDn from 12 would give 22
  // and stops at 16; PgUp from 3 would fall below zero, where unsigned numbers wrap, and stops at
  // 1.
  const ScrollCase cases[] = {
      {25, 1, console::kUp, 1},    {25, 16, console::kDown, 16}, {25, 3, console::kPgUp, 1},
      {25, 12, console::kPgUp, 2}, {25, 12, console::kPgDn, 16}, {25, 5, console::kEnd, 16},
      {25, 9, console::kHome, 1},  {11, 1, console::kDown, 2},   {25, 4, console::kLeft, {}},
      {25, 4, console::kF1, {}},
  };
  for (const ScrollCase& c : cases) {
    // The braces turn the key into an int, so a failure prints its number and not a character.
    EXPECT_EQ(dialogs::ScrolledInfoFirst(c.count, c.first, c.key), c.next)
        << c.count << " " << c.first << " " << int{c.key};
  }
}

// --- The menu's frame -----------------------------------------------------------

manuscript::UnboundedDescription WithSections(int count) {
  manuscript::UnboundedDescription d;
  for (int k = 1; k <= count; ++k) {
    d.lines.push_back("line " + std::to_string(k));
    // Section k starts on line k, so each section has just one line.
    d.Sections.push_back({static_cast<uint64_t>(k), 1, "Section " + std::to_string(k)});
  }
  return d;
}

TEST(UnboundedMenu, HeadingsAndStyleComeFromTheUnboundedHeader) {
  // Both forms of the menu run through the same checks, as headings and colours must not depend on
  // which one the number of sections selects.
  for (const int sections : {3, 60}) {  // the grid and the list
    manuscript::UnboundedDescription d = WithSections(sections);
    d.MenuHeadings = {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    d.MenuStyle = 3;
    UnboundedReaderFixture u(d);
    u.f.terminal.Push(Plain(27));
    u.f.Start();
    // Both headings are 6 columns wide, the Greek one with 6 characters and the Japanese one with
    // 3, so both start in column 1 + 37 = 38. The first stands in the top frame itself, whose line
    // goes on right beside it.
    EXPECT_EQ(ShownAt(u.f, 0, 1 + (80 - 6) / 2, 1), U"\u0395") << sections;
    EXPECT_EQ(ShownAt(u.f, 0, 1 + (80 - 6) / 2 - 1, 1), U"\u2500") << sections << ": the frame";
    EXPECT_EQ(ShownAt(u.f, 0, 1 + (80 - 6) / 2, 2), U"\u65E5") << sections;
    const auto& attrs = u.f.terminal.presented_attrs().front();
    EXPECT_EQ(attrs.at(0)[37], 0x4E) << sections << ": yellow on the menu's background";
    EXPECT_EQ(attrs.at(5)[5], 0x4F) << sections << ": style 3, white on red";
    if (sections > dialogs::kMaxGridEntries) {
      EXPECT_EQ(u.f.terminal.presented_rows().front().at(3).substr(0, 12), "\xB3 Section 1 ")
          << "two headings: the list starts on row 4";
    }
  }
}

TEST(UnboundedMenu, NoMoreHeadingsThanTheClassicHasRowsFor) {
  manuscript::UnboundedDescription d = WithSections(60);
  d.MenuHeadings = {"One", "Two", "Three", "Four"};
  UnboundedReaderFixture u(d);
  u.f.terminal.Push(Plain(27));
  u.f.Start();
  const auto& rows = u.f.terminal.presented_rows().front();
  EXPECT_EQ(rows.at(2).substr(37, 5), "Three");
  EXPECT_EQ(rows.at(3).find("Four"), std::string::npos);
  // Three headings push the list down to row 5, one row lower than two do. The fourth takes no row
  // of its own.
  EXPECT_EQ(rows.at(4).substr(0, 12), "\xB3 Section 1 ") << "the list under three headings";
}

}  // namespace
}  // namespace quire::testing

namespace quire::testing {
namespace {

// s is repeated whole, so a character of several UTF-8 bytes stays intact, which std::string(n, c)
// could not do with its single char.
std::string Repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A title of wide characters takes two columns a character: the grid
// centres it by its columns, and the list cuts it to its row.
TEST(UnboundedMenu, WideTitlesAreLaidOutByTheirColumns) {
  manuscript::UnboundedDescription grid = WithSections(3);
  grid.Sections[1].Title = Repeated("\xE6\x97\xA5", 30);  // 60 columns
  UnboundedReaderFixture g(grid);
  g.f.terminal.Push(Plain(27));
  g.f.Start();
  // 60 columns centred on 41 start in column 11. Counting 30 characters instead would give 26.
  const int start = 41 - 60 / 2;
  const int row = dialogs::ComputeMenuLayout(3, 60, 25).RowOf(2);
  EXPECT_EQ(ShownAt(g.f, 0, start, row), U"\u65E5") << g.f.terminal.PresentedUnicode(0, row - 1);
  // The last of the 30 characters starts 29 * 2 = 58 columns after the first.
  EXPECT_EQ(ShownAt(g.f, 0, start + 58, row), U"\u65E5");
  EXPECT_EQ(ShownAt(g.f, 0, start - 1, row), U" ");
  EXPECT_EQ(ShownAt(g.f, 0, 80, row), U"\u2502") << "the frame kept";

  manuscript::UnboundedDescription list = WithSections(60);
  list.Sections[1].Title = Repeated("\xE6\x97\xA5", 50);  // 100 columns
  UnboundedReaderFixture l(list);
  l.f.terminal.Push(Plain(27));
  l.f.Start();
  // Row 4 in the list's 76 columns from column 3: 37 characters and the
  // ellipsis, the rest of the row blank, the frame and the next row kept.
  EXPECT_EQ(ShownAt(l.f, 0, 3, 4), U"\u65E5");
  // The 37th character starts 36 * 2 = 72 columns in and ends at 74. A 38th would fill all 76
  // columns and leave no room for the ellipsis.
  EXPECT_EQ(ShownAt(l.f, 0, 3 + 72, 4), U"\u65E5");
  EXPECT_EQ(ShownAt(l.f, 0, 3 + 74, 4), U"\u2026");
  EXPECT_EQ(ShownAt(l.f, 0, 80, 4), U"\u2502");
  // The row counts from 0 here, so 4 is screen row 5. The 14 are bytes: 3 for the frame character
  // in UTF-8 and 11 for the text.
  EXPECT_EQ(l.f.terminal.PresentedUnicode(0, 4).substr(0, 14), "\u2502 Section 3 ");
}

}  // namespace
}  // namespace quire::testing

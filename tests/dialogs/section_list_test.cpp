// The section menu fed with entries by its caller: more than the 56 the
// columns hold make a scrolling list; titles too wide are cut with an
// ellipsis in the columns and in the list.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/section_menu.h"
#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Key;
using console::Plain;
using dialogs::MenuEntry;

// Widens each byte to one code point, which is right for ASCII alone; UTF-8 text would come out as
// one wrong character per byte.
std::u32string U32(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// 300 entries on three levels: "Part N" on level 1 for every tenth, from
// entry 1; between them "Chapter K" on level 2 for even K and "note K" on
// level 3 for odd K.
std::vector<MenuEntry> ThreeLevels(int n = 300) {
  std::vector<MenuEntry> entries;
  for (int k = 1; k <= n; ++k) {
    // Parts take the numbers ending in 1, so entry 21 is "Part 3" and entry 291 "Part 30". The odd
    // numbers left for notes end in 3, 5, 7 or 9.
    if (k % 10 == 1) {
      entries.push_back({U32("Part " + std::to_string(k / 10 + 1)), 1});
    } else if (k % 2 == 0) {
      entries.push_back({U32("Chapter " + std::to_string(k)), 2});
    } else {
      entries.push_back({U32("note " + std::to_string(k)), 3});
    }
  }
  return entries;
}

std::vector<MenuEntry> Numbered(int n, std::string_view stem = "Title ") {
  std::vector<MenuEntry> entries;
  // The level is not given here, so these entries keep the default of MenuEntry.
  for (int k = 1; k <= n; ++k) entries.push_back({U32(std::string(stem) + std::to_string(k))});
  return entries;
}

// A reader of one section, so that it opens on its text; the tests open the
// menu of their own entries over it.
struct MenuRun {
  // Build runs while the members are still being initialised and fills the manuscript, which works
  // because the manuscript is declared before the fixture that takes it.
  explicit MenuRun(std::vector<MenuEntry> e, int rows = 25, int headings = 0)
      : entries(std::move(e)), f(Build(headings), rows) {
    f.Start();
  }
  TestManuscript& Build(int headings) {
    m.Section(1, "Only").NumberedLines(10);
    for (int i = 1; i <= headings; ++i) m.Heading("Heading " + std::to_string(i));
    return m;
  }
  // Queues the keys and then opens the menu, which blocks until a key ends it, so the sequence has
  // to finish with Enter or Esc. The result is the number of the chosen entry counted from 1, or
  // nothing after Esc. Opening again on the same run continues from the state the menu kept.
  std::optional<int> Open(const std::vector<Key>& keys) {
    for (const Key& k : keys) f.terminal.Push(k);
    return f.reader.menu().ShowSectionMenu(entries);
  }
  // Belongs to the reader's menu and not to one opening, so it can be inspected after the menu has
  // closed.
  dialogs::SectionMenuState& state() { return f.reader.menu().state(); }
  // The last screen shown before the menu closed.
  const std::vector<std::string>& Shown() { return f.terminal.presented_rows().back(); }
  const std::vector<console::HeadlessTerminal::AttrRow>& ShownAttrs() {
    return f.terminal.presented_attrs().back();
  }

  std::vector<MenuEntry> entries;
  TestManuscript m;
  ReaderFixture f;
};

std::vector<Key> Repeat(Key key, int times) { return std::vector<Key>(times, key); }

// Takes the first sequence by value, so appending leaves the caller's own untouched.
std::vector<Key> Then(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Key kUp = Extended(console::kUp), kDown = Extended(console::kDown);
const Key kHome = Extended(console::kHome), kEnd = Extended(console::kEnd);
const Key kPgUp = Extended(console::kPgUp), kPgDn = Extended(console::kPgDn);
const Key kRight = Extended(console::kRight), kLeft = Extended(console::kLeft);
const Key kEnter = Plain(console::kEnter), kEsc = Plain(console::kEsc);

struct ListKeysCase {
  const char* name;
  std::vector<Key> keys;  // Enter follows
  // Entry numbers here and below count from 1; the tests subtract 1 to index the vector.
  int choice;
  int first;         // the entry on the list's first row
  int headings = 0;  // three headings take two rows from the list
};

class ListKeysTest : public ::testing::TestWithParam<ListKeysCase> {};

// On 25 rows the list shows rows 3..22: twenty entries, and a page is 20.
TEST_P(ListKeysTest, HighlightAndFirstRowShown) {
  const ListKeysCase& c = GetParam();
  MenuRun run(ThreeLevels(), 25, c.headings);
  EXPECT_EQ(run.Open(Then(c.keys, {kEnter})), c.choice) << c.name;
  EXPECT_EQ(run.state().ListFirst, c.first) << c.name;
  // Cases use either no headings or three; three push the list's first row from 3 down to 5.
  const int top = c.headings == 3 ? 5 : 3;
  const MenuEntry& first = run.entries[static_cast<std::size_t>(c.first - 1)];
  const std::string shown = run.Shown().at(static_cast<std::size_t>(top - 1));
  // Two columns for each level below the first: a level-3 title begins four columns in, at index 6
  // of the row.
  const std::size_t indent = 2 * (first.level - 1u);
  EXPECT_EQ(shown.substr(2 + indent, first.title.size()),
            std::string(first.title.begin(), first.title.end()))
      << c.name << ": " << shown;
  // For the case "end" this gives 3 + 300 - 281 = 22, the last row of the list.
  const int row = top + c.choice - c.first;
  // Columns 3 and 78 are the two ends of the list's inside, so checking both shows that the
  // highlight spans the row and not just the title.
  EXPECT_EQ(run.ShownAttrs().at(static_cast<std::size_t>(row - 1))[2], 0x30)
      << c.name << ": the highlight on row " << row;
  EXPECT_EQ(run.ShownAttrs().at(static_cast<std::size_t>(row - 1))[77], 0x30)
      << c.name << ": a bar across the list";
}

// The first entry follows from the page size. After End it is 300 - 20 + 1 = 281, or 283 with 18
// rows. Twenty downs reach entry 21, one past the rows shown, so the list moves by one and starts
// at 2. A page moves highlight and first row together: from entry 6 with first 1 to entry 26 with
// first 21. Sixteen pages would lead to 321 and stop at 300. Single steps wrap around at either
// end, pages do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListKeysTest,
    ::testing::Values(
        ListKeysCase{"nothing", {}, 1, 1}, ListKeysCase{"nineteen downs", Repeat(kDown, 19), 20, 1},
        ListKeysCase{"twenty downs scroll a row", Repeat(kDown, 20), 21, 2},
        ListKeysCase{"up wraps to the end", {kUp}, 300, 281},
        ListKeysCase{"down wraps to the start", {kEnd, kDown}, 1, 1},
        ListKeysCase{"end", {kEnd}, 300, 281}, ListKeysCase{"end, home", {kEnd, kHome}, 1, 1},
        ListKeysCase{"page down", {kPgDn}, 21, 21},
        ListKeysCase{"page down keeps the row", Then(Repeat(kDown, 5), {kPgDn}), 26, 21},
        ListKeysCase{"page down stops at the end", Repeat(kPgDn, 16), 300, 281},
        ListKeysCase{"page down, page up", {kPgDn, kPgUp}, 1, 1},
        ListKeysCase{"page up at the start", {kPgUp}, 1, 1},
        ListKeysCase{"end, page up", {kEnd, kPgUp}, 280, 261},
        ListKeysCase{"up past the first row shown", Then({kEnd}, Repeat(kUp, 20)), 280, 280},
        ListKeysCase{"left and right do nothing", {kDown, kRight, kLeft}, 2, 1},
        ListKeysCase{"three headings: 18 rows", {kPgDn}, 19, 19, 3},
        ListKeysCase{"three headings: end", {kEnd}, 300, 283, 3}));

struct TypeAheadCase {
  const char* name;
  // Moves the highlight before the typing starts, since the search runs on from there.
  std::vector<Key> before;
  std::string typed;
  int choice;
};

class ListTypeAheadTest : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(ListTypeAheadTest, MatchesTheWholeTitleFromTheNextOn) {
  const TypeAheadCase& c = GetParam();
  MenuRun run(ThreeLevels());
  std::vector<Key> keys = c.before;
  for (const char ch : c.typed) keys.push_back(Plain(static_cast<uint8_t>(ch)));
  EXPECT_EQ(run.Open(Then(keys, {kEnter})), c.choice) << c.name;
  // The typed text is echoed on row 24 from column 50, including letters that match no title, as
  // in "partx" and "z".
  EXPECT_EQ(run.Shown().at(23).substr(49, c.typed.size()), c.typed) << "echoed";
}

// The first letter looks beyond the highlight, while further letters let it stay if its title
// still agrees. So "part 25" goes to entry 11 with the p, stays there up to "part 2", and jumps to
// (25 - 1) * 10 + 1 = 241 with the 5. A letter that agrees with nothing leaves the highlight where
// it was.
INSTANTIATE_TEST_SUITE_P(Cases, ListTypeAheadTest,
                         ::testing::Values(
                             // The highlight's own title begins with p, so the first letter
                             // moves on to the next.
                             TypeAheadCase{"a first letter moves on", {}, "p", 11},
                             TypeAheadCase{"more letters keep the title", {}, "part 2", 11},
                             TypeAheadCase{"the whole title, further on", {}, "part 3", 21},
                             TypeAheadCase{"beyond the first twenty", {}, "part 25", 241},
                             TypeAheadCase{"case folded", {}, "CHAPTER 1", 10},
                             TypeAheadCase{"a level-3 title", {}, "note 299", 299},
                             TypeAheadCase{"wraps around past the end", {kEnd}, "c", 2},
                             TypeAheadCase{"wraps around to a part", {kEnd}, "p", 1},
                             TypeAheadCase{"wraps from the last of its kind", {kEnd, kUp}, "n", 3},
                             TypeAheadCase{"the most letters agreeing", {}, "partx", 11},
                             TypeAheadCase{"nothing agrees", {kDown}, "z", 2}));

TEST(SectionList, TypedLetterScrollsTheListToIt) {
  MenuRun run(ThreeLevels());
  const std::string typed = "part 30";
  std::vector<Key> keys;
  for (const char ch : typed) keys.push_back(Plain(static_cast<uint8_t>(ch)));
  EXPECT_EQ(run.Open(Then(keys, {kEnter})), 291);
  // Entry 291 lies below the rows shown, so the list scrolls just far enough to put it on the last
  // one: 291 - 20 + 1 = 272.
  EXPECT_EQ(run.state().ListFirst, 272);
  EXPECT_EQ(run.Shown().at(21).substr(2, 8), "Part 30 ") << "on the last row shown";
}

TEST(SectionList, EscReturnsNothingAndReopensWhereItWas) {
  MenuRun run(ThreeLevels());
  // Thirty downs lead from entry 1 to 31, which leaves entry 31 - 20 + 1 = 12 on the first row.
  // Esc returns no choice but keeps both positions for the next opening.
  EXPECT_EQ(run.Open(Then(Repeat(kDown, 30), {kEsc})), std::nullopt);
  EXPECT_EQ(run.state().MenuChoice, 31);
  EXPECT_EQ(run.Open({kEnter}), 31);
  EXPECT_EQ(run.state().ListFirst, 12) << "the rows as they were left";
  EXPECT_EQ(run.Shown().at(2).substr(2, 10), "  Chapter ") << run.Shown().at(2);
}

TEST(SectionList, TitlesIndentedByLevel) {
  MenuRun run(ThreeLevels());
  run.Open({kEnter});
  const std::vector<std::string>& rows = run.Shown();
  // The numbers are indexes, so these are rows 3 to 5. Column 1 is the frame and column 2 a blank,
  // and the indent begins at column 3.
  for (const auto& [row, text] : {std::pair<std::size_t, std::string>{2, "\xB3 Part 1 "},
                                  {3, "\xB3   Chapter 2 "},
                                  {4, "\xB3     note 3 "}}) {
    EXPECT_EQ(rows.at(row).substr(0, text.size()), text);
  }
}

// Arrows on the frame's right edge, beside the first and the last row
// shown, say where the list goes on; in the frame's own colours.
struct IndicatorCase {
  std::vector<Key> keys;
  char top, bottom;  // column 80 of rows 3 and 22
};

class ListIndicatorTest : public ::testing::TestWithParam<IndicatorCase> {};

// Index 79 is column 80, the frame itself, so where the list does not run on the ordinary frame
// character has to stand there.
TEST_P(ListIndicatorTest, ArrowsWhereTheListRunsOn) {
  MenuRun run(ThreeLevels());
  run.Open(Then(GetParam().keys, {kEnter}));
  EXPECT_EQ(run.Shown().at(2)[79], GetParam().top);
  EXPECT_EQ(run.Shown().at(21)[79], GetParam().bottom);
  EXPECT_EQ(run.ShownAttrs().at(2)[79], 0x1F);
  EXPECT_EQ(run.ShownAttrs().at(21)[79], 0x1F);
  EXPECT_EQ(run.Shown().at(3)[79], '\xB3') << "the frame between them";
}

// The last case goes to the end and back, so the upper arrow has to be taken away again and the
// lower one put back.
INSTANTIATE_TEST_SUITE_P(Cases, ListIndicatorTest,
                         ::testing::Values(IndicatorCase{{}, '\xB3', '\x19'},
                                           IndicatorCase{{kPgDn}, '\x18', '\x19'},
                                           IndicatorCase{{kEnd}, '\x18', '\xB3'},
                                           IndicatorCase{{kEnd, kHome}, '\xB3', '\x19'}));

TEST(SectionList, FOneNamesTheListsKeys) {
  MenuRun run(ThreeLevels());
  run.Open({kDown, Extended(console::kF1), Plain('x'), kEnter});
  const auto& rows = run.f.terminal.presented_rows();
  ASSERT_GE(rows.size(), 4u);
  // The terminal records a frame at each wait for a key. Frame 0 is the list as opened, 1 after
  // Down, 2 the help box, and 3 the list after x closed the box.
  const std::vector<std::string>& box = rows[2];
  EXPECT_EQ(box.at(6).substr(25, 28), "The keys of the section menu");
  EXPECT_EQ(box.at(11).substr(4, 34), "Up, Down        one title up, down");
  EXPECT_EQ(box.at(12).substr(4, 31), "PgUp, PgDn      a page up, down");
  EXPECT_EQ(box.at(12).substr(41, 32), "Enter           read the section");
  EXPECT_EQ(rows[3], rows[1]) << "the list back cell for cell";
  // Had the x reached the menu, it would have been taken as typed text; the highlight stays where
  // Down put it.
  EXPECT_EQ(run.state().MenuChoice, 2) << "x closed the box and was no letter";
}

// 56 entries stand in three columns, 57 in the list: Right and PgDn tell
// them apart, and so does where entry 1 stands.
struct GridOrListCase {
  int n;
  Key key;
  int choice;
  int row, column;  // of entry 1
};

class GridOrListTest : public ::testing::TestWithParam<GridOrListCase> {};

TEST_P(GridOrListTest, FiftySixInColumnsMoreInAList) {
  const GridOrListCase& c = GetParam();
  MenuRun run(Numbered(c.n));
  EXPECT_EQ(run.Open({c.key, kEnter}), c.choice) << c.n << " entries";
  // The first frame is the menu before any key, so entry 1 stands where the layout places it,
  // unscrolled.
  const auto& first = run.f.terminal.presented_rows().front();
  EXPECT_EQ(first.at(static_cast<std::size_t>(c.row - 1))
                .substr(static_cast<std::size_t>(c.column - 1), 8),
            "Title 1 ")
      << c.n << " entries";
}

// In three columns, 56 entries stand 19 to a column, so Right leads from 1 to 20 and PgDn does
// nothing. In the list it is the other way round: Right does nothing and PgDn leads to 21.
INSTANTIATE_TEST_SUITE_P(Cases, GridOrListTest,
                         ::testing::Values(GridOrListCase{56, kRight, 20, 5, 6},
                                           GridOrListCase{56, kPgDn, 1, 5, 6},
                                           GridOrListCase{57, kRight, 1, 3, 3},
                                           GridOrListCase{57, kPgDn, 21, 3, 3}));

struct FitCase {
  std::u32string title;
  int columns;
  std::u32string shown;
};

class FitTitleTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTitleTest, WholeOrCutWithAnEllipsis) {
  const FitCase& c = GetParam();
  EXPECT_EQ(dialogs::FitTitle(c.title, c.columns), c.shown);
  // The result is measured again, so a cut title that overran its columns by the ellipsis would
  // fail here.
  EXPECT_LE(dialogs::TitleColumns(dialogs::FitTitle(c.title, c.columns)), c.columns);
}

// The ellipsis takes one of the columns, so "abcd" in 3 keeps two letters. Blanks before the cut
// are dropped: "Café olé" in 6 would keep "Café " but ends as "Café…", one column short of the
// limit. With 0 columns not even the ellipsis fits. A control character is replaced one for one,
// so it still counts as a column.
INSTANTIATE_TEST_SUITE_P(Cases, FitTitleTest,
                         ::testing::Values(FitCase{U"", 3, U""}, FitCase{U"abc", 3, U"abc"},
                                           FitCase{U"abcd", 3, U"ab…"},
                                           FitCase{U"Café olé", 6, U"Café…"},
                                           FitCase{U"ab cd", 4, U"ab…"}, FitCase{U"abc", 1, U"…"},
                                           FitCase{U"abc", 0, U""},
                                           // Controls never reach the terminal.
                                           FitCase{U"a\u001B[2Jb", 9, U"a\uFFFD[2Jb"},
                                           FitCase{U"\u009B1m\u007F", 3, U"\uFFFD1\u2026"}));

// A title of the columns too wide for them: cut with an ellipsis and kept
// off the frame and the next column, where the classic store's titles are
// cut before the menu sees them.
struct GridCutCase {
  int n;
  int long_entry;          // its title is 100 characters
  int row, column, width;  // where it stands, and the columns it keeps
};

class GridCutTest : public ::testing::TestWithParam<GridCutCase> {};

TEST_P(GridCutTest, LongTitleEndsInAnEllipsis) {
  const GridCutCase& c = GetParam();
  std::vector<MenuEntry> entries = Numbered(c.n, "Entry ");
  std::u32string long_title;
  // The letters run through the alphabet and do not merely repeat one, so a title starting at the
  // wrong letter would be noticed.
  for (int i = 0; i < 100; ++i) long_title += static_cast<char32_t>(U'a' + i % 26);
  entries[static_cast<std::size_t>(c.long_entry - 1)].title = long_title;
  MenuRun run(entries);
  run.Open({kEnter});
  // Read from the console after the menu has closed, as its cells are still there; glyphs are
  // needed because the ellipsis is compared as one code point.
  const std::u32string row = run.f.console.RowGlyphs(c.row);
  const auto at = static_cast<std::size_t>(c.column - 1);
  const auto width = static_cast<std::size_t>(c.width);
  EXPECT_EQ(row.substr(at, width), long_title.substr(0, width - 1) + U"…")
      << c.n << " entries, entry " << c.long_entry;
  EXPECT_EQ(row[0], U'│');
  EXPECT_EQ(row[79], U'│');
  // When the title's columns end at 79, the next cell is the frame, checked just above. Otherwise
  // a blank must separate the title from its neighbour: 2 + 38 leaves column 40 free before the
  // one at 42.
  if (c.column + c.width <= 79) {
    EXPECT_EQ(row[at + width], U' ') << "a blank before what follows";
  }
}

// Each width counts the ellipsis, so 78 columns show 77 letters. The second entry of a pair is the
// top of the next column: 20 entries stand ten to a column, 40 stand 14.
INSTANTIATE_TEST_SUITE_P(Cases, GridCutTest,
                         ::testing::Values(
                             // One column: the width of the frame's inside.
                             GridCutCase{5, 2, 12, 2, 78},
                             // Two columns of 38: entry 1 beside entry 11.
                             GridCutCase{20, 1, 9, 2, 38}, GridCutCase{20, 11, 9, 42, 38},
                             // Three of 22.
                             GridCutCase{40, 1, 7, 6, 22}, GridCutCase{40, 15, 7, 30, 22}));

TEST(SectionList, LongTitleCutAtTheListsRightEdge) {
  std::vector<MenuEntry> entries = ThreeLevels();
  std::u32string long_title(200, U'x');
  entries[2].title = long_title;  // entry 3, on level 3
  MenuRun run(entries);
  run.Open({kDown, kDown, kEnter});
  const std::u32string row = run.f.console.RowGlyphs(5);
  EXPECT_EQ(row.substr(0, 7), U"│     x");
  // The list's inside ends at column 78. Four columns of indent put the title at column 7, which
  // leaves 72 columns: 71 letters and the ellipsis.
  EXPECT_EQ(row.substr(6, 72), std::u32string(71, U'x') + U"…");
  // Column 79 stays blank between the cut title and the frame.
  EXPECT_EQ(row.substr(78), U" │");
}

TEST(SectionList, LayoutUnderTheHeadingsAndAboveThePrompt) {
  struct Case {
    int screen_rows, headings, top, rows;
  };
  // The first row is two below the headings but never above row 3, so none or one heading gives 3,
  // two give 4 and three give 5. The last row is the screen's height less 3: with 50 rows it is
  // 47, and 47 - 3 + 1 = 45 rows remain.
  for (const Case& c : {Case{25, 0, 3, 20}, Case{25, 1, 3, 20}, Case{25, 3, 5, 18},
                        Case{24, 2, 4, 18}, Case{50, 0, 3, 45}}) {
    const dialogs::ListLayout l = dialogs::ComputeListLayout(c.screen_rows, c.headings);
    EXPECT_EQ(l.top, c.top) << c.screen_rows << " rows, " << c.headings << " headings";
    EXPECT_EQ(l.rows, c.rows) << c.screen_rows << " rows, " << c.headings << " headings";
    EXPECT_EQ(l.top + l.rows - 1, c.screen_rows - 3) << "a blank row above the prompt";
  }
}

}  // namespace
}  // namespace quire::testing

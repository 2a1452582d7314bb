/*
 * Checks the section menu on two levels: its layout and left/right arithmetic as plain functions
 * run over tables, and the whole menu driven through a reader on a scripted terminal. For the
 * second kind, MenuFixture builds a manuscript, queues keys and starts the reader, and the tests
 * then read the screens the terminal recorded. Keys must be queued before the call that opens the
 * menu, because the menu takes them before that call returns. One screen is recorded before each
 * key, so screen i shows the effect of the first i keys. Recorded rows and columns count from 0,
 * those of the layout from 1.
 */
#include "dialogs/section_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;
using dialogs::ComputeMenuLayout;
using dialogs::MenuLayout;

// counts and starts hold one element for each expected column, because the test indexes both by
// column.
struct LayoutCase {
  int n, width;
  int columns;
  std::vector<int> counts, starts;
  int first_row;  // row of entry 1
  int rows = 25;  // screen rows
};

class MenuLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MenuLayoutTest, ColumnsAndRows) {
  const LayoutCase& c = GetParam();
  const MenuLayout l = ComputeMenuLayout(c.n, c.width, c.rows);
  EXPECT_EQ(l.columns, c.columns) << c.n << " titles";
  // The loop runs over the expected columns, so counts and starts are not read past their end when
  // the computed number differs; the check above records a failure but does not stop the test.
  for (int i = 0; i < c.columns; ++i) {
    EXPECT_EQ(l.count[i], c.counts[i]) << c.n << " titles, column " << i + 1;
    EXPECT_EQ(l.start[i], c.starts[i]) << c.n << " titles, column " << i + 1;
  }
  EXPECT_EQ(l.RowOf(1), c.first_row) << c.n << " titles, " << c.rows << " rows";
  // Entries of a column stand on consecutive rows: 17 titles put 9 in the first column from row
  // 10, so entry 9 is on 10 + 9 - 1 = 18.
  EXPECT_EQ(l.RowOf(c.counts[0]), c.first_row + c.counts[0] - 1);
  // The prompt stands on row rows - 1. No column in the table is longer than the first, so its
  // last entry is the lowest one: 56 titles on 24 rows end on 4 + 19 - 1 = 22, just above 23.
  EXPECT_LT(l.RowOf(c.counts[0]), c.rows - 1) << "an entry on the prompt's row";
}

// Titles left over go to the leading columns, so 56 in three columns give 19, 19, 18. Titles are
// centred on column 41, on 21 and 61, or on 17, 41 and 65: width 12 in two columns starts at 21 -
// 6 = 15 and 61 - 6 = 55. The first row does not simply rise with the number of entries: 8 start
// on row 9, 9 on row 10.
INSTANTIATE_TEST_SUITE_P(Cases, MenuLayoutTest,
                         ::testing::Values(LayoutCase{5, 20, 1, {5}, {31}, 11},
                                           LayoutCase{8, 10, 1, {8}, {36}, 9},
                                           LayoutCase{9, 10, 1, {9}, {36}, 10},
                                           LayoutCase{15, 10, 1, {15}, {36}, 7},
                                           LayoutCase{17, 12, 2, {9, 8}, {15, 55}, 10},
                                           LayoutCase{30, 12, 2, {15, 15}, {15, 55}, 7},
                                           LayoutCase{31, 22, 3, {11, 10, 10}, {6, 30, 54}, 9},
                                           LayoutCase{56, 22, 3, {19, 19, 18}, {6, 30, 54}, 5},
                                           // 19 entries a column move up a row on 24 rows.
                                           LayoutCase{56, 22, 3, {19, 19, 18}, {6, 30, 54}, 4, 24},
                                           LayoutCase{55, 22, 3, {19, 18, 18}, {6, 30, 54}, 4, 24},
                                           LayoutCase{54, 22, 3, {18, 18, 18}, {6, 30, 54}, 5, 24},
                                           LayoutCase{56, 22, 3, {19, 19, 18}, {6, 30, 54}, 5, 50},
                                           LayoutCase{15, 10, 1, {15}, {36}, 7, 24},
                                           LayoutCase{30, 12, 2, {15, 15}, {15, 55}, 7, 24},
                                           LayoutCase{30, 38, 2, {15, 15}, {2, 42}, 7}));

struct MoveCase {
  int n;
  int from;
  int left, right;
};

class MenuLeftRightTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MenuLeftRightTest, KeepTheRow) {
  const MoveCase& c = GetParam();
  const MenuLayout l = ComputeMenuLayout(c.n, 10, 25);
  // Left and Right both start from the same entry; the second is not applied to the result of the
  // first.
  EXPECT_EQ(dialogs::MenuLeft(l, c.n, c.from), c.left) << c.n << " titles, from " << c.from;
  EXPECT_EQ(dialogs::MenuRight(l, c.n, c.from), c.right) << c.n << " titles, from " << c.from;
}

// Entries are numbered down the columns, so 31 titles make 1..11, 12..21 and 22..31. Entry 25 is
// the fourth of the third column: Left gives 11 + 4 = 15, Right wraps round to 4. Entry 11 has no
// partner on its row, so each move lands on the last entry of the shorter column, 31 or 21.
INSTANTIATE_TEST_SUITE_P(Cases, MenuLeftRightTest,
                         ::testing::Values(MoveCase{5, 3, 3, 3},     // one column: nothing
                                           MoveCase{17, 9, 17, 17},  // row 9 has no right entry
                                           MoveCase{17, 12, 3, 3}, MoveCase{17, 1, 10, 10},
                                           MoveCase{31, 11, 31, 21}, MoveCase{31, 25, 15, 4},
                                           MoveCase{31, 1, 22, 12}, MoveCase{31, 12, 1, 22},
                                           MoveCase{31, 22, 12, 1}));

// A reader whose manuscript has the given titles, one section of ten lines
// each, and what `more` describes, started on its menu.
struct MenuFixture {
  // The body of the constructor is empty because the work is done in the initializer of f: Build
  // fills m and returns it, so the reader gets a finished manuscript.
  explicit MenuFixture(const std::vector<std::string>& titles, int rows = 25,
                       const std::function<void(TestManuscript&)>& more = nullptr)
      : f(Build(titles, more), rows) {}

  TestManuscript& Build(const std::vector<std::string>& titles,
                        const std::function<void(TestManuscript&)>& more) {
    for (std::size_t i = 0; i < titles.size(); ++i)
      m.Section(static_cast<uint16_t>(10 * i + 1), titles[i]);
    m.NumberedLines(static_cast<int>(10 * titles.size()));
    // An empty function is skipped. The call comes after the sections and lines, so it adds
    // headings or a style to a manuscript that already has its text.
    if (more) more(m);
    return m;
  }
  // Starts the reader with `keys` for the start-up menu.
  void Start(std::vector<console::Key> keys) {
    // The start-up menu runs inside f.Start(), so its keys have to be waiting by then.
    for (auto k : keys) f.terminal.Push(k);
    f.Start();
  }
  int Choice() { return f.reader.menu().state().MenuChoice; }

  // m must stay declared before f: members are initialized in order of declaration, and the
  // initializer of f already writes to m through Build.
  TestManuscript m;
  ReaderFixture f;
};

TEST(SectionMenu, EnterJumpsToTheChosenSection) {
  MenuFixture mf({"One", "Two", "Three"});
  mf.Start({Extended(80), Extended(80), Plain(13)});
  EXPECT_EQ(mf.f.view().CurrentLine, 21);
  EXPECT_EQ(mf.f.view().TopLine, 20);
  EXPECT_EQ(mf.f.Row(2).substr(0, 8), "Line 21 ");
  EXPECT_NE(mf.f.Row(1).find("\x15-Three"), std::string::npos);
}

TEST(SectionMenu, EscKeepsTheViewAndTheChoice) {
  MenuFixture mf({"A1", "A2", "A3", "A4", "A5", "A6"});
  mf.Start({Extended(80), Extended(80), Extended(80), Extended(80), Plain(27)});
  EXPECT_EQ(mf.f.view().CurrentLine, 1);
  EXPECT_EQ(mf.Choice(), 5);
  mf.f.terminal.Push(Plain(13));
  mf.f.PressPlain('m');
  EXPECT_EQ(mf.f.view().CurrentLine, 41) << "reopened on entry 5";
}

TEST(SectionMenu, UpAndDownWrap) {
  MenuFixture mf({"A", "B", "C", "D"});
  // Up (72) from entry 1 wraps to the last of four. The menu opened again by M starts there, so
  // one Down wraps back to 1.
  mf.Start({Extended(72), Plain(27)});
  EXPECT_EQ(mf.Choice(), 4);
  mf.f.terminal.Push(Extended(80));
  mf.f.terminal.Push(Plain(27));
  mf.f.PressPlain('M');
  EXPECT_EQ(mf.Choice(), 1);
}

TEST(SectionMenu, TypedLettersAreEchoedBehindThePromptAndBackspaceErases) {
  MenuFixture mf({"Alpha", "Beta", "Bread"});
  mf.Start({Plain('b'), Plain('r'), Plain('x'), Plain(8), Plain(27)});
  const auto& rows = mf.f.terminal.presented_rows();
  const std::string prompt = "Use arrow keys or type letters: ";
  // The rows are indexed below, so a wrong number of screens has to stop the test here.
  ASSERT_EQ(rows.size(), 5u);  // before each key
  // The prompt starts in column 18 of row 24 and is 32 characters long, so the echo begins at
  // index 17 + 32 = 49, which later tests use directly.
  EXPECT_EQ(rows[0].at(23).substr(17, prompt.size() + 1), prompt + " ");
  EXPECT_EQ(rows[1].at(23).substr(17, prompt.size() + 1), prompt + "b");
  EXPECT_EQ(rows[3].at(23).substr(17, prompt.size() + 3), prompt + "brx");
  // The blank after br shows that Backspace wiped the x from the screen, not just from the typed
  // prefix.
  EXPECT_EQ(rows[4].at(23).substr(17, prompt.size() + 3), prompt + "br ");
  EXPECT_EQ(mf.f.terminal.presented_cursors()[4].column, 18 + static_cast<int>(prompt.size()) + 2);
}

TEST(SectionMenu, TypingSequenceHighlights) {
  struct Step {
    console::Key key;
    int choice;
  };
  // x makes brx, which no title starts with, and entry 3 stays. The two Backspaces shorten the
  // prefix to b without going back to entry 2, which b alone had chosen. Then a makes ba, again
  // the start of no title, and the highlight goes to Beta, the first title with b.
  const std::vector<Step> steps = {{Plain('b'), 2}, {Plain('r'), 3}, {Plain('x'), 3}, {Plain(8), 3},
                                   {Plain(8), 3},   {Plain('a'), 2}, {Plain('q'), 2}};
  MenuFixture mf({"Alpha", "Beta", "Bread"});
  for (const Step& step : steps) mf.f.terminal.Push(step.key);
  mf.f.terminal.Push(Plain(27));
  mf.f.Start();
  // The highlight after each key, read from the attribute of the entries.
  const auto& attrs = mf.f.terminal.presented_attrs();
  // The width is that of the longest title, 5 for Alpha and Bread. It has to match what the menu
  // computes, or the attributes would be read from the wrong cells.
  const MenuLayout l = ComputeMenuLayout(3, 5, 25);
  ASSERT_GE(attrs.size(), steps.size() + 1);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int k = steps[i].choice;
    // Screen 0 comes before any key, so the effect of steps[i] is on screen i + 1. 0x30 is the
    // highlight, black on cyan.
    EXPECT_EQ(attrs[i + 1].at(l.RowOf(k) - 1)[l.ColumnStartOf(k) - 1], 0x30)
        << "after key " << i + 1 << ", entry " << k;
  }
}

// Every character a title can hold is typed: punctuation, digits, the
// letters the text view binds, a question mark.
struct TypedCase {
  std::string typed;
  int choice;
};

class TypeAheadTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypeAheadTest, PunctuationIsTypedToo) {
  // The titles share beginnings, so a key that was dropped would show as a wrong choice: up to
  // "man-db 2." entries 2 and 3 both match, and only the 8 decides for 3.
  MenuFixture mf({"man-pages", "man-db 2.7.0", "man-db 2.8.1", "path.join", "path.basename",
                  "quit? why", "q&a"});
  std::vector<console::Key> keys;
  for (const char c : GetParam().typed) keys.push_back(Plain(static_cast<uint8_t>(c)));
  keys.push_back(Plain(13));
  mf.Start(keys);
  EXPECT_EQ(mf.Choice(), GetParam().choice) << GetParam().typed;
  // The last screen is the one shown before Enter, so it holds the whole echo. It is compared with
  // the text as typed: PATH.J finds path.join but keeps its capitals on the screen.
  const std::string row = mf.f.terminal.presented_rows().back().at(23);
  EXPECT_EQ(row.substr(49, GetParam().typed.size()), GetParam().typed) << "echoed";
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeAheadTest,
                         ::testing::Values(TypedCase{"man-d", 2}, TypedCase{"man-db 2.8", 3},
                                           TypedCase{"path.b", 5}, TypedCase{"PATH.J", 4},
                                           TypedCase{"quit?", 6}, TypedCase{"q&", 7}));

TEST(SectionMenu, FOneShowsTheMenuKeysAndGivesTheMenuBack) {
  MenuFixture mf({"Alpha", "Beta", "Bread"});
  mf.f.terminal.Push(Plain('b'));
  mf.f.terminal.Push(Extended(console::kF1));
  mf.f.terminal.Push(Plain('x'));  // closes the box, and is no letter of the menu
  mf.f.terminal.Push(Plain('r'));
  mf.f.terminal.Push(Plain(13));
  mf.f.Start();
  const auto& rows = mf.f.terminal.presented_rows();
  // Stops the test before rows[2] and rows[3] are read.
  ASSERT_GE(rows.size(), 4u);
  // Before each key: the menu, the menu after b, the box, the menu again.
  const std::vector<std::string>& box = rows[2];
  EXPECT_EQ(box.at(6).substr(25, 28), "The keys of the section menu");
  // Eight entries in two columns of four, in the middle of the ten rows.
  EXPECT_EQ(box.at(11).substr(4, 37), "Up, Down        one title up, down   ");
  EXPECT_EQ(box.at(12).substr(41, 32), "Enter           read the section");
  EXPECT_EQ(box.at(13).substr(41, 30), "Esc             go to the text");
  // The screen after the box equals the one before it, prompt row included, so the x that closed
  // the box was not echoed. The r that follows therefore extends b to br, which is Bread.
  EXPECT_EQ(rows[3], rows[1]) << "the menu back cell for cell";
  EXPECT_TRUE(mf.f.terminal.presented_cursors()[3].visible);
  EXPECT_FALSE(mf.f.terminal.presented_cursors()[2].visible) << "no cursor over the box";
  EXPECT_EQ(mf.Choice(), 3) << "the prefix typed before the box goes on: br";
  EXPECT_EQ(mf.f.view().CurrentLine, 21);
}

TEST(SectionMenu, TheFrameNamesTheKeysThatLeaveIt) {
  MenuFixture mf({"Alpha", "Beta", "Bread"});
  mf.Start({Plain(27)});
  const std::string bottom = mf.f.terminal.presented_rows().front().at(24);
  EXPECT_NE(bottom.find(" Enter reads the section \xFA Esc goes to the text \xFA F1 help "),
            std::string::npos)
      << bottom;
}

TEST(SectionMenu, QMatchingNothingIsEchoedAndKeepsTheChoice) {
  MenuFixture mf({"Alpha", "Beta", "Bread"});
  // Down first moves the choice off entry 1, so keeping it can be told from falling back to the
  // first title.
  mf.Start({Extended(80), Plain('q'), Plain(13)});
  EXPECT_EQ(mf.Choice(), 2);
  const auto& rows = mf.f.terminal.presented_rows();
  EXPECT_EQ(rows.back().at(23).substr(17, 33), "Use arrow keys or type letters: q");
}

TEST(SectionMenu, TheTwentyFirstLetterIsNeitherEchoedNorMatched) {
  // The titles differ only in their 21st character. Twenty letters match both and choose the
  // first; a b that still counted would choose the second.
  MenuFixture mf({"aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaab"});
  std::vector<console::Key> keys(20, Plain('a'));
  keys.push_back(Plain('b'));
  keys.push_back(Plain(13));
  mf.Start(keys);
  EXPECT_EQ(mf.Choice(), 1);
  const std::string row = mf.f.terminal.presented_rows().back().at(23);
  // Reads one cell beyond the twenty letters, where the b would have been echoed.
  EXPECT_EQ(row.substr(49, 21), std::string(20, 'a') + " ");
}

TEST(SectionMenu, TwoColumnMenuOfSeventeenTitles) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 17; ++i) titles.push_back("Title " + std::to_string(i));
  MenuFixture mf(titles);
  // Eight Downs lead to entry 9, the last of the first column. The second column has only 8
  // entries, so Right (77) goes to its last, 17.
  mf.Start({Extended(80), Extended(80), Extended(80), Extended(80), Extended(80), Extended(80),
            Extended(80), Extended(80), Extended(77), Plain(27)});  // entry 9, then Right
  EXPECT_EQ(mf.Choice(), 17);
  const auto& first = mf.f.terminal.presented_rows().front();
  // W = 8: columns at 17 and 57; c1 = 9, B = 13 - 4 = 9.
  EXPECT_EQ(first.at(9).substr(16, 8), "Title 1 ");
  EXPECT_EQ(first.at(17).substr(16, 8), "Title 9 ");
  EXPECT_EQ(first.at(9).substr(56, 8), "Title 10");
  // The second column holds 10..17 on rows 10..17 and ends one row above Title 9.
  EXPECT_EQ(first.at(16).substr(56, 8), "Title 17");
  EXPECT_EQ(first.at(0)[0], '\xDA') << "frame on the screen's edge";
  EXPECT_EQ(first.at(24)[79], '\xD9');
}

TEST(SectionMenu, ThreeColumnMenuCutsTitlesForTheRestOfTheRun) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 31; ++i)
    titles.push_back("A rather long section title " + std::to_string(i));
  MenuFixture mf(titles);
  mf.Start({Plain(27)});
  // The cut is made in the manuscript itself, not just while drawing: 22 characters are left,
  // which drops the word title and the number. Starts 24 columns apart leave 2 blanks between
  // titles.
  EXPECT_EQ(mf.m.Get().SectionTitle(1), "A rather long section ");
  EXPECT_EQ(mf.f.reader.viewer().state().TitleWidth, 22);
  const auto& first = mf.f.terminal.presented_rows().front();
  // c1 = 11, so the entries start on row 13 - 11 div 2 + 1 = 9.
  EXPECT_EQ(first.at(8).substr(5, 22), "A rather long section ");
  EXPECT_EQ(first.at(8).substr(29, 22), "A rather long section ");
  EXPECT_EQ(first.at(8).substr(53, 22), "A rather long section ");
  EXPECT_NE(mf.f.Row(1).find("\x15-A rather long section "), std::string::npos)
      << "the top bar shows the cut title";
}

TEST(SectionMenu, FiftySixTitlesOnTwentyFourRowsStayOffThePromptRow) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 56; ++i) titles.push_back("Title " + std::to_string(i));
  MenuFixture mf(titles, 24,
                 [](TestManuscript& m) { m.Heading("One").Heading("Two").Heading("Three"); });
  mf.Start({Plain(27)});
  const auto& first = mf.f.terminal.presented_rows().front();
  // c1 = 19: entries 1..19 on rows 4..22, below the headings and above the
  // prompt on row 23.
  EXPECT_EQ(first.at(2).substr(37, 5), "Three");
  // Titles of 8 characters still start in columns 6, 30 and 54, the starts for width 22.
  EXPECT_EQ(first.at(3).substr(5, 8), "Title 1 ");
  EXPECT_EQ(first.at(21).substr(5, 8), "Title 19");
  EXPECT_EQ(first.at(21).substr(29, 8), "Title 38");
  EXPECT_EQ(first.at(20).substr(53, 8), "Title 56");  // the third column holds 18
  // Index 0 is the frame, so 16 blanks, the 32 characters of the prompt and an empty echo make 49
  // cells. The check below covers the rest of the row up to the right frame, where a title in the
  // second or third column would show.
  EXPECT_EQ(first.at(22).substr(1, 49),
            std::string(16, ' ') + "Use arrow keys or type letters: " + " ");
  EXPECT_EQ(first.at(22).substr(50, 29), std::string(29, ' '));
}

// Two columns start 40 columns apart, so 38 characters fit between the
// frame and the other column.
TEST(SectionMenu, TwoColumnMenuCutsLongTitlesForTheRestOfTheRun) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 20; ++i) {
    // The leading zero makes all titles 40 characters long, 2 more than fit, and the number in
    // front keeps them distinct after the cut.
    titles.push_back((i < 10 ? "0" : "") + std::to_string(i) + " " + std::string(37, 'x'));
  }
  MenuFixture mf(titles);
  mf.Start({Plain(27)});
  const std::string cut1 = titles[0].substr(0, 38), cut11 = titles[10].substr(0, 38);
  EXPECT_EQ(mf.m.Get().SectionTitle(1), cut1);
  EXPECT_EQ(mf.f.reader.viewer().state().TitleWidth, 38);
  const auto& first = mf.f.terminal.presented_rows().front();
  // c1 = 10, B = 8: entries 1 and 11 on row 9, from columns 2 and 42.
  EXPECT_EQ(first.at(8), "\xB3" + cut1 + "  " + cut11 + "\xB3");
  // Rows 1 and 25 are left out because they hold the corners and the horizontal lines.
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(first.at(row - 1)[0], '\xB3') << "the frame on row " << row;
    EXPECT_EQ(first.at(row - 1)[79], '\xB3') << "the frame on row " << row;
  }
  EXPECT_NE(mf.f.Row(1).find("\x15-" + cut1), std::string::npos)
      << "the top bar shows the cut title";
}

TEST(SectionMenu, OneColumnKeepsTitlesOfFortyCharacters) {
  std::vector<std::string> titles;
  // The closing z is the 40th character, so a title cut by even one would no longer match.
  for (int i = 1; i <= 15; ++i) titles.push_back(std::string(39, 'a' + static_cast<char>(i)) + "z");
  MenuFixture mf(titles);
  mf.Start({Plain(27)});
  EXPECT_EQ(mf.m.Get().SectionTitle(15), titles[14]);
  EXPECT_EQ(mf.f.terminal.presented_rows().front().at(6).substr(20, 40), titles[0]);  // B = 6
}

TEST(SectionMenu, HeadingsAndColoursByStyle) {
  MenuFixture mf({"One", "Two"}, 25, [](TestManuscript& m) {
    m.Heading("The Heading").Heading("Second").MenuStyle(3);
  });
  mf.Start({Plain(27)});
  const auto& rows = mf.f.terminal.presented_rows().front();
  const auto& attrs = mf.f.terminal.presented_attrs().front();
  EXPECT_EQ(rows.at(0).substr(34, 11), "The Heading");
  EXPECT_EQ(attrs.at(0)[34], 0x4E) << "yellow on the menu's background";
  EXPECT_EQ(rows.at(1).substr(37, 6), "Second");
  // Row 6, column 6 is a blank cell away from headings and entries, so it shows the menu's plain
  // background.
  EXPECT_EQ(attrs.at(5)[5], 0x4F) << "style 3: white on red";
  const MenuLayout l = ComputeMenuLayout(2, 3, 25);
  EXPECT_EQ(attrs.at(l.RowOf(1) - 1)[l.ColumnStartOf(1) - 1], 0x70) << "highlight black on grey";
}

TEST(SectionMenu, StyleOutsideOneToThreeBecomesOne) {
  MenuFixture mf({"One", "Two"}, 25, [](TestManuscript& m) { m.MenuStyle(9); });
  mf.Start({Plain(27)});
  // The style is replaced in the manuscript when the menu opens, not just in the colours drawn: 9
  // reads back as 1, shown as white on blue (0x1F).
  EXPECT_EQ(mf.m.Get().MenuStyle(), 1);
  EXPECT_EQ(mf.f.terminal.presented_attrs().front().at(5)[5], 0x1F);
}

TEST(SectionMenu, NoMenuForOneTitle) {
  MenuFixture mf({"Only"});
  // No key is queued here or before M, as neither call is expected to open a menu that waits for
  // one.
  mf.Start({});
  EXPECT_EQ(mf.f.Row(2).substr(0, 7), "Line 1 ");
  EXPECT_TRUE(mf.f.PressPlain('M'));
  EXPECT_EQ(mf.f.Row(2).substr(0, 7), "Line 1 ") << "M does nothing";
}

}  // namespace
}  // namespace quire::testing

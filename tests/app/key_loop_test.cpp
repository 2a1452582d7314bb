/*
 * Drives a whole reader on a headless terminal, key by key, and checks the view, the screen cells
 * and the frames and scroll hints the terminal recorded. A test fills a manuscript, builds the
 * fixture on it and starts it, then presses keys; a press returns false once the reader is to
 * quit. A command that asks something reads its answer from the terminal's queue within the same
 * press, so the answer has to be queued first. The tests cover moves, the pagers' letters,
 * quitting and shutdown, and scrolling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Key;
using console::Plain;

// The row count includes both bars: 25 rows leave 23 text rows and a page step of 22, 50 rows
// leave 48 and 47.
struct MoveCase {
  const char* name;
  int lines;
  uint16_t start_line;   // CurrentLine before the keys
  uint8_t start_offset;  // ColumnOffset before the keys
  std::vector<Key> keys;
  uint16_t current_line;
  uint8_t column_offset;
  int rows = 25;
};

class NavigationTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(NavigationTest, MovesTheView) {
  const MoveCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(c.lines);
  ReaderFixture f(m, c.rows);
  f.Start();
  f.reader.viewer().MoveTo(c.start_line);
  f.view().ColumnOffset = c.start_offset;
  for (const Key& k : c.keys) EXPECT_TRUE(f.Press(k)) << c.name;
  EXPECT_EQ(f.view().CurrentLine, c.current_line) << c.name;
  // Both fields describe the same position, so a move that updates just one of them fails here
  // even when it lands on the right line.
  EXPECT_EQ(f.view().TopLine, c.current_line - 1) << c.name;
  EXPECT_EQ(f.view().ColumnOffset, c.column_offset) << c.name;
}

// With 100 lines and 25 rows, End gives 100 - 23 + 1 = 78, with 50 rows 100 - 48 + 1 = 53. A page
// down from 67 gives 67 + 22 = 89; from 89 it would pass the end and is refused. Single columns
// stop at 186, but a Tab may still start from 185 and so reaches 193. The plain-letter cases guard
// against comparing codes alone: H has the code 72 of Up, K the 75 of Left.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationTest,
    ::testing::Values(
        MoveCase{"PgDn near the end", 100, 67, 0, {Extended(81)}, 89, 0},
        MoveCase{"no PgDn past the end", 100, 89, 0, {Extended(81)}, 89, 0},
        MoveCase{"no Down once the last line is above the bottom row",
                 100,
                 89,
                 0,
                 {Extended(80), Plain(' ')},
                 89,
                 0},
        MoveCase{"End puts the last line on the bottom row", 100, 1, 0, {Extended(79)}, 78, 0},
        // After End a page more would reach exactly the last line.
        MoveCase{"no PgDn after End", 100, 1, 0, {Extended(79), Extended(81)}, 78, 0},
        MoveCase{"no Down or Space after End",
                 100,
                 1,
                 0,
                 {Extended(79), Extended(80), Plain(' ')},
                 78,
                 0},
        MoveCase{"no PgDn after End, 50 rows", 100, 1, 0, {Extended(79), Extended(81)}, 53, 0, 50},
        MoveCase{"no Down or Space after End, 50 rows",
                 100,
                 1,
                 0,
                 {Extended(79), Extended(80), Plain(' ')},
                 53,
                 0,
                 50},
        MoveCase{"Ctrl-PgDn is End", 100, 1, 0, {Extended(118)}, 78, 0},
        MoveCase{"Ctrl-PgUp is Home", 100, 50, 0, {Extended(132)}, 1, 0},
        MoveCase{"PgUp from line 23", 100, 23, 0, {Extended(73)}, 1, 0},
        MoveCase{"PgUp from line 10 jumps to the top", 100, 10, 0, {Extended(73)}, 1, 0},
        MoveCase{"PgUp from line 50", 100, 50, 0, {Extended(73)}, 28, 0},
        MoveCase{"Up and Down", 100, 5, 0, {Extended(72), Extended(72), Extended(80)}, 4, 0},
        MoveCase{"no Up at the top", 100, 1, 0, {Extended(72)}, 1, 0},
        MoveCase{"Space steps down", 100, 1, 0, {Plain(' ')}, 2, 0},
        MoveCase{"short manuscript: nothing moves",
                 20,
                 1,
                 0,
                 {Extended(79), Extended(118), Extended(81), Extended(80), Plain(' ')},
                 1,
                 0},
        MoveCase{"Right stops at 186",
                 10,
                 1,
                 184,
                 {Extended(77), Extended(77), Extended(77), Extended(77)},
                 1,
                 186},
        MoveCase{"Tab from 185 reaches 193 and no further",
                 10,
                 1,
                 185,
                 {Plain(9), Plain(9), Extended(77)},
                 1,
                 193},
        MoveCase{"Shift-Tab from 193", 10, 1, 193, {Extended(15)}, 1, 185},
        MoveCase{"Shift-Tab from 5", 10, 1, 5, {Extended(15)}, 1, 0},
        MoveCase{"Left stops at 0", 10, 1, 1, {Extended(75), Extended(75)}, 1, 0},
        MoveCase{"plain V is not Ctrl-PgDn", 100, 1, 0, {Plain('V'), Plain('v')}, 1, 0},
        MoveCase{"plain H and K are not Up and Left", 100, 5, 3, {Plain('H'), Plain('K')}, 5, 3},
        // The pagers' letters, beside the keys they stand for.
        MoveCase{"j and k are Down and Up", 100, 5, 0, {Plain('j'), Plain('j'), Plain('k')}, 6, 0},
        MoveCase{"no k at the top", 100, 1, 0, {Plain('k')}, 1, 0},
        MoveCase{
            "no j once the last line is above the bottom row", 100, 89, 0, {Plain('j')}, 89, 0},
        MoveCase{"b is PgUp", 100, 50, 0, {Plain('b')}, 28, 0},
        MoveCase{"b from line 10 jumps to the top", 100, 10, 0, {Plain('b')}, 1, 0},
        MoveCase{"g is Home", 100, 50, 7, {Plain('g')}, 1, 7},
        MoveCase{"< is Home", 100, 50, 7, {Plain('<')}, 1, 7},
        MoveCase{"G is End", 100, 1, 7, {Plain('G')}, 78, 7},
        MoveCase{"> is End", 100, 1, 7, {Plain('>')}, 78, 7},
        MoveCase{
            "short manuscript: G and > move nothing", 20, 1, 0, {Plain('G'), Plain('>')}, 1, 0},
        MoveCase{"capital J, K and B are nothing",
                 100,
                 50,
                 3,
                 {Plain('J'), Plain('K'), Plain('B')},
                 50,
                 3}));

// Each letter of the pagers does exactly what its key does: the same frames
// shown, the same screen and view after it.
struct AliasCase {
  const char* name;
  // The alias is pressed in one reader and the key in the other; everything else about the two is
  // set up alike.
  Key alias;
  Key key;
  uint16_t start_line;
  std::string found_first;  // a search done first in both readers, if any
  std::string typed;        // what the command then reads, in both readers
};

class AliasTest : public ::testing::TestWithParam<AliasCase> {};

TEST_P(AliasTest, ActsAsTheKeyItStandsFor) {
  const AliasCase& c = GetParam();
  SCOPED_TRACE(c.name);
  TestManuscript m1, m2;
  m1.NumberedLines(100).Line("Line 1000, the last");
  m2.NumberedLines(100).Line("Line 1000, the last");
  // Two complete readers are needed because a command changes its view and screen; running both
  // keys in one reader would start the second from the first one's result.
  ReaderFixture by_alias(m1), by_key(m2);
  for (ReaderFixture* f : {&by_alias, &by_key}) {
    f->Start();
    f->reader.viewer().MoveTo(c.start_line);
    // MoveTo leaves the old text on the screen, so it is redrawn to match the new position before
    // the command runs.
    f->reader.viewer().RedrawText();
    if (!c.found_first.empty()) {
      // The first Enter ends the search text and a second one follows for the rest of the dialog.
      // Both are queued before F, which reads them before its press returns.
      f->terminal.PushText(c.found_first + "\r\r");
      f->PressPlain('F');
    }
    f->terminal.PushText(c.typed);
    // Drops the frames and hints of the preparation, so that the comparisons below see those of
    // the command alone.
    f->terminal.ClearRecords();
  }
  EXPECT_TRUE(by_alias.Press(c.alias));
  EXPECT_TRUE(by_key.Press(c.key));
  // An alias that did nothing would leave the typed text in the queue.
  EXPECT_EQ(by_alias.terminal.pending_keys(), 0u) << "the command read what was typed";
  EXPECT_EQ(by_alias.view().CurrentLine, by_key.view().CurrentLine);
  EXPECT_EQ(by_alias.view().ColumnOffset, by_key.view().ColumnOffset);
  EXPECT_EQ(by_alias.console.state().cells, by_key.console.state().cells);
  // Equal final cells are not enough: the frames, hints and delays show that both commands took
  // the same course to get there.
  EXPECT_EQ(by_alias.terminal.presented_rows(), by_key.terminal.presented_rows());
  EXPECT_EQ(by_alias.terminal.presented_attrs(), by_key.terminal.presented_attrs());
  EXPECT_EQ(by_alias.terminal.scroll_hints(), by_key.terminal.scroll_hints());
  EXPECT_EQ(by_alias.terminal.total_delay_ms(), by_key.terminal.total_delay_ms());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AliasTest,
    ::testing::Values(
        AliasCase{"j is Down", Plain('j'), Extended(console::kDown), 5, "", ""},
        AliasCase{"k is Up", Plain('k'), Extended(console::kUp), 5, "", ""},
        AliasCase{"b is PgUp", Plain('b'), Extended(console::kPgUp), 50, "", ""},
        AliasCase{"g is Home", Plain('g'), Extended(console::kHome), 50, "", ""},
        AliasCase{"< is Home", Plain('<'), Extended(console::kHome), 50, "", ""},
        AliasCase{"G is End", Plain('G'), Extended(console::kEnd), 5, "", ""},
        AliasCase{"> is End", Plain('>'), Extended(console::kEnd), 5, "", ""},
        AliasCase{"/ is F", Plain('/'), Plain('F'), 1, "", "line 1000\r\r"},
        AliasCase{"/ is F, also when nothing is found", Plain('/'), Plain('F'), 1, "", "absent\rl"},
        AliasCase{"n is R", Plain('n'), Plain('R'), 1, "line 5", ""},
        AliasCase{"n is R, also when nothing more is found", Plain('n'), Plain('R'), 1, "line 1000",
                  ""},
        AliasCase{"n without a search is R without one", Plain('n'), Plain('R'), 1, "", ""}));

// Letters that a pager binds and this reader does not: N searches backwards
// there, and the search here goes forward only.
TEST(KeyLoop, CapitalNIsNoRepeat) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.terminal.PushText("line 5\r\r");
  f.PressPlain('F');
  ASSERT_EQ(f.view().CurrentLine, 1) << "line 5 stands on row 6";
  f.terminal.ClearRecords();
  EXPECT_TRUE(f.PressPlain('N'));
  EXPECT_EQ(f.view().CurrentLine, 1);
  EXPECT_EQ(f.terminal.present_count(), 0) << "nothing searched, nothing shown";
  f.PressPlain('n');
  EXPECT_EQ(f.view().CurrentLine, 40) << "n repeats: line 50 on row 12";
}

TEST(KeyLoop, QuitKeys) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  // Extended keys carry their own flag beside the code: 81 is PgDn when extended and Q when plain,
  // and the loop must look at both.
  EXPECT_TRUE(f.PressExtended(81)) << "PgDn has the code of Q but never quits";
  EXPECT_TRUE(f.PressExtended(16)) << "nor does Alt-Q";
  EXPECT_FALSE(f.PressPlain('q'));
  EXPECT_FALSE(f.PressPlain('Q'));
}

TEST(KeyLoop, RunEndsOnQAndShutsDown) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  // Run returns only when the reader quits, so its keys are queued beforehand, with q as the last.
  f.terminal.Push(Extended(81));
  f.terminal.Push(Plain('q'));
  f.reader.Run(std::nullopt);
  EXPECT_EQ(f.view().CurrentLine, 23);
  EXPECT_EQ(f.console.state().cursor_shape, (console::CursorShape{6, 7})) << "cursor shown";
  EXPECT_EQ(f.Row(1), std::string(80, ' ')) << "screen cleared";
  EXPECT_EQ(f.Attr(1, 1), 0x07);
}

// The screen is cleared in the attribute the console had when the reader
// started, whatever the scheme's colours: a terminal without a second
// screen leaves that clear to the shell.
TEST(KeyLoop, ShutDownClearsInTheAttributeFoundAtStart) {
  // The 0x1E case tells an attribute that was really saved from a fixed 0x07, which would pass the
  // first two.
  const struct {
    uint8_t scheme;
    uint8_t attr_at_start;
  } cases[] = {{10, 0x07}, {17, 0x07}, {0, 0x1E}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "scheme " << int{c.scheme} << ", found 0x" << std::hex << int{c.attr_at_start});
    TestManuscript m;
    m.NumberedLines(100).ColourScheme(c.scheme);
    ReaderFixture f(m);
    // Set after the fixture is built but before Run, so the reader has to take the attribute when
    // it starts, not when it is constructed.
    f.console.SetOutputAttr(c.attr_at_start);
    f.terminal.Push(Extended(81));
    f.terminal.Push(Plain('q'));
    f.reader.Run(std::nullopt);
    // If the scheme's text colour equalled the attribute found at start, the checks below could
    // not tell which of them cleared the screen.
    ASSERT_NE(f.reader.viewer().palette().NormalColour, c.attr_at_start);
    EXPECT_EQ(f.console.OutputAttr(), c.attr_at_start);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(f.Row(row), std::string(80, ' ')) << "row " << row;
      for (int column = 1; column <= 80; ++column) {
        // An assertion, not an expectation: it stops at the first wrong cell instead of reporting
        // up to 2000.
        ASSERT_EQ(f.Attr(column, row), c.attr_at_start) << "column " << column << " row " << row;
      }
    }
  }
}

struct QuitCase {
  std::vector<Key> keys;  // after Esc
  bool quits;
};

class QuitQuestionTest : public ::testing::TestWithParam<QuitCase> {};

// The keys are queued before Esc because the question reads them within that one press. The bottom
// row is captured first, to compare it once the question is gone.
TEST_P(QuitQuestionTest, AnswersAndIgnoredKeys) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  for (const Key& k : GetParam().keys) f.terminal.Push(k);
  const std::string bar = f.Row(25);
  const bool go_on = f.PressPlain(27);
  EXPECT_EQ(go_on, !GetParam().quits);
  // A yes leads to the end of the reader, so a restored bar and a hidden cursor are required only
  // when reading goes on.
  if (go_on) {
    EXPECT_EQ(f.Row(25), bar) << "the question is removed";
    EXPECT_EQ(f.console.state().cursor_shape, (console::CursorShape{14, 0})) << "cursor hidden";
  }
}

// A key that is no answer leaves the question waiting, so the rows that test ignored keys end in a
// real answer. In the extended row that is a plain n: had one of the keys before it counted as Y
// or Enter, the reader would quit.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitQuestionTest,
    ::testing::Values(QuitCase{{Plain(13)}, true}, QuitCase{{Plain('y')}, true},
                      QuitCase{{Plain('Y')}, true}, QuitCase{{Plain(27)}, false},
                      QuitCase{{Plain('n')}, false}, QuitCase{{Plain('N')}, false},
                      // Extended keys whose codes fold to Y, N or Enter are ignored.
                      QuitCase{{Extended(21), Extended(49), Extended(13), Extended(59), Plain('n')},
                               false},
                      QuitCase{{Plain('x'), Plain(' '), Plain('y')}, true}));

TEST(QuitQuestion, ShowsTheQuestionWithTheCursorOnY) {
  TestManuscript m;
  m.NumberedLines(100).ColourScheme(12);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Plain('N'));
  // Look at the screen while the question waits: the headless terminal
  // presents the screen before every key read.
  f.PressPlain(27);
  // The last frame is the one shown just before N was read, so it still has the question, although
  // the screen itself has been restored by now. Frames count rows from 0: index 24 is screen row
  // 25.
  const auto& frames = f.terminal.presented_rows();
  ASSERT_FALSE(frames.empty());
  const std::string asked = frames.back().at(24);
  // The question takes 17 columns and the 63 blanks fill the row to 80.
  EXPECT_EQ(asked, "  Quit? (Y/N) Y  " + std::string(63, ' ')) << "nothing of the bar beside it";
  EXPECT_EQ(f.terminal.presented_attrs().back().at(24),
            console::HeadlessTerminal::AttrRow(80, 0x07));
}

TEST(OneLineScroll, ScrollsTheTextRowsAndDrawsOneNewRow) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.PressExtended(console::kDown);
  EXPECT_EQ(f.Row(2).substr(0, 7), "Line 2 ");
  EXPECT_EQ(f.Row(24).substr(0, 7), "Line 24");
  // Index 64 is column 65, where the hint begins after the 64 columns of label and title.
  EXPECT_EQ(f.Row(1).substr(64), "         <I>nfo ") << "bars untouched";
  f.PressExtended(console::kUp);
  EXPECT_EQ(f.Row(2).substr(0, 7), "Line 1 ");
  EXPECT_EQ(f.Row(24).substr(0, 7), "Line 23");
  // Asserted before the hints are indexed. A hint names the first and last row and the shift:
  // negative when the text moves up (Down), positive when it moves down (Up).
  ASSERT_EQ(f.terminal.scroll_hints().size(), 2u);
  EXPECT_EQ(f.terminal.scroll_hints()[0], (console::HeadlessTerminal::ScrollHintCall{2, 24, -1}));
  EXPECT_EQ(f.terminal.scroll_hints()[1], (console::HeadlessTerminal::ScrollHintCall{2, 24, 1}));
}

// A page move that keeps lines in view moves them with the text rows (the
// terminal may scroll them) and ends on the screen a redraw there draws.
TEST(PageMoves, ScrollTheLinesTheyKeep) {
  using Hint = console::HeadlessTerminal::ScrollHintCall;
  const struct {
    const char* name;
    uint16_t start_line;
    Key key;
    std::vector<Hint> hints;
  } cases[] = {
      {"PgDn", 1, Extended(console::kPgDn), {{2, 24, -22}}},
      {"PgUp", 50, Extended(console::kPgUp), {{2, 24, 22}}},
      {"Home from near the top", 10, Extended(console::kHome), {{2, 24, 9}}},
      {"Home from afar", 60, Extended(console::kHome), {}},
      {"End from afar", 1, Extended(console::kEnd), {}},
      {"End from near the end", 70, Extended(console::kEnd), {{2, 24, -8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestManuscript m1, m2;
    m1.NumberedLines(100);
    m2.NumberedLines(100);
    ReaderFixture moved(m1), drawn(m2);
    moved.Start();
    moved.reader.viewer().MoveTo(c.start_line);
    moved.reader.viewer().RedrawText();
    // Clears what starting and redrawing recorded, so the hints compared are those of the key.
    moved.terminal.ClearRecords();
    EXPECT_TRUE(moved.Press(c.key));
    EXPECT_EQ(moved.terminal.scroll_hints(), c.hints);
    drawn.Start();
    // The second reader takes its line from the first, so this compares drawing and not the target
    // of the move, which NavigationTest checks.
    drawn.reader.viewer().MoveTo(moved.view().CurrentLine);
    drawn.reader.viewer().RedrawText();
    // The move also updates the position in the bar, which MoveTo and RedrawText do not; without
    // this call the bars would differ.
    drawn.reader.viewer().DrawPosition();
    EXPECT_EQ(moved.console.state().cells, drawn.console.state().cells);
  }
}

}  // namespace
}  // namespace quire::testing

/*
 * Drives the reader's find and repeat commands with queued keys and checks the view, highlighting,
 * bottom row and search state they leave. Keys for the prompts must be queued before the command
 * key is pressed, because the press runs the whole command and takes its answers from that queue.
 * The search state outlives a command, so a later repeat or find in the same test starts from what
 * the earlier one left. Delays and presented rows are read from the terminal's records, and tests
 * that depend on pacing supply their own clock.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Key;
using console::Plain;

// Keys that type `text` at the prompt, confirm it, and answer the
// global/local question with `scope` (13 for the default).
std::vector<Key> FindKeys(const std::string& text, uint8_t scope) {
  std::vector<Key> keys;
  // Each byte becomes a key of its own, so a character of several bytes would arrive as several
  // keys.
  for (char c : text) keys.push_back(Plain(static_cast<uint8_t>(c)));
  keys.push_back(Plain(13));
  // The scope key goes last because Enter has to end the text field before the question is asked.
  // An empty text still gives two keys.
  keys.push_back(Plain(scope));
  return keys;
}

struct SearchFixture {
  explicit SearchFixture(TestManuscript& m, int rows = 25) : f(m, rows) {
    // Esc has to be queued before Start, which runs the menu. With a single title none is pushed,
    // as it would stay queued and cancel the first prompt instead.
    if (m.Get().TitleCount() > 1) f.terminal.Push(Plain(27));  // leave the start-up menu
    f.Start();
  }
  void Find(const std::string& text, uint8_t scope = 13) {
    for (const Key& k : FindKeys(text, scope)) f.terminal.Push(k);
    f.PressPlain('f');
  }
  void Repeat() { f.PressPlain('r'); }
  // Gives the live state by reference, so a test can also alter it between two commands.
  search::SearchState& state() { return f.reader.search().state(); }
  // Columns of `row` shown in the found colour.
  std::vector<int> FoundColumns(int row) {
    std::vector<int> cols;
    // Columns count from 1 as on the screen. A row without the found colour gives an empty list,
    // so comparing with a Span also proves that no other cell is coloured.
    for (int x = 1; x <= 80; ++x) {
      if (f.Attr(x, row) == f.palette().FoundColour) cols.push_back(x);
    }
    return cols;
  }
  ReaderFixture f;
};

std::vector<int> Span(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

TEST(Find, PutsTheMatchOnRowTwelveAndHighlightsIt) {
  TestManuscript m;
  m.NumberedLines(299).Line("here is the NeeDle text").NumberedLines(100);
  SearchFixture s(m);
  s.Find("needle");
  EXPECT_EQ(s.f.view().TopLine, 289);
  EXPECT_EQ(s.f.view().CurrentLine, 290);
  EXPECT_EQ(s.f.Row(12).substr(0, 23), "here is the NeeDle text");
  EXPECT_EQ(s.FoundColumns(12), Span(13, 18));
  EXPECT_EQ(s.state().SearchText, "needle");
  // The text is kept as typed for the next prompt, while the pattern is its case fold, which is
  // what gets matched.
  EXPECT_EQ(s.state().SearchPattern, "NEEDLE");
  EXPECT_EQ(s.f.Row(25).substr(0, 4), " L: ") << "bars back";
}

struct PlaceCase {
  int line;
  uint16_t top_line;
  int row;
};

class MatchPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(MatchPlaceTest, EarlyLinesStayWhereTheyAre) {
  const PlaceCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(c.line - 1).Line("target").NumberedLines(400);
  SearchFixture s(m);
  s.Find("target");
  EXPECT_EQ(s.f.view().TopLine, c.top_line);
  EXPECT_EQ(s.f.Row(c.row).substr(0, 6), "target");
}

TEST(Unsuccessful, AKeyEndsTheMessageAtOnceAndIsLeftForTheKeyLoop) {
  TestManuscript m;
  m.NumberedLines(100);
  SearchFixture s(m);
  for (const Key& k : FindKeys("absent", 13)) s.f.terminal.Push(k);
  // Holds back the key behind it until the reader waits for input, so PgDn can't be taken by the
  // prompts or the scan.
  s.f.terminal.PushPauseUntilBlocked();  // typed while the message shows
  s.f.terminal.Push(Extended(console::kPgDn));
  s.f.PressPlain('f');
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 0) << "no time waited";
  EXPECT_EQ(s.f.terminal.presented_rows().back().at(24).substr(25, 30),
            "- Global search unsuccessful -")
      << "the message was shown";
  EXPECT_EQ(s.f.Row(25).substr(0, 4), " L: ") << "the bars back";
  // The key that cut the message short must still be queued, neither swallowed by the message nor
  // acted on yet.
  ASSERT_EQ(s.f.terminal.pending_keys(), 1u);
  // The code is read first, as ExtendedKey tells about the key just read. The pair then rebuilds
  // PgDn for the dispatch.
  const uint8_t code = s.f.console.ReadKeyCode();
  s.f.Press(console::Key{code, s.f.console.ExtendedKey()});
  EXPECT_EQ(s.f.view().CurrentLine, 23) << "the key acts as ever";
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchPlaceTest,
                         ::testing::Values(PlaceCase{1, 0, 2}, PlaceCase{5, 0, 6},
                                           PlaceCase{10, 0, 11}, PlaceCase{11, 0, 12},
                                           PlaceCase{12, 1, 12}, PlaceCase{300, 289, 12}));

TEST(Find, TheViewIsNotClampedAtTheEnd) {
  TestManuscript m;
  m.NumberedLines(99).Line("last one");
  SearchFixture s(m);
  s.Find("last");
  EXPECT_EQ(s.f.view().TopLine, 89);
  EXPECT_EQ(s.f.Row(12).substr(0, 8), "last one");
  EXPECT_EQ(s.f.Row(13), std::string(80, ' '));
}

struct MatchCase {
  const char* name;
  std::string line;  // stored bytes
  std::string typed;
  uint8_t margin;
  uint8_t offset;          // ColumnOffset before the search
  std::vector<int> found;  // highlighted columns on the match row
  uint8_t column_offset;   // ColumnOffset after it
};

class HighlightTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HighlightTest, RecoloursExactlyTheCellsOfTheFoundText) {
  const MatchCase& c = GetParam();
  TestManuscript m;
  m.LeftMargin(c.margin).Line(c.line).NumberedLines(30);
  SearchFixture s(m);
  // Set after the fixture has started the reader and before the search, so that the search meets a
  // view already scrolled.
  s.f.view().ColumnOffset = c.offset;
  s.Find(c.typed);
  ASSERT_EQ(s.f.view().TopLine, 0) << c.name;
  EXPECT_EQ(s.FoundColumns(2), c.found) << c.name;
  EXPECT_EQ(s.f.view().ColumnOffset, c.column_offset) << c.name;
}

// A needle behind these takes columns 78 to 83, half of it past column 80. Scrolling by 11 puts
// its last cell on column 72 and its first on 67.
const std::string kDots77(77, '.');
// A needle behind these takes columns 150 to 155. From an unscrolled view the offset becomes 155 -
// 72 = 83; from offset 160 the match lies to the left, and 150 - 10 = 140 puts its first cell on
// column 10.
const std::string kDots149(149, '.');

// A match outside the columns shown brings the view sideways just far
// enough to show it whole with eight columns beside it: its last cell on
// column 72, or its first on column 10 (or the row unscrolled).
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightTest,
    ::testing::Values(
        MatchCase{"start of a line with a margin", "word here", "word", 3, 0, Span(4, 7), 0},
        MatchCase{"a word split by a style code", "a bo\x06ld word", "bold", 0, 0, Span(3, 6), 0},
        MatchCase{"text that comes from a token",
                  "in\x84"
                  "cat",
                  "the c", 0, 0, Span(4, 8), 0},
        MatchCase{"a tab matches eight blanks", "a\tb", "a        b", 0, 0, Span(1, 10), 0},
        MatchCase{"after a section mark", "~x~ needle", "needle", 0, 0, Span(3, 8), 0},
        MatchCase{"on a row scrolled sideways", "0123456789 needle", "needle", 0, 5, Span(7, 12),
                  5},
        MatchCase{"partly scrolled out of view", "needle and more", "needle", 0, 3, Span(1, 6), 0},
        MatchCase{"in a token cut by the left edge", "\x88s here", "thing", 0, 2, Span(1, 5), 0},
        MatchCase{"over a tab cut by the left edge", "a\tb", "a        b", 0, 3, Span(1, 10), 0},
        MatchCase{"partly beyond column 80", kDots77 + "needle", "needle", 0, 0, Span(67, 72), 11},
        MatchCase{"ending on column 80", std::string(74, '.') + "needle", "needle", 0, 0,
                  Span(75, 80), 0},
        MatchCase{"at column 150", kDots149 + "needle", "needle", 0, 0, Span(67, 72), 83},
        MatchCase{"at column 150 of a row scrolled further", kDots149 + "needle", "needle", 0, 160,
                  Span(10, 15), 140},
        MatchCase{"left of a row scrolled sideways", std::string(19, '.') + "needle", "needle", 0,
                  100, Span(10, 15), 10},
        MatchCase{"near the start, left of the view", "a needle", "needle", 2, 40, Span(5, 10), 0},
        // The section mark counts in the plain text but takes no column;
        // tokens take as many columns as they have characters.
        MatchCase{"behind a section mark", "~" + kDots149 + "needle", "needle", 0, 0, Span(67, 72),
                  83},
        MatchCase{"behind tokens", std::string(30, '\x84') + "needle", "needle", 0, 0, Span(67, 72),
                  84},
        MatchCase{"behind the margin", kDots77 + "needle", "needle", 10, 0, Span(67, 72), 21},
        // A token is drawn whole or not at all at the right edge.
        MatchCase{"in a token that does not fit", std::string(76, '.') + "\x88", "thin", 0, 0,
                  Span(69, 72), 8},
        MatchCase{"as far right as the view goes", std::string(190, '.') + "needle", "needle", 80,
                  0, Span(78, 80), 193},
        MatchCase{"lower case typed finds capitals", "A NEEDLE", "nEEdle", 0, 0, Span(3, 8), 0}));

TEST(Find, ScopeQuestionAndLocalRange) {
  TestManuscript m;
  m.Section(1, "One").Section(20, "Two").Section(40, "Three");
  m.NumberedLines(10)
      .Line("needle in one")
      .NumberedLines(19)
      .Line("needle in two")
      .NumberedLines(40);
  SearchFixture s(m);
  s.f.reader.viewer().MoveTo(20);
  s.Find("needle", 'l');
  EXPECT_FALSE(s.state().GlobalSearch);
  EXPECT_EQ(s.state().range, (manuscript::LineRange{20, 39}));
  EXPECT_EQ(s.f.Row(12).substr(0, 13), "needle in two");
}

TEST(Find, QuestionsShowTheLastAnswersAsDefaults) {
  TestManuscript m;
  m.NumberedLines(50);
  SearchFixture s(m);
  s.Find("Line 7", 'l');
  s.f.terminal.Push(Plain(13));  // keep the text
  s.f.terminal.Push(Plain(27));  // and cancel at the question
  s.f.PressPlain('F');
  const auto& rows = s.f.terminal.presented_rows();
  // Cancelling adds no further present, so the last record is the scope question and the one
  // before it the text field.
  const std::string field = rows[rows.size() - 2].at(24);
  EXPECT_EQ(field.substr(0, 21), " Text to find: Line 7");
  EXPECT_EQ(rows.back().at(24).substr(0, 31), " <G>lobal or <L>ocal search? L ");
}

// Esc comes before Enter here, so the typed text is dropped and both the text and its pattern stay
// those of the last confirmed search.
TEST(Find, EscAtThePromptKeepsTheOldTextAndSearchesNothing) {
  TestManuscript m;
  m.NumberedLines(50);
  SearchFixture s(m);
  s.Find("Line 30");
  ASSERT_EQ(s.f.view().CurrentLine, 20);
  s.f.terminal.PushText("other");
  s.f.terminal.Push(Plain(27));
  s.f.PressPlain('f');
  EXPECT_EQ(s.state().SearchText, "Line 30");
  EXPECT_EQ(s.state().SearchPattern, "LINE 30");
  EXPECT_EQ(s.f.view().CurrentLine, 20);
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 0);
}

TEST(Find, EscAtTheScopeQuestionSetsTheRangeButSearchesNothing) {
  TestManuscript m;
  m.Section(1, "One").Section(30, "Two").NumberedLines(60);
  SearchFixture s(m);
  s.Find("Line 5", 'g');
  ASSERT_EQ(s.f.view().CurrentLine, 1);
  for (const Key& k : FindKeys("Line 40", 27)) s.f.terminal.Push(k);
  s.f.PressPlain('f');
  EXPECT_EQ(s.state().SearchText, "Line 40") << "the confirmed text is kept";
  EXPECT_EQ(s.f.view().CurrentLine, 1) << "nothing searched";
  EXPECT_EQ(s.f.reader.prompts().PromptExitKey(), 27);
}

struct MessageCase {
  bool repeat;
  uint8_t scope;
  std::string message;
};

class UnsuccessfulTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(UnsuccessfulTest, CentredMessageForASecondAndAHalf) {
  const MessageCase& c = GetParam();
  TestManuscript m;
  m.Section(1, "One").Section(5, "Two").NumberedLines(30).Line("only here");
  SearchFixture s(m);
  s.f.reader.viewer().MoveTo(10);  // in section Two, lines 5..31
  if (c.repeat) {
    s.Find("only", c.scope);  // matches the last line; the repeat then fails
    s.Repeat();
  } else {
    s.Find("absent", c.scope);
  }
  const std::string row = s.f.terminal.presented_rows().back().at(24);
  // The division rounds down, so an odd remainder puts the extra blank on the right: the 29
  // characters of the local message get 25 blanks before and 26 after.
  const std::size_t start = (80 - c.message.size()) / 2;
  EXPECT_EQ(row,
            std::string(start, ' ') + c.message + std::string(80 - start - c.message.size(), ' '));
  EXPECT_EQ(s.f.terminal.presented_attrs().back().at(24)[start], 0x0E);
  // No key is queued to cut the message short, so its full time is recorded.
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 1500);
  EXPECT_EQ(s.f.Row(25).substr(0, 4), " L: ") << "bars back afterwards";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsuccessfulTest,
    ::testing::Values(MessageCase{false, 'G', "- Global search unsuccessful -"},
                      MessageCase{false, 'L', "- Local search unsuccessful -"},
                      MessageCase{true, 'G', "- Repeat (global) search unsuccessful -"},
                      MessageCase{true, 'L', "- Repeat (local) search unsuccessful -"}));

TEST(Repeat, FindsTheNextMatchAndFailsAfterTheLastLineOfTheRange) {
  TestManuscript m;
  m.NumberedLines(20).Line("word one").NumberedLines(20).Line("word two").NumberedLines(5);
  SearchFixture s(m);
  s.Find("word");
  EXPECT_EQ(s.f.view().CurrentLine, 11);
  s.Repeat();
  EXPECT_EQ(s.f.view().CurrentLine, 32);
  EXPECT_EQ(s.state().ResumeLine, 43);
  s.Repeat();
  EXPECT_EQ(s.f.view().CurrentLine, 32) << "no further match: the view stays";
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 1500);
  // The typed word replaces the one offered by the prompt instead of being added to it.
  s.Find("word");
  EXPECT_EQ(s.f.view().CurrentLine, 11) << "a new Find starts at the range's first line";
}

TEST(Repeat, RIsIgnoredWithoutSearchTextAndAfterAnEmptyText) {
  TestManuscript m;
  m.NumberedLines(40);
  SearchFixture s(m);
  s.Repeat();
  // Also relies on the fixture's start leaving no present in the records.
  EXPECT_EQ(s.f.terminal.presented_rows().size(), 0u) << "nothing asked, nothing shown";
  s.Find("");
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 1500) << "an empty text finds nothing";
  s.Repeat();
  // The total is cumulative: a second failed search would have raised it to 3000.
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 1500) << "R does nothing afterwards";
}

TEST(Repeat, AfterAnOutputCommandSearchesTheRangeOfTheLastFind) {
  TestManuscript m;
  m.Section(1, "One")
      .Section(30, "Two")
      .NumberedLines(29)
      .Line("x in two")
      .NumberedLines(19)
      .Line("x again")
      .NumberedLines(5);
  SearchFixture s(m);
  s.Find("x ", 'g');
  ASSERT_EQ(s.f.view().CurrentLine, 20);
  // Queued first because ChooseOutputScope reads its answer from the terminal.
  s.f.terminal.Push(Plain('c'));  // the screen scope: lines 20..42
  s.f.reader.scope().ChooseOutputScope();
  ASSERT_EQ(s.f.reader.scope().range(), (manuscript::LineRange{20, 42}));
  s.Repeat();
  EXPECT_EQ(s.f.view().CurrentLine, 40) << "line 50, outside the screen scope";
}

TEST(Repeat, BeforeAnyMatchStartsAtTheRangesFirstLine) {
  TestManuscript m;
  m.NumberedLines(5).Line("abc").NumberedLines(5);
  SearchFixture s(m);
  s.Find("zzz");
  // Written in capitals because the pattern is compared with folded text. The failed search left
  // no resume line, so the repeat has to fall back on the start of the range.
  s.state().SearchPattern = "ABC";  // as if the text had been changed without a match
  s.Repeat();
  EXPECT_EQ(s.f.view().TopLine, 0);
  EXPECT_EQ(s.FoundColumns(7).size(), 3u);
}

TEST(Scan, ProgressFigureOnLine160Of400) {
  TestManuscript m;
  m.NumberedLines(400);
  SearchFixture s(m);
  // A slow scan: a tenth of a second between keyboard polls.
  auto now = std::chrono::steady_clock::time_point{};
  // Each reading moves the time on by 150 ms, more than the 100 ms between progress presents, so
  // no poll is skipped for pacing.
  s.f.reader.search().SetClock([&] { return now += std::chrono::milliseconds(150); });
  for (const Key& k : FindKeys("absent", 13)) s.f.terminal.Push(k);
  s.f.terminal.Push(Plain('x'));  // typed during the scan: consumed and ignored
  s.f.PressPlain('f');
  // Presents during the scan happen at each keyboard poll (lines 80..400).
  const auto& rows = s.f.terminal.presented_rows();
  bool seen = false;
  for (const auto& r : rows) {
    if (r.at(24) == " Searching ( 40%) " + std::string(62, ' ')) seen = true;
  }
  EXPECT_TRUE(seen) << "the figure, and nothing of the bar beside it";
  EXPECT_EQ(s.f.terminal.pending_keys(), 0u);
}

TEST(Scan, NoFigureWhenNoLineNumberIsAMultipleOfEighty) {
  TestManuscript m;
  m.NumberedLines(79);
  SearchFixture s(m);
  s.Find("absent");
  for (const auto& r : s.f.terminal.presented_rows()) {
    EXPECT_NE(r.at(24).substr(0, 12), " Searching (") << "no poll, so no present mid-scan";
  }
}

TEST(Scan, EscDuringALongScanEndsItSilently) {
  TestManuscript m;
  m.NumberedLines(1000).Line("needle");
  SearchFixture s(m);
  for (const Key& k : FindKeys("needle", 13)) s.f.terminal.Push(k);
  s.f.terminal.Push(Plain(27));  // typed ahead: seen at the first poll
  s.f.PressPlain('f');
  EXPECT_EQ(s.f.view().CurrentLine, 1);
  EXPECT_EQ(s.f.terminal.total_delay_ms(), 0) << "no message";
  EXPECT_EQ(s.f.Row(25).substr(0, 4), " L: ");
  EXPECT_FALSE(s.state().ResumeLine.has_value());
}

// A scan of 2 000 lines polls the keyboard 25 times; with the clock moving
// on `step_ms` between polls, the progress reaches the terminal only from
// 100 ms on and then at most every 100 ms.
struct PacingCase {
  int step_ms;
  int progress_presents;
};

class ProgressPacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(ProgressPacingTest, ProgressIsPresentedAfterATenthOfASecondAndTenTimesASecond) {
  const PacingCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(2000).Line("the needle at the end");
  SearchFixture s(m);
  auto now = std::chrono::steady_clock::time_point{};
  s.f.reader.search().SetClock([&] {
    now += std::chrono::milliseconds(c.step_ms);
    return now;
  });
  // Drops what was presented earlier, so that the count covers this search alone.
  s.f.terminal.ClearRecords();
  s.Find("needle");
  int progress = 0;
  for (const std::vector<std::string>& rows : s.f.terminal.presented_rows()) {
    if (rows[24].starts_with(" Searching (")) ++progress;
  }
  EXPECT_EQ(progress, c.progress_presents) << "step " << c.step_ms << " ms";
  EXPECT_EQ(s.f.Row(12).substr(0, 21), "the needle at the end") << "the result is shown";
}

// With 25 polls, steps of 1 and 3 ms add up to 25 and 75 ms and never reach the first 100. Steps
// of 10 ms present at polls 10 and 20, steps of 50 ms at every second poll, which makes 12, and
// steps of 150 ms at each of the 25.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressPacingTest,
                         ::testing::Values(PacingCase{1, 0}, PacingCase{3, 0}, PacingCase{10, 2},
                                           PacingCase{50, 12}, PacingCase{150, 25}));

}  // namespace
}  // namespace quire::testing

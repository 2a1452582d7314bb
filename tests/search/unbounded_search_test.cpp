// Find and repeat over an unbounded manuscript, on the headless terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "search/search.h"
#include "unbounded_reader_fixture.h"

namespace quire::testing {
namespace {

using console::Plain;

struct UnboundedSearch {
  explicit UnboundedSearch(const manuscript::UnboundedDescription& d) : u(d) {}
  // F, `text` typed at the prompt and confirmed, `scope` for the question
  // (13 for the default).
  void Find(std::string_view text, uint8_t scope = 13) {
    u.f.terminal.PushUtf8(text);
    u.f.terminal.Push(Plain(13));
    u.f.terminal.Push(Plain(scope));
    u.f.PressPlain('f');
  }
  void Repeat() { u.f.PressPlain('r'); }
  search::SearchState& state() { return u.f.reader.search().state(); }
  std::vector<int> FoundColumns(int row) {
    std::vector<int> cols;
    for (int x = 1; x <= 80; ++x) {
      if (u.f.Attr(x, row) == u.f.palette().FoundColour) cols.push_back(x);
    }
    return cols;
  }
  std::string BottomMessage() { return u.f.terminal.presented_rows().back().at(24); }
  StartedUnboundedReader u;
};

std::vector<int> Span(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}

struct MatchCase {
  const char* name;
  std::string line;  // stored bytes of line 1
  std::string typed;
  uint8_t margin;
  int64_t offset;          // ColumnOffset before the search
  std::vector<int> found;  // highlighted columns of row 2
  int64_t column_offset;   // ColumnOffset after it
};

const MatchCase kMatchCases[] = {
    {"ASCII whatever its case", "here is the NeeDle text", "needle", 0, 0, Span(13, 18), 0},
    {"small sigma finds the capital", "\u039F\u0394\u038C\u03A3 \u03BB\u03CC\u03B3\u03BF\u03C2",
     "\u03C3", 0, 0, Span(4, 4), 0},
    {"capital sigma finds the final one", "\u03BB\u03CC\u03B3\u03BF\u03C2", "\u03A3", 0, 0,
     Span(5, 5), 0},
    {"capitals find a sharp s", "Die Stra\u00DFe", "STRASSE", 0, 0, Span(5, 10), 0},
    {"a sharp s finds two capitals", "STRASSE", "\u00DF", 0, 0, Span(5, 6), 0},
    {"after wide characters", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 needle", "NEEDLE",
     0, 0, Span(18, 23), 0},
    {"after an emoji", "\U0001F600 needle", "needle", 0, 0, Span(4, 9), 0},
    {"a letter and its combining mark", "cafe\u0301 noir", "CAFE", 0, 0, Span(1, 4), 0},
    {"across style codes",
     "a \x01"
     "bo\x02"
     "ld",
     "bold", 0, 0, Span(3, 6), 0},
    {"over a tab", "ab\tc", "b        c", 0, 0, Span(2, 9), 0},
    {"behind the margin", "word here", "word", 3, 0, Span(4, 7), 0},
    {"on a row scrolled sideways", "0123456789 needle", "needle", 0, 5, Span(7, 12), 5},
    {"at column 301, past the classic limit", std::string(300, '.') + "needle", "needle", 0, 0,
     Span(67, 72), 234},
    {"left of a row scrolled far", "xx needle", "needle", 0, 300, Span(4, 9), 0},
    // Typed in characters code page 437 lacks, which the field takes over
    // an unbounded text.
    {"a Russian word typed in small letters",
     "\u0412\u043E\u0439\u043D\u0430 \u0438 \u041C\u0418\u0420", "\u043C\u0438\u0440", 0, 0,
     Span(9, 11), 0},
    {"Greek capitals typed", "\u03BB\u03CC\u03B3\u03BF\u03C2", "\u039B\u038C\u0393\u039F\u03A3", 0,
     0, Span(1, 5), 0},
    {"Japanese typed", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8",
     "\u30C6\u30AD\u30B9\u30C8", 0, 0, Span(9, 16), 0},
    {"an emoji typed", "a \U0001F600 b", "\U0001F600", 0, 0, Span(3, 4), 0},
    {"the tilde and the euro sign typed", "cd ~/5\u20AC", "~/5\u20AC", 0, 0, Span(4, 7), 0},
};

TEST(UnboundedFind, HighlightsExactlyTheCellsOfTheMatch) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(c.name);
    manuscript::UnboundedDescription d;
    d.LeftMargin = c.margin;
    std::vector<std::string> lines = NumberedLines(30);
    lines.insert(lines.begin(), c.line);
    d.lines = lines;
    UnboundedSearch s(d);
    s.u.f.view().ColumnOffset = c.offset;
    s.Find(c.typed);
    ASSERT_EQ(s.u.f.view().TopLine, 0);
    EXPECT_EQ(s.FoundColumns(2), c.found) << s.u.f.Row(2);
    EXPECT_EQ(s.u.f.view().ColumnOffset, c.column_offset);
  }
}

TEST(UnboundedFind, PutsTheMatchOnRowTwelvePastLine65535) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(70'000);
  d.lines.push_back("the needle here");
  UnboundedSearch s(d);
  s.Find("NEEDLE");
  EXPECT_EQ(s.u.f.view().CurrentLine, 69'991);
  EXPECT_EQ(s.u.f.Row(12).substr(0, 15), "the needle here");
  EXPECT_EQ(s.FoundColumns(12), Span(5, 10));
  EXPECT_EQ(s.state().ResumeLine, 70'002);
  EXPECT_EQ(s.u.f.Row(25).substr(3, 5), "70001") << s.u.f.Row(25);
}

// The search goes forward only: a repeat after the last match says so, and
// a new Find starts at the first line again.
TEST(UnboundedRepeat, FindsTheNextMatchThenFailsAndFindStartsOver) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(50);
  d.lines[20] = "\u65E5\u672C word one";
  d.lines[40] = "word two";
  UnboundedSearch s(d);
  s.Find("WORD");
  EXPECT_EQ(s.u.f.view().CurrentLine, 11);
  EXPECT_EQ(s.FoundColumns(12), Span(6, 9));
  s.Repeat();
  EXPECT_EQ(s.u.f.view().CurrentLine, 31);
  EXPECT_EQ(s.FoundColumns(12), Span(1, 4));
  s.Repeat();
  EXPECT_EQ(s.u.f.view().CurrentLine, 31) << "no further match: the view stays";
  EXPECT_EQ(s.BottomMessage().substr(20, 39), "- Repeat (global) search unsuccessful -");
  s.Find("word");
  EXPECT_EQ(s.u.f.view().CurrentLine, 11) << "a new Find starts at the first line";
}

// The needle typed in Cyrillic is kept as typed: the repeat searches for it
// and the next Find offers it, which Enter takes again.
TEST(UnboundedRepeat, KeepsANeedleTypedInCyrillic) {
  const std::string word = "\u043C\u0438\u0440";  // мир
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(50);
  d.lines[20] = "\u0432\u0435\u0441\u044C \u041C\u0418\u0420";
  d.lines[40] = "\u041C\u0438\u0440 \u0434\u0432\u0430";
  UnboundedSearch s(d);
  s.Find(word);
  EXPECT_EQ(s.state().SearchText, word);
  EXPECT_EQ(s.u.f.view().CurrentLine, 11);
  EXPECT_EQ(s.FoundColumns(12), Span(6, 8));
  s.Repeat();
  EXPECT_EQ(s.u.f.view().CurrentLine, 31);
  EXPECT_EQ(s.FoundColumns(12), Span(1, 3));
  const int before = s.u.f.terminal.present_count();
  s.Find("");  // Enter takes the text offered
  EXPECT_EQ(s.u.f.view().CurrentLine, 11);
  EXPECT_EQ(s.state().SearchText, word);
  EXPECT_EQ(s.u.f.terminal.PresentedUnicode(static_cast<std::size_t>(before), 24).substr(0, 21),
            " Text to find: " + word)
      << "the prompt offers the word";
}

TEST(UnboundedFind, SaysSoWhenNothingMatches) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(40);
  UnboundedSearch s(d);
  s.Find("\u03A3");
  EXPECT_EQ(s.BottomMessage(),
            std::string(25, ' ') + "- Global search unsuccessful -" + std::string(25, ' '));
  EXPECT_EQ(s.u.f.terminal.total_delay_ms(), 1500);
  EXPECT_EQ(s.u.f.Row(25).substr(0, 4), " L: ") << "bars back afterwards";
}

TEST(UnboundedFind, LocalSearchKeepsToTheSectionBeingRead) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(60);
  d.lines[9] = "needle in one";
  d.lines[29] = "needle in two";
  d.Sections = {{1, 1, "One"}, {20, 2, "Two"}, {40, 1, "Three"}};
  UnboundedSearch s(d);
  s.u.f.reader.viewer().MoveTo(25);
  s.Find("needle", 'l');
  EXPECT_EQ(s.state().unbounded_range, (search::WideLineRange{20, 39}));
  EXPECT_EQ(s.u.f.Row(12).substr(0, 13), "needle in two");
  s.Repeat();
  EXPECT_EQ(s.BottomMessage().substr(21, 38), "- Repeat (local) search unsuccessful -");
}

TEST(UnboundedFind, SlashAndNAreFindAndRepeat) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(60);
  d.lines[19] = "x one";
  d.lines[39] = "x two";
  UnboundedSearch s(d);
  s.u.f.terminal.PushUtf8("x ");
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(13));
  s.u.f.PressPlain('/');
  EXPECT_EQ(s.u.f.view().CurrentLine, 10);
  s.u.f.PressPlain('n');
  EXPECT_EQ(s.u.f.view().CurrentLine, 30);
}

TEST(UnboundedScan, ProgressFigureOnLine160Of400) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(400);
  UnboundedSearch s(d);
  // A slow scan: 150 ms between keyboard polls.
  auto now = std::chrono::steady_clock::time_point{};
  s.u.f.reader.search().SetClock([&] { return now += std::chrono::milliseconds(150); });
  s.u.f.terminal.PushUtf8("absent");
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain('x'));  // typed during the scan: consumed and ignored
  s.u.f.PressPlain('f');
  const auto& rows = s.u.f.terminal.presented_rows();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::vector<std::string>& r) {
    return r.at(24) == " Searching ( 40%) " + std::string(62, ' ');
  })) << "the figure, and nothing of the bar beside it";
  EXPECT_EQ(s.u.f.terminal.pending_keys(), 0u);
}

TEST(UnboundedScan, EscDuringALongScanEndsItSilently) {
  manuscript::UnboundedDescription d;
  d.lines = NumberedLines(1000);
  d.lines.push_back("needle");
  UnboundedSearch s(d);
  s.u.f.terminal.PushUtf8("needle");
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(27));  // typed ahead: seen at the first poll
  s.u.f.PressPlain('f');
  EXPECT_EQ(s.u.f.view().CurrentLine, 1);
  EXPECT_EQ(s.u.f.terminal.total_delay_ms(), 0) << "no message";
  EXPECT_EQ(s.u.f.Row(25).substr(0, 4), " L: ");
  EXPECT_FALSE(s.state().ResumeLine.has_value());
}

// A few lines of a megabyte each: the keyboard is polled within them, not
// only every eighty lines, so Esc ends the scan before it reaches the end.
TEST(UnboundedScan, EscEndsAScanOfFewLongLines) {
  manuscript::UnboundedDescription d;
  for (int i = 0; i < 10; ++i) d.lines.push_back(std::string(600'000, 'a'));
  d.lines.push_back("needle");
  UnboundedSearch s(d);
  s.u.f.terminal.PushUtf8("needle");
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(13));
  s.u.f.terminal.Push(Plain(27));  // typed ahead: seen at the first poll
  s.u.f.PressPlain('f');
  EXPECT_EQ(s.u.f.view().CurrentLine, 1);
  EXPECT_FALSE(s.state().ResumeLine.has_value()) << "nothing found";
  EXPECT_EQ(s.u.f.terminal.total_delay_ms(), 0) << "no message";
}

// A line that fails its checks when the search reads it ends the reader
// as a line drawn does: DamagedLine, naming the line.
TEST(UnboundedScan, ADamagedLineEndsTheSearchWithTheLineNamed) {
  // A bad byte in an ASCII line, long or short, and in a line of Greek:
  // the line is checked in the pass that folds it, whichever way it folds.
  const struct {
    std::string line;
    std::size_t at;  // of the byte made bad
    uint8_t bad;
  } cases[] = {
      {"BROKEN", 0, 0xFF},
      {"BROKEN and a long line of ASCII around it", 20, 0x7F},
      {"BROKEN and a long line of ASCII around it", 20, 0x1B},
      {"BROKEN \xCE\xB1\xCE\xB2", 8, 0xFF},
      {"BROKEN absent", 2, 0x7F},  // with the text found in it
  };
  for (const auto& c : cases) {
    manuscript::UnboundedDescription d;
    d.lines = NumberedLines(100);
    d.lines[59] = c.line;
    UnboundedSearch s(d);
    std::vector<uint8_t>& image = s.u.image.bytes();
    const std::string marker = "BROKEN";
    const auto found = std::search(image.begin(), image.end(), marker.begin(), marker.end());
    *(found + static_cast<std::ptrdiff_t>(c.at)) = c.bad;
    s.u.f.terminal.PushUtf8("absent");
    s.u.f.terminal.Push(Plain(13));
    s.u.f.terminal.Push(Plain(13));
    try {
      s.u.f.PressPlain('f');
      ADD_FAILURE() << "the damaged line went unnoticed: " << c.line;
    } catch (const viewer::DamagedLine& e) {
      EXPECT_NE(e.fault.find("line 60"), std::string::npos) << e.fault;
    }
  }
}

}  // namespace
}  // namespace quire::testing

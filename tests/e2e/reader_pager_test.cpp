// The keys readers bring from terminal pagers, in a real terminal: the help
// box, the letters beside the keys they stand for, a search that scrolls
// sideways to what it found, and the name of the colour scheme Alt-C chose.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "basic_screens.h"
#include "bind_reader.h"
#include "expected_screen.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// What is typed, and the text that shows once it has been answered (none:
// the next step waits for itself).
struct Step {
  std::string bytes;
  std::string wait_text;
};

void Type(PtyTerminal& t, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    t.Send(s.bytes);
    if (!s.wait_text.empty()) {
      ASSERT_TRUE(t.WaitForText(s.wait_text)) << t.ScreenText();
    }
  }
}

// The whole screen, every cell as the terminal has it.
std::vector<ScreenCell> Cells(const PtyTerminal& t) {
  std::vector<ScreenCell> cells;
  for (int row = 1; row <= t.Rows(); ++row) {
    for (int column = 1; column <= t.Columns(); ++column) cells.push_back(t.CellAt(column, row));
  }
  return cells;
}

bool SameCells(const std::vector<ScreenCell>& a, const std::vector<ScreenCell>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ScreenCell &x = a[i], &y = b[i];
    if (x.glyph != y.glyph || x.foreground != y.foreground || x.background != y.background ||
        x.bold != y.bold || x.underline != y.underline || x.italic != y.italic ||
        x.blink != y.blink || x.reverse != y.reverse) {
      return false;
    }
  }
  return true;
}

// --- The letters of the pagers ------------------------------------------------

const std::string kDown = "\033[B", kUp = "\033[A", kPgDn = "\033[6~", kPgUp = "\033[5~",
                  kHome = "\033[H", kEnd = "\033[F";

// Two pages down: line 45 on top, 67 at the bottom.
const std::vector<Step> kTwoPagesDown = {{kPgDn, " L:   45  56% "}, {kPgDn, " L:   67  84% "}};

std::vector<Step> FindNeedle(const std::string& key) {
  return {{key, "Text to find: "}, {"needle\r", "<G>lobal or <L>ocal search? "}, {"g", ""}};
}

struct AliasCase {
  const char* name;
  std::vector<Step> before;  // in both readers
  std::vector<Step> by_key;
  std::vector<Step> by_alias;
  ExpectedScreen (*after)();  // what both then show
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class ReaderAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(ReaderAlias, MovesTheViewExactlyAsTheKeyItStandsFor) {
  const AliasCase& c = GetParam();
  const ExpectedScreen want = c.after();
  std::vector<ScreenCell> by_key;
  for (const std::vector<Step>* keys : {&c.by_key, &c.by_alias}) {
    SCOPED_TRACE(keys == &c.by_key ? "the key" : "the alias");
    auto t = StartAndSettle(BasicReader());
    ASSERT_TRUE(Shows(*t, BasicScreen()));
    Type(*t, c.before);
    Type(*t, *keys);
    ASSERT_TRUE(Shows(*t, want));
    if (by_key.empty()) {
      by_key = Cells(*t);
    } else {
      EXPECT_TRUE(SameCells(Cells(*t), by_key)) << t->ScreenText();
    }
  }
}

ExpectedScreen Top(int top) { return BasicScreen(top); }

INSTANTIATE_TEST_SUITE_P(
    Keys, ReaderAlias,
    ::testing::Values(
        AliasCase{"j is Down", {}, {{kDown, ""}}, {{"j", ""}}, [] { return Top(1); }},
        AliasCase{"k is Up",
                  {{kPgDn, " L:   45  56% "}},
                  {{kUp, ""}},
                  {{"k", ""}},
                  [] { return Top(21); }},
        AliasCase{"b is PgUp", kTwoPagesDown, {{kPgUp, ""}}, {{"b", ""}}, [] { return Top(22); }},
        AliasCase{"g is Home", kTwoPagesDown, {{kHome, ""}}, {{"g", ""}}, [] { return Top(0); }},
        AliasCase{"< is Home", kTwoPagesDown, {{kHome, ""}}, {{"<", ""}}, [] { return Top(0); }},
        AliasCase{"G is End", {}, {{kEnd, ""}}, {{"G", ""}}, [] { return Top(80 - 23); }},
        AliasCase{"> is End", {}, {{kEnd, ""}}, {{">", ""}}, [] { return Top(80 - 23); }},
        // Line 30 "Line 30: here is a Needle ...": cells 22..27 of row 12.
        AliasCase{"/ is F",
                  {},
                  FindNeedle("f"),
                  FindNeedle("/"),
                  [] { return WithFound(BasicScreen(30 - 11), 12, 22, 6); }},
        // Then line 45 "Line 45: another NEEDLE": cells 20..25.
        AliasCase{"n is R", FindNeedle("f"), {{"r", ""}}, {{"n", ""}}, [] {
                    return WithFound(BasicScreen(45 - 11), 12, 20, 6);
                  }}));

TEST(ReaderAlias, CapitalLettersOfThePagersDoNothing) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  Type(*t, kTwoPagesDown);
  ASSERT_TRUE(Shows(*t, BasicScreen(44)));
  t->Send("JKBNH");
  t->Send("j");  // answered after the others
  EXPECT_TRUE(Shows(*t, BasicScreen(45)));
}

// --- The help box ------------------------------------------------------------

struct HelpKey {
  const char* name;
  std::string bytes;
};

void PrintTo(const HelpKey& k, std::ostream* os) { *os << k.name; }

class ReaderHelp : public ::testing::TestWithParam<HelpKey> {};

TEST_P(ReaderHelp, OpensAndAnyKeyGivesTheScreenBackCellForCell) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send(kDown);
  ASSERT_TRUE(Shows(*t, BasicScreen(1)));
  ASSERT_TRUE(t->WaitUntilIdle());
  const std::vector<ScreenCell> before = Cells(*t);

  t->Send(GetParam().bytes);
  ASSERT_TRUE(t->WaitForText("Any key closes this box.")) << t->ScreenText();
  EXPECT_TRUE(t->ScreenContains("The keys of the reader")) << t->ScreenText();
  EXPECT_EQ(t->CellsText(3, 5, 3), "┌──");
  EXPECT_EQ(t->CellsText(5, 9, 25), "Up, k           a line up");
  EXPECT_EQ(t->CellAt(5, 9).background, Colour::Indexed(4));  // blue, as the Info box
  EXPECT_EQ(t->CellsText(1, 1, 14), "E2E Test Label") << "the top bar stays";

  t->Send(kPgDn);  // closes the box and does nothing else
  EXPECT_TRUE(Shows(*t, BasicScreen(1)));
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(SameCells(Cells(*t), before)) << t->ScreenText();
  EXPECT_FALSE(t->CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, ReaderHelp,
                         ::testing::Values(HelpKey{"F1", "\033OP"}, HelpKey{"question mark", "?"},
                                           HelpKey{"h", "h"}));

struct OfferCase {
  std::string output;  // the @output directive's value
  std::string bar;     // the bottom bar's commands from Repeat on
  bool print, file;
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << "@output " << c.output; }

class ReaderHelpOffers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(ReaderHelpOffers, ListsPrintAndFileOnlyWhenOffered) {
  const OfferCase& c = GetParam();
  TempDir dir;
  std::string source = "@label Offers\n@colours 0\n@margin 0\n@output " + c.output + "\n";
  for (int n = 1; n <= 40; ++n) source += "Line " + std::to_string(n) + "\n";
  auto t = StartAndSettle(ReaderOptions(BindReader(dir, source)));
  ASSERT_TRUE(t->WaitForText(c.bar)) << t->ScreenText();
  t->Send("?");
  ASSERT_TRUE(t->WaitForText("Any key closes this box.")) << t->ScreenText();
  EXPECT_EQ(t->ScreenContains("P               print"), c.print) << t->ScreenText();
  EXPECT_EQ(t->ScreenContains("T               send to a file"), c.file) << t->ScreenText();
  EXPECT_TRUE(t->ScreenContains("Q               quit")) << t->ScreenText();
  t->Send("x");
  EXPECT_TRUE(t->WaitFor([&] { return !t->ScreenContains("Any key closes this box."); }));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReaderHelpOffers,
    ::testing::Values(OfferCase{"none", "<R>epeat,                     <Q>uit ", false, false},
                      OfferCase{"print", "<R>epeat, <P>rint,            <Q>uit ", true, false},
                      OfferCase{"file", "<R>epeat, <T>o file,          <Q>uit ", false, true},
                      OfferCase{"both", "<R>epeat, <P>rint, <T>o file, <Q>uit ", true, true}));

// --- A search that shows what it found ----------------------------------------

// Lines of 200 columns, margin 0, stored unpacked so that every character
// takes its cell: "target" at column 150 of line 30 and at column 10 of line
// 50, the rest letters that spell nothing searched for.
struct WideManuscript {
  static constexpr int kLineCount = 60;
  static std::string Line(int n) {
    std::string filler;
    while (filler.size() < 200) filler += "abcdefghij";
    switch (n) {
      case 30: return filler.substr(0, 149) + "target" + filler.substr(0, 45);
      case 50: return "Line 50: target " + filler.substr(0, 184);
      default: return n <= kLineCount ? "Line " + std::to_string(n) : "";
    }
  }
};

std::string WideSource() {
  std::string source = "@label Wide\n@colours 0\n@margin 0\n@output none\n@packing off\n";
  for (int n = 1; n <= WideManuscript::kLineCount; ++n) source += WideManuscript::Line(n) + "\n";
  return source;
}

constexpr std::string_view kWideTopBar =
    "Wide                                                                     <I>nfo ";

// The view with line top + 1 on the first text row and `offset` columns
// hidden at the left: column v of a line stands in column v - offset, and
// column 1 stays blank while the view is scrolled.
ExpectedScreen WideScreen(int top, int offset) {
  ExpectedScreen s(25);
  for (int row = 2; row <= 24; ++row) {
    s.Fill(1, row, 80, kScheme0.normal);
    const std::string line = WideManuscript::Line(top + row - 1);
    for (int v = 1; v <= static_cast<int>(line.size()); ++v) {
      const int column = v - offset;
      if (column >= (offset > 0 ? 2 : 1) && column <= 80) {
        s.At(column, row) = {static_cast<char32_t>(line[static_cast<std::size_t>(v - 1)]),
                             kScheme0.normal, true};
      }
    }
  }
  // The bars typed out for the views the tests come to: the counter gives
  // the last line shown of the 60.
  static constexpr struct {
    int top;
    std::string_view counter;
  } kCounters[] = {{0, "   23  38%"}, {19, "   42  70%"}, {39, "   60 100%"}};
  const auto* c = std::find_if(std::begin(kCounters), std::end(kCounters),
                               [&](const auto& e) { return e.top == top; });
  if (c == std::end(kCounters)) {
    ADD_FAILURE() << "no bottom bar typed out for top " << top;
    return s;
  }
  return WithBars(s, kScheme0.bar, kWideTopBar,
                  " L:" + std::string(c->counter) +
                      " ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat,                     <Q>uit ");
}

TEST(ReaderSearchSideways, FindAndRepeatScrollToTheMatchAndHighlightIt) {
  TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindReader(dir, WideSource())));
  ASSERT_TRUE(Shows(*t, WideScreen(0, 0)));

  Type(*t, {{"f", "Text to find: "}, {"target\r", "<G>lobal or <L>ocal search? "}, {"g", ""}});
  // Columns 150..155, their last with eight columns right of it: offset 83,
  // the match in cells 67..72 of row 12.
  EXPECT_TRUE(Shows(*t, WithFound(WideScreen(30 - 11, 83), 12, 67, 6)));
  EXPECT_EQ(t->CellsText(67, 12, 6), "target");

  // Left of the view now: columns 10..15 with eight columns before them are
  // shown from the line's start.
  t->Send("r");
  EXPECT_TRUE(Shows(*t, WithFound(WideScreen(50 - 11, 0), 12, 10, 6)));
  EXPECT_EQ(t->CellsText(10, 12, 6), "target");
}

TEST(ReaderSearchSideways, AMatchLeftOfASidewaysScrollIsBroughtBack) {
  TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindReader(dir, WideSource())));
  ASSERT_TRUE(Shows(*t, WideScreen(0, 0)));
  t->Send("\t\t\t");
  ASSERT_TRUE(Shows(*t, WideScreen(0, 24)));
  Type(*t, {{"f", "Text to find: "}, {"line 50: t\r", "<G>lobal or <L>ocal search? "}, {"g", ""}});
  EXPECT_TRUE(Shows(*t, WithFound(WideScreen(50 - 11, 0), 12, 1, 10)));
}

TEST(ReaderSearchSideways, AMatchInViewKeepsTheSidewaysPosition) {
  TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindReader(dir, WideSource())));
  ASSERT_TRUE(Shows(*t, WideScreen(0, 0)));
  t->Send("\033[C");
  ASSERT_TRUE(Shows(*t, WideScreen(0, 1)));
  // Columns 10..17 of line 50 stand in cells 9..16, closer to the left edge
  // than a scroll would leave them, but all of them show.
  Type(*t, {{"f", "Text to find: "}, {"target a\r", "<G>lobal or <L>ocal search? "}, {"g", ""}});
  EXPECT_TRUE(Shows(*t, WithFound(WideScreen(50 - 11, 1), 12, 9, 8)));
}

// --- The colour scheme Alt-C chose -------------------------------------------

ExpectedScreen WithSchemeNotice(ExpectedScreen s, std::string_view notice, uint8_t bar) {
  s.Fill(1, 25, 80, bar);
  s.Centre(1, 80, 25, bar, notice);
  return s;
}

TEST(ReaderSchemeNotice, AltCNamesTheSchemeForASecondThenTheBarComesBack) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033c");
  ExpectedScreen notice = WithSchemeNotice(BasicScreen(0, kScheme1), "Colour scheme 1", 0x80);
  EXPECT_TRUE(Shows(*t, notice, Depth::kSixteen, Millis(900)));
  EXPECT_EQ(t->CellsText(33, 25, 15), "Colour scheme 1");
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme1), Depth::kSixteen, Millis(2500)));
}

TEST(ReaderSchemeNotice, TheNextKeyEndsItAndActs) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033c");
  ASSERT_TRUE(t->WaitForText("Colour scheme 1", Millis(900))) << t->ScreenText();
  t->Send(kDown);
  EXPECT_TRUE(Shows(*t, BasicScreen(1, kScheme1)));
}

}  // namespace
}  // namespace quire::e2e

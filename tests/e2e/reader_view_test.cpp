// The reader in a real terminal: the first page and both bars cell by cell,
// moves, colour cycling, the quit question, the argument, other terminal
// sizes and types.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "basic_screens.h"
#include "bind_reader.h"
#include "cell_looks.h"
#include "expected_screen.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

TEST(ReaderView, FirstPageAndBarsCellByCell) {
  auto t = StartAndSettle(BasicReader());
  EXPECT_TRUE(t->AlternateScreen());
  ExpectedScreen want = BasicScreen();
  EXPECT_TRUE(Shows(*t, want));
  // A few cells spelled out, so a fault in the expected screen itself shows.
  EXPECT_EQ(t->CellsText(1, 1, 14), "E2E Test Label");
  EXPECT_EQ(t->CellsText(1, 25, 14), " L:   23  29% ");  // 23 of 80 lines
  EXPECT_EQ(t->CellAt(37, 1).glyph, U'§');               // "§-Introduction" centred in 23..64
  EXPECT_EQ(t->CellAt(15, 25).glyph, U'↑');
  EXPECT_EQ(t->CellAt(17, 25).glyph, U'↓');
  EXPECT_EQ(t->CellAt(3, 2).glyph, U'Q');  // margin 2
  EXPECT_EQ(t->CellAt(3, 6).glyph, U'┌');
  EXPECT_EQ(t->CellAt(15, 5).glyph, U'é');
  EXPECT_FALSE(t->CursorVisible());
}

// A label as long as the section titles are: it ends in an ellipsis a
// blank before the title, which stands where it always stands; in every
// section, since all titles take the room of the longest. Without Unicode
// the ellipsis is a full stop.
TEST(ReaderView, ALongLabelIsCutBeforeTheSectionTitle) {
  TempDir dir;
  std::string source = "@label GnuTLS -- Information for dev\n@colours 0\n@margin 0\n";
  source += "@section GnuTLS -- Information for developers\nFirst section\n";
  source += "@section Short\nSecond section\n";
  PtyOptions run = ReaderOptions(BindReader(dir, source));
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "C locale");
    if (!utf8) run.environment = {{"LC_ALL", "C"}};
    auto t = StartAndSettle(run, "Use arrow keys");
    t->Send("\r");
    const std::string label = utf8 ? "GnuTLS -- Information…  " : "GnuTLS -- Information.  ";
    const std::string sign = utf8 ? "§-" : "S-";
    ASSERT_TRUE(t->WaitForText(label + sign + "GnuTLS -- Information for developers"))
        << t->ScreenText();
    t->Send("m\033[B\r");  // the second section, from the menu
    EXPECT_TRUE(t->WaitForText(label + sign + "Short" + std::string(33, ' ') + " <I>nfo, <M>enu "))
        << t->ScreenText();
  }
}

TEST(ReaderView, PageDownShowsTheNextPageLessOneLine) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->SendKey(VTERM_KEY_PAGEDOWN);
  EXPECT_TRUE(Shows(*t, BasicScreen(22)));  // PageStep 22: line 23 on row 2
  t->SendKey(VTERM_KEY_PAGEUP);
  EXPECT_TRUE(Shows(*t, BasicScreen(0)));
  t->SendKey(VTERM_KEY_END);
  EXPECT_TRUE(Shows(*t, BasicScreen(80 - 23)));  // the last line on the bottom text row
}

TEST(ReaderView, OneLineScrollSendsAboutOneRow) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  std::size_t before = t->BytesWritten();
  t->SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(Shows(*t, BasicScreen(1)));
  ASSERT_TRUE(t->WaitUntilIdle());  // every byte of the move counted
  const std::size_t scroll = t->BytesWritten() - before;

  t->SendKey(VTERM_KEY_UP);
  ASSERT_TRUE(Shows(*t, BasicScreen(0)));
  t->Send(" ");  // Space steps down like Down
  ASSERT_TRUE(Shows(*t, BasicScreen(1)));
  ASSERT_TRUE(t->WaitUntilIdle());

  before = t->BytesWritten();
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(Shows(*t, BasicScreen(23)));
  ASSERT_TRUE(t->WaitUntilIdle());
  const std::size_t page = t->BytesWritten() - before;
  ::testing::Test::RecordProperty("line_bytes", std::to_string(scroll));
  ::testing::Test::RecordProperty("page_bytes", std::to_string(page));
  // One new row of at most 80 cells, the scroll and the counter.
  EXPECT_LT(scroll, 320u) << "bytes for a one-line scroll";
  EXPECT_LT(scroll * 5, page) << "a page took " << page << " bytes, a line " << scroll;
}

TEST(ReaderView, AltCMovesToTheNextScheme) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033c");
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme1)));  // bar black on dark grey, red emphasis
  EXPECT_EQ(t->CellAt(1, 1).background, Colour::Indexed(8));
}

TEST(ReaderView, NineteenAltCsComeBackToTheFirstScheme) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  for (int i = 0; i < 18; ++i) t->Send("\033c");
  EXPECT_TRUE(Shows(*t, BasicScreen(0, {0x6E, 0x6F, 0x40})));  // 18: yellow on brown
  t->Send("\033c");
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme0)));
}

TEST(ReaderView, AltCAfterAnArgumentStepsFromTheSchemeShown) {
  // Started in scheme 15 while the header holds 0: the next is 16.
  auto t = StartAndSettle(BasicReader({"15"}));
  ASSERT_TRUE(Shows(*t, BasicScreen(0, kScheme15)));
  t->Send("\033c");
  EXPECT_TRUE(Shows(*t, BasicScreen(0, {0x5E, 0x5F, 0x40})));  // yellow on magenta
}

// The question of the search, with the cursor on its default letter, in
// the prompt colour of the scheme stored in the header.
TEST(ReaderView, QuestionsInThePromptColourWithTheCursorOnTheDefault) {
  const struct {
    int alt_c;
    SchemeColours scheme;
    uint8_t prompt;
  } cases[] = {
      {0, kScheme0, 0x1F},            // white on blue
      {4, {0x07, 0x0F, 0x1E}, 0x0F},  // scheme 4: white on black
      {5, {0x0F, 0x0E, 0x4F}, 0x1F},  // and off it again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alt_c);
    auto t = StartAndSettle(BasicReader());
    for (int i = 0; i < c.alt_c; ++i) t->Send("\033c");
    ASSERT_TRUE(Shows(*t, BasicScreen(0, c.scheme)));
    t->Send("f");
    ASSERT_TRUE(t->WaitForText("Text to find: "));
    t->Send("x\r");
    ExpectedScreen want = BasicScreen(0, c.scheme);
    want.PutRow(25, c.prompt, " <G>lobal or <L>ocal search? G ");
    EXPECT_TRUE(Shows(*t, want));
    EXPECT_TRUE(CursorAt(*t, 30, 25));  // on the G
    t->Send("\033");                    // cancelled: the bars come back, the cursor goes
    EXPECT_TRUE(Shows(*t, BasicScreen(0, c.scheme)));
    EXPECT_TRUE(t->WaitFor([&] { return !t->CursorVisible(); }));
  }
}

TEST(ReaderView, CtrlPageDownActsAsEndAndCtrlPageUpAsHome) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033[6;5~");
  EXPECT_TRUE(Shows(*t, BasicScreen(80 - 23)));
  t->Send("\033[5;5~");
  EXPECT_TRUE(Shows(*t, BasicScreen(0)));
}

// The first page with 8 columns hidden at the left. With margin 2,
// character i of a line (from 0) stands in column i - 5 once it is right of
// the hidden columns (i >= 7), however the binder packed the line into
// tokens; column 1 stays blank. A style switched on left of the view does
// not colour it.
ExpectedScreen SidewaysScreen() {
  constexpr int kFirstShown = 7;
  ExpectedScreen want = BasicScreen();
  for (int row = 2; row <= 24; ++row) {
    want.Fill(1, row, 80, kScheme0.normal);
    uint8_t attr = kScheme0.normal;
    int i = 0;
    for (char32_t ch : Utf32(Basic().Line(row - 1))) {
      if (IsStyleCode(ch)) {
        if (i >= kFirstShown) attr = IsStyleOn(ch) ? kScheme0.emphasis : kScheme0.normal;
        continue;
      }
      if (i >= kFirstShown) want.At(i - 5, row) = {ch, attr, true};
      ++i;
    }
    if (i > kFirstShown) want.Fill(i - 5, row, 81 - (i - 5), attr);
  }
  return want;
}

TEST(ReaderView, FindOnTextMovedSidewaysHighlightsTheCellsThatShowIt) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\t");
  ASSERT_TRUE(Shows(*t, SidewaysScreen()));
  t->Send("f");
  ASSERT_TRUE(t->WaitForText("Text to find: "));
  t->Send("box\r");
  ASSERT_TRUE(t->WaitForText(" <G>lobal or <L>ocal search? G "));
  t->Send("g");
  // Line 4, "box" at index 30: column 30 - 5 of row 5.
  ExpectedScreen want = SidewaysScreen();
  for (int column = 25; column <= 27; ++column) want.At(column, 5).attr = 0x30;
  EXPECT_TRUE(Shows(*t, want));
  EXPECT_EQ(t->CellsText(25, 5, 3), "box");
}

TEST(ReaderView, TabMovesTheTextEightColumnsSideways) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\t");
  EXPECT_TRUE(Shows(*t, SidewaysScreen()));
  EXPECT_EQ(t->CellAt(1, 2).glyph, U' ');
  t->SendKey(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  EXPECT_TRUE(Shows(*t, BasicScreen()));
}

ExpectedScreen WithQuitQuestion(ExpectedScreen s) {
  s.PutRow(25, 0x07, "  Quit? (Y/N) Y  ");
  return s;
}

TEST(ReaderView, EscThenNCancelsTheQuestion) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, WithQuitQuestion(BasicScreen())));
  EXPECT_TRUE(CursorAt(*t, 15, 25));  // on the default letter
  t->Send("x");                       // not an answer
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(Shows(*t, WithQuitQuestion(BasicScreen())));
  t->Send("n");
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_TRUE(t->WaitFor([&] { return !t->CursorVisible(); }));
  EXPECT_TRUE(t->WaitUntilIdle()) << "the reader is not waiting for a key";
}

TEST(ReaderView, EscThenYEndsAndRestoresTheTerminal) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("\033");
  ASSERT_TRUE(Shows(*t, WithQuitQuestion(BasicScreen())));
  t->Send("Y");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(ReaderView, EscThenEnterQuitsToo) {
  auto t = StartAndSettle(BasicReader());
  t->Send("\033");
  ASSERT_TRUE(Shows(*t, WithQuitQuestion(BasicScreen())));
  t->Send("\r");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(ReaderView, QEndsAndRestoresTheTerminal) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(ReaderView, PageDownNeverQuits) {
  // PgDn's scan code is the code of Q.
  auto t = StartAndSettle(BasicReader());
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(Shows(*t, BasicScreen(22)));
  EXPECT_TRUE(t->WaitUntilIdle()) << "the reader is not waiting for a key";
}

class ReaderBadArgument : public ::testing::TestWithParam<const char*> {};

TEST_P(ReaderBadArgument, AnsweredOnTheNormalScreenWithExitTwo) {
  auto t = StartReader(BasicReader({GetParam()}));
  EXPECT_TRUE(EndedWith(*t, 2));
  EXPECT_FALSE(t->AlternateScreen());
  EXPECT_EQ(t->RowText(1), std::string(80, ' '));
  EXPECT_EQ(t->CellsText(1, 2, 20), "Valid colours 0..18 ");
  // Nothing but the two lines reached the terminal: no screen set-up.
  EXPECT_EQ(t->BytesWritten(), std::string("\r\nValid colours 0..18\r\n").size());
  EXPECT_TRUE(SameModes(t->Modes(), t->ModesAtStart()));
}

TEST_P(ReaderBadArgument, AnsweredOnStandardError) {
  PtyOptions options = BasicReader({GetParam()});
  options.capture_stderr = true;
  PtyTerminal t(options);
  EXPECT_TRUE(EndedWith(t, 2));
  EXPECT_EQ(t.ErrorOutput(), "\nValid colours 0..18\n");
  EXPECT_EQ(t.BytesWritten(), 0u) << "nothing on standard output:\n" << t.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ReaderBadArgument,
                         ::testing::Values("19", "256", "-1", "abc", "5x", ""));

TEST(ReaderView, TwoArgumentsAreIgnored) {
  auto t = StartAndSettle(BasicReader({"15", "3"}));
  EXPECT_TRUE(Shows(*t, BasicScreen()));  // the header's scheme 0
}

TEST(ReaderView, FiftyRowTerminal) {
  PtyOptions run = BasicReader();
  run.rows = 50;
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme0, 50)));  // lines 1..48 on rows 2..49
  EXPECT_EQ(t->CellsText(1, 50, 14), " L:   48  60% ");
  t->SendKey(VTERM_KEY_PAGEDOWN);  // PageStep 47
  EXPECT_TRUE(Shows(*t, BasicScreen(47, kScheme0, 50)));
}

TEST(ReaderView, BrightBackgroundScheme) {
  // Scheme 15: white on light blue; the background needs the intensity bit.
  auto t = StartAndSettle(BasicReader({"15"}));
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme15)));
  const ScreenCell text = t->CellAt(40, 10);
  EXPECT_EQ(text.background, Colour::Indexed(12));
  EXPECT_FALSE(text.blink);
  EXPECT_EQ(t->CellAt(3, 2).foreground, Colour::Indexed(11));  // emphasis: yellow
}

TEST(ReaderView, ArgumentInHexadecimalAndWithBlanks) {
  {
    auto t = StartAndSettle(BasicReader({"$F"}));
    EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme15)));
  }
  {
    auto t = StartAndSettle(BasicReader({"  1"}));
    EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme1)));
  }
}

class ReaderTerminals : public ::testing::TestWithParam<std::pair<const char*, Depth>> {};

TEST_P(ReaderTerminals, SameFirstPage) {
  PtyOptions run = BasicReader();
  run.term = GetParam().first;
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, BasicScreen(), GetParam().second));
  EXPECT_FALSE(t->CursorVisible());
  t->SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(Shows(*t, BasicScreen(1), GetParam().second));
  t->Send("Q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Terms, ReaderTerminals,
                         ::testing::Values(std::pair{"xterm-256color", Depth::kSixteen},
                                           std::pair{"screen-256color", Depth::kSixteen},
                                           std::pair{"linux", Depth::kEight}),
                         [](const auto& param_info) {
                           std::string name = param_info.param.first;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ReaderView, LinuxConsoleShowsBrightBackgroundAsBlink) {
  PtyOptions run = BasicReader({"15"});
  run.term = "linux";
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, BasicScreen(0, kScheme15), Depth::kEight));
}

// The Linux console has no second screen: what the reader clears last is
// what the shell finds, and it must be in the console's own colours, not in
// the scheme's.
TEST(ReaderView, QLeavesTheLinuxConsoleClearInItsOwnColours) {
  PtyOptions run = BasicReader({"10"});  // white on blue text
  run.term = "linux";
  auto t = StartAndSettle(run);
  ASSERT_TRUE(Shows(*t, BasicScreen(0, {0x1F, 0x1E, 0x90}), Depth::kEight));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
  int wrong = 0;
  for (int row = 1; row <= t->Rows(); ++row) {
    for (int column = 1; column <= t->Columns(); ++column) {
      const ScreenCell cell = t->CellAt(column, row);
      if (!CellShows(cell, U' ', 0x07, Depth::kEight) && ++wrong <= 5) {
        ADD_FAILURE() << "column " << column << " row " << row << ": " << Describe(cell);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << t->ScreenText();
}

TEST(ReaderView, MonochromeDisplayUsesSchemeZeroAndIgnoresAltC) {
  PtyOptions run = BasicReader({});
  run.environment = {{"NO_COLOR", "1"}};
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, BasicScreen(), Depth::kMonochrome));
  EXPECT_TRUE(t->CellAt(1, 1).reverse);  // the bar: black on light grey
  EXPECT_TRUE(t->CellAt(3, 2).bold);     // emphasis: yellow, bright
  t->Send("\033c");
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(Shows(*t, BasicScreen(), Depth::kMonochrome));
  t->Send("f");  // prompts white on black: bright letters
  ASSERT_TRUE(t->WaitForText("Text to find: "));
  t->Send("needle\r");
  ASSERT_TRUE(t->WaitForText(" <G>lobal or <L>ocal search? G "));
  EXPECT_TRUE(t->CellAt(3, 25).bold);
  EXPECT_FALSE(t->CellAt(3, 25).reverse);
  t->Send("g");  // the found characters black on light grey: reversed
  ExpectedScreen found = BasicScreen(30 - 11);
  for (int column = 22; column < 28; ++column) found.At(column, 12).attr = 0x70;
  EXPECT_TRUE(Shows(*t, found, Depth::kMonochrome));
}

TEST(ReaderView, MonochromeDisplayTakesTheArgument) {
  PtyOptions run = BasicReader({"4"});
  run.environment = {{"NO_COLOR", "1"}};
  auto t = StartAndSettle(run);
  // Scheme 4's bar, yellow on blue, shows bright, without colours.
  EXPECT_TRUE(Shows(*t, BasicScreen(0, {0x07, 0x0F, 0x1E}), Depth::kMonochrome));
  EXPECT_TRUE(t->CellAt(1, 1).bold);
  EXPECT_FALSE(t->CellAt(1, 1).reverse);
}

// Whether every cell that holds a character shows it: its letters differ
// from its background as the terminal draws them (the terminal's own
// colours are light grey on black), or the cell is reversed.
::testing::AssertionResult EveryCharacterVisible(const PtyTerminal& t) {
  auto index = [](const Colour& c, int own) {
    return c.kind == Colour::Kind::kIndexed ? c.index : own;
  };
  std::string report;
  int wrong = 0;
  for (int row = 1; row <= t.Rows(); ++row) {
    for (int column = 1; column <= t.Columns(); ++column) {
      const ScreenCell cell = t.CellAt(column, row);
      if (cell.glyph == U' ' || cell.reverse) continue;
      if (index(cell.foreground, 7) != index(cell.background, 0)) continue;
      if (++wrong <= 5) {
        report += "\n  column " + std::to_string(column) + " row " + std::to_string(row) + ": " +
                  Describe(cell);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " cells unreadable:" << report << "\nscreen:\n"
                                       << t.ScreenText();
}

// Every scheme on a terminal of 8 colours and on one without colours: the
// menu, both bars, a prompt in the scheme's prompt colour and the quit
// question can all be read.
class ReaderColours : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(ReaderColours, MenuBarsAndPromptsAreReadable) {
  const auto& [term, scheme] = GetParam();
  PtyOptions run = MenuReader({std::to_string(scheme)});
  run.term = term;
  auto t = StartAndSettle(run, "Use arrow keys or type letters: ");
  ASSERT_TRUE(t->WaitForText("Bread and butter"));
  EXPECT_TRUE(EveryCharacterVisible(*t)) << "the menu";

  t->Send("\033");
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(73, 25, 8) == " <Q>uit "; })) << t->ScreenText();
  EXPECT_EQ(t->CellsText(1, 1, 9), "Menu Test");
  EXPECT_EQ(t->CellsText(65, 1, 16), " <I>nfo, <M>enu ");
  EXPECT_EQ(t->CellsText(1, 25, 14), " L:   23  45% ");
  EXPECT_TRUE(EveryCharacterVisible(*t)) << "the bars";

  t->Send("f");
  ASSERT_TRUE(t->WaitForText(" Text to find: ")) << t->ScreenText();
  EXPECT_TRUE(EveryCharacterVisible(*t)) << "the prompt";
  t->Send("x\r");
  ASSERT_TRUE(t->WaitForText(" <G>lobal or <L>ocal search? G ")) << t->ScreenText();
  EXPECT_TRUE(EveryCharacterVisible(*t)) << "the question";
  t->Send("\033");
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(1, 25, 4) == " L: "; })) << t->ScreenText();

  t->Send("\033");
  ASSERT_TRUE(t->WaitForText("  Quit? (Y/N) Y  ")) << t->ScreenText();
  EXPECT_TRUE(EveryCharacterVisible(*t)) << "the quit question";
  t->Send("y");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReaderColours,
                         ::testing::Combine(::testing::Values("xterm", "vt100"),
                                            ::testing::Range(0, 19)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param)) + "_scheme_" +
                                  std::to_string(std::get<1>(test.param));
                         });

TEST(ReaderView, QuireOpensOnItsGuide) {
  PtyOptions run = ReaderOptions(BuiltProgram("quire"));
  auto t = StartAndSettle(run, "Use arrow keys or type letters: ");
  EXPECT_TRUE(t->ScreenContains("THE QUIRE READER")) << t->ScreenText();
  t->Send("\033");  // the first page of the guide
  EXPECT_TRUE(t->WaitForText("<Q>uit")) << t->ScreenText();
  EXPECT_TRUE(t->WaitForText("Quire User Guide"));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

// A style switched on and not off again colours the rest of its row; in the
// guide every style ends on the line it began, so the blanks after the text
// of every row are in the normal colour, page after page.
TEST(ReaderView, NoEmphasisRunsOnPastALineOfTheGuide) {
  PtyOptions run = ReaderOptions(BuiltProgram("quire"));
  auto t = StartAndSettle(run, "Use arrow keys or type letters: ");
  t->Send("\033");
  ASSERT_TRUE(t->WaitForText("<Q>uit")) << t->ScreenText();
  const auto last_shown = [&] { return std::atoi(t->CellsText(4, 25, 5).c_str()); };
  t->SendKey(VTERM_KEY_END);
  ASSERT_TRUE(t->WaitFor([&] { return last_shown() > 23; })) << t->ScreenText();
  const int line_count = last_shown();
  t->SendKey(VTERM_KEY_HOME);
  for (int top = 0;; top += 22) {
    ASSERT_TRUE(t->WaitFor([&] { return last_shown() == std::min(top + 23, line_count); }))
        << t->ScreenText();
    ASSERT_TRUE(t->WaitUntilIdle());  // the page whole, not only its bar
    for (int row = 2; row <= 24; ++row) {
      for (int column = 80; column >= 1 && t->CellAt(column, row).glyph == U' '; --column) {
        if (!CellShows(t->CellAt(column, row), U' ', 0x07, Depth::kSixteen)) {
          ADD_FAILURE() << "line " << top + row - 1 << " leaves a style on at column " << column
                        << ": " << t->RowText(row);
          break;
        }
      }
    }
    if (top + 23 >= line_count) break;
    t->SendKey(VTERM_KEY_PAGEDOWN);
  }
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e

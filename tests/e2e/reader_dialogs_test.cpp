// The section menu, the Info box and the search in a real terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>

#include "basic_screens.h"
#include "bind_reader.h"
#include "expected_screen.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

constexpr uint8_t kMenuColour = 0x1F;     // menu style 1: white on blue
constexpr uint8_t kMenuHighlight = 0x30;  // black on cyan
constexpr std::string_view kMenuPrompt = "Use arrow keys or type letters: ";

// Seventeen titles: two columns of 9 and 8 entries, first row base
// 13 - 9 div 2 = 9, columns at 21 - 16 div 2 and 61 - 16 div 2.
int EntryColumn(int k) { return k <= 9 ? 13 : 53; }
int EntryRow(int k) { return 9 + (k <= 9 ? k : k - 9); }

// The menu's frame on the screen's edge, blank inside, with the keys that
// leave it on its bottom edge.
void PutMenuFrame(ExpectedScreen& s, int rows) {
  s.Fill(1, 1, 1, kMenuColour, U'┌');
  s.Fill(2, 1, 78, kMenuColour, U'─');
  s.Fill(80, 1, 1, kMenuColour, U'┐');
  for (int row = 2; row <= rows - 1; ++row) {
    s.Fill(1, row, 1, kMenuColour, U'│');
    s.Fill(2, row, 78, kMenuColour);
    s.Fill(80, row, 1, kMenuColour, U'│');
  }
  s.Fill(1, rows, 1, kMenuColour, U'└');
  s.Fill(2, rows, 78, kMenuColour, U'─');
  s.Fill(80, rows, 1, kMenuColour, U'┘');
  s.Centre(1, 80, rows, kMenuColour, " Enter reads the section · Esc goes to the text · F1 help ");
}

// An entry as the menu shows it: its title, and blanks to the width of
// the longest title, "Bread and butter".
std::string MenuEntry(int k) {
  std::string entry = Menu().SectionTitles.at(static_cast<std::size_t>(k - 1));
  entry.resize(16, ' ');
  return entry;
}

ExpectedScreen MenuScreen(int highlighted, std::string_view typed = "", int rows = 25) {
  ExpectedScreen s(rows);
  PutMenuFrame(s, rows);
  // The headings yellow on blue, from the top row.
  for (std::size_t k = 0; k < Menu().MenuHeadings.size(); ++k) {
    s.Centre(1, 80, static_cast<int>(k) + 1, 0x1E, Menu().MenuHeadings[k]);
  }
  for (int k = 1; k <= static_cast<int>(Menu().SectionTitles.size()); ++k) {
    s.Put(EntryColumn(k), EntryRow(k), k == highlighted ? kMenuHighlight : kMenuColour,
          MenuEntry(k));
  }
  s.Put(18, rows - 1, kMenuColour, std::string(kMenuPrompt) + std::string(typed));
  return s;
}

// The reader over the menu manuscript with the first line of section
// `section` (1, 3 or 5) on top; the bars typed out as each shows them.
ExpectedScreen MenuReaderScreen(int section) {
  static constexpr struct {
    int section;
    std::string_view top_bar, counter;
  } kBars[] = {
      {1, "Menu Test                         §-Alpha                        <I>nfo, <M>enu ",
       "   23  45%"},
      {3, "Menu Test                         §-Bread and butter             <I>nfo, <M>enu ",
       "   29  57%"},
      {5, "Menu Test                         §-Delta                        <I>nfo, <M>enu ",
       "   35  69%"},
  };
  const auto* bars = std::find_if(std::begin(kBars), std::end(kBars),
                                  [&](const auto& b) { return b.section == section; });
  if (bars == std::end(kBars)) {
    ADD_FAILURE() << "no bars typed out for section " << section;
    return ExpectedScreen(25);
  }
  const int top = Menu().SectionStarts.at(static_cast<std::size_t>(section - 1)) - 1;
  return WithBars(TextPage(Menu(), top, kScheme0), kScheme0.bar, bars->top_bar,
                  " L:" + std::string(bars->counter) +
                      " ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat,                     <Q>uit ");
}

TEST(ReaderMenu, OpensOnTwoColumnsCellByCell) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  EXPECT_TRUE(Shows(*t, MenuScreen(1)));
  EXPECT_TRUE(CursorAt(*t, 18 + static_cast<int>(kMenuPrompt.size()), 24));
  // Spelled out: entry 9 ends the first column, entry 17 the second.
  EXPECT_EQ(t->CellsText(13, 18, 11), "Hotel rooms");
  EXPECT_EQ(t->CellsText(53, 17, 4), "Papa");
  EXPECT_EQ(t->CellsText(53, 18, 16), std::string(16, ' '));
}

TEST(ReaderMenu, FiftyRowsKeepTheEntriesAndMoveThePromptDown) {
  PtyOptions run = MenuReader();
  run.rows = 50;
  auto t = StartAndSettle(run, kMenuPrompt);
  EXPECT_TRUE(Shows(*t, MenuScreen(1, "", 50)));
  EXPECT_TRUE(CursorAt(*t, 18 + static_cast<int>(kMenuPrompt.size()), 49));
}

// A manuscript of `count` titled sections of one line each.
std::string SectionsSource(int count, const std::function<std::string(int)>& title) {
  std::string source = "@label Many\n@output none\n";
  for (int k = 1; k <= count; ++k)
    source += "@section " + title(k) + "\nLine " + std::to_string(k) + "\n";
  return source;
}

std::string Numbered(const char* prefix, int k) {
  return prefix + std::string(k < 10 ? "0" : "") + std::to_string(k);
}

TEST(ReaderMenu, FiftySixTitlesOnTwentyFourRowsLeaveThePromptRowAlone) {
  TempDir dir;
  const auto title = [](int k) { return Numbered("Title ", k); };
  PtyOptions run = ReaderOptions(BindReader(dir, SectionsSource(56, title)));
  run.rows = 24;
  auto t = StartAndSettle(run, kMenuPrompt);
  // Columns of 19, 19 and 18 from columns 6, 30 and 54; entries 1..19 on
  // rows 4..22, the prompt alone on row 23.
  ExpectedScreen want(24);
  PutMenuFrame(want, 24);
  for (int k = 1; k <= 56; ++k) {
    const int column = (k - 1) / 19, position = (k - 1) % 19 + 1;
    want.Put(6 + 24 * column, 3 + position, k == 1 ? kMenuHighlight : kMenuColour,
             Numbered("Title ", k));
  }
  want.Put(18, 23, kMenuColour, kMenuPrompt);
  EXPECT_TRUE(Shows(*t, want));
}

TEST(ReaderMenu, TwoColumnsCutLongTitlesAndQuireBindWarns) {
  TempDir dir;
  const auto title = [](int k) { return Numbered("", k) + " " + std::string(37, 'x'); };
  std::string said;
  const PtyOptions run = ReaderOptions(BindReader(dir, SectionsSource(20, title), &said));
  EXPECT_NE(said.find("manuscript.txt:3: warning: the title is 40 characters long; a menu of 20 "
                      "titles in 2 columns shows its first 38"),
            std::string::npos)
      << said;
  auto t = StartAndSettle(run, kMenuPrompt);
  // Columns of 10 from columns 2 and 42, between the frame and each other.
  ExpectedScreen want(25);
  PutMenuFrame(want, 25);
  for (int k = 1; k <= 20; ++k) {
    want.Put(k <= 10 ? 2 : 42, 8 + (k - 1) % 10 + 1, k == 1 ? kMenuHighlight : kMenuColour,
             title(k).substr(0, 38));
  }
  want.Put(18, 24, kMenuColour, kMenuPrompt);
  EXPECT_TRUE(Shows(*t, want));
  t->Send("\033");  // the top bar names the section by its cut title
  EXPECT_TRUE(t->WaitForText("<Q>uit")) << t->ScreenText();
  EXPECT_TRUE(t->WaitFor([&] { return t->CellsText(24, 1, 40) == "§-" + title(1).substr(0, 38); }))
      << t->ScreenText();
}

TEST(ReaderMenu, TypedLettersPickTheTitleAndEnterJumpsThere) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  t->Send("b");  // Beta and Bread both match one letter: the first wins
  EXPECT_TRUE(Shows(*t, MenuScreen(2, "b")));
  t->Send("r");
  EXPECT_TRUE(Shows(*t, MenuScreen(3, "br")));
  t->Send("x");  // two letters still agree best with Bread
  EXPECT_TRUE(Shows(*t, MenuScreen(3, "brx")));
  EXPECT_TRUE(CursorAt(*t, 53, 24));
  t->Send("\r");
  EXPECT_TRUE(Shows(*t, MenuReaderScreen(3)));
  EXPECT_TRUE(t->WaitFor([&] { return !t->CursorVisible(); }));
}

// The letters that move the text view as in a pager are typed letters here.
TEST(ReaderMenu, ThePagerLettersOfTheTextViewAreTypedLettersHere) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  t->Send("g");  // not the first page: Golf
  EXPECT_TRUE(Shows(*t, MenuScreen(8, "g")));
}

// A newcomer's way out: the frame says Enter, Esc and F1; F1 lists the
// menu's keys over it, q and ? are letters of a title, and Esc reads.
TEST(ReaderMenu, FOneExplainsTheMenuAndEscGoesToTheText) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  t->Send("\033OP");  // F1
  ASSERT_TRUE(t->WaitForText("The keys of the section menu")) << t->ScreenText();
  EXPECT_TRUE(t->ScreenContains("Esc             go to the text")) << t->ScreenText();
  t->Send("x");  // closes the box, and is not typed
  EXPECT_TRUE(Shows(*t, MenuScreen(1)));
  t->Send("q?");
  EXPECT_TRUE(Shows(*t, MenuScreen(1, "q?")));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, MenuReaderScreen(1)));
}

TEST(ReaderMenu, ArrowsMoveBetweenColumns) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  t->SendKey(VTERM_KEY_UP);  // wraps to the last entry
  EXPECT_TRUE(Shows(*t, MenuScreen(17)));
  t->SendKey(VTERM_KEY_DOWN);  // and back to the first
  EXPECT_TRUE(Shows(*t, MenuScreen(1)));
  t->SendKey(VTERM_KEY_END);
  t->SendKey(VTERM_KEY_UP);
  t->SendKey(VTERM_KEY_UP);
  t->SendKey(VTERM_KEY_UP);
  t->SendKey(VTERM_KEY_UP);
  t->SendKey(VTERM_KEY_UP);  // entry 12, column 2
  EXPECT_TRUE(Shows(*t, MenuScreen(12)));
  t->SendKey(VTERM_KEY_LEFT);  // the same row of column 1
  EXPECT_TRUE(Shows(*t, MenuScreen(3)));
  for (int i = 0; i < 6; ++i) t->SendKey(VTERM_KEY_DOWN);  // entry 9
  EXPECT_TRUE(Shows(*t, MenuScreen(9)));
  t->SendKey(VTERM_KEY_RIGHT);  // column 2 has no row 9: its last entry
  EXPECT_TRUE(Shows(*t, MenuScreen(17)));
}

TEST(ReaderMenu, EscLeavesTheViewAndMReopensOnTheSameEntry) {
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, MenuReaderScreen(1)));  // line 1, not a quit question
  t->Send("m");
  EXPECT_TRUE(Shows(*t, MenuScreen(1)));
  for (int i = 0; i < 4; ++i) t->SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(Shows(*t, MenuScreen(5)));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, MenuReaderScreen(1)));
  t->Send("M");
  EXPECT_TRUE(Shows(*t, MenuScreen(5)));
  t->Send("\r");
  EXPECT_TRUE(Shows(*t, MenuReaderScreen(5)));
}

TEST(ReaderMenu, HomeKeepsTheHighlightedEntry) {
  // The entry last chosen is kept between menu openings, whatever moves the
  // view in between.
  auto t = StartAndSettle(MenuReader(), kMenuPrompt);
  ASSERT_TRUE(Shows(*t, MenuScreen(1)));
  for (int i = 0; i < 4; ++i) t->SendKey(VTERM_KEY_DOWN);
  t->Send("\r");
  ASSERT_TRUE(Shows(*t, MenuReaderScreen(5)));
  t->SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(Shows(*t, MenuReaderScreen(1)));
  t->Send("m");
  EXPECT_TRUE(Shows(*t, MenuScreen(5)));
}

// The Info box over the first page of the basic manuscript.
ExpectedScreen WithInfoBox(ExpectedScreen s) {
  constexpr uint8_t kBox = 0x1F;  // white on blue
  for (int row = 6; row <= 20; ++row) s.Fill(8, row, 65, kBox);
  s.Fill(9, 6, 1, kBox, U'┌');
  s.Fill(10, 6, 61, kBox, U'─');
  s.Fill(71, 6, 1, kBox, U'┐');
  for (int row = 7; row <= 19; ++row) {
    s.Fill(9, row, 1, kBox, U'│');
    s.Fill(71, row, 1, kBox, U'│');
  }
  s.Fill(9, 20, 1, kBox, U'└');
  s.Fill(10, 20, 61, kBox, U'─');
  s.Fill(71, 20, 1, kBox, U'┘');
  // The Info lines of basic.txt, each centred on its row.
  for (std::size_t i = 0; i < Basic().InfoLines.size(); ++i) {
    s.Centre(10, 70, 8 + static_cast<int>(i), kBox, Basic().InfoLines[i]);
  }
  return s;
}

TEST(ReaderInfo, BoxOpensAndAnyKeyGivesBackWhatItCovered) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("i");
  EXPECT_TRUE(Shows(*t, WithInfoBox(BasicScreen())));
  EXPECT_EQ(t->CellsText(24, 8, 5), "Quire");  // 10 + (61 - 32) div 2 = 24
  t->SendKey(VTERM_KEY_DOWN);                  // closes the box and does nothing else
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  t->Send("I");
  ASSERT_TRUE(Shows(*t, WithInfoBox(BasicScreen())));
  t->Send("\033");  // closes the box; no quit question
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(Shows(*t, BasicScreen()));
}

// --- Find and repeat -------------------------------------------------------

ExpectedScreen WithMessage(ExpectedScreen s, std::string_view message) {
  s.Fill(1, 25, 80, 0x07);
  s.Centre(1, 80, 25, 0x0E, message);  // yellow on black
  return s;
}

void FindText(PtyTerminal& t, std::string_view text, std::string_view answer) {
  t.Send("f");
  ASSERT_TRUE(t.WaitForText("Text to find: ")) << t.ScreenText();
  t.Send(text);
  t.Send("\r");
  ASSERT_TRUE(t.WaitForText("<G>lobal or <L>ocal search? ")) << t.ScreenText();
  t.Send(answer);
}

TEST(ReaderSearch, FindPutsTheMatchOnRow12InTheFoundColourAndRepeatFindsTheNext) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  FindText(*t, "needle", "G");
  // Line 30 "Line 30: here is a Needle ...": position 20, after the margin of
  // 2 the cells 22..27 of row 12.
  EXPECT_TRUE(Shows(*t, WithFound(BasicScreen(30 - 11), 12, 22, 6)));
  EXPECT_EQ(t->CellsText(22, 12, 6), "Needle");
  const ScreenCell found = t->CellAt(22, 12);
  EXPECT_EQ(found.foreground, Colour::Indexed(0));
  EXPECT_EQ(found.background, Colour::Indexed(6));
  EXPECT_FALSE(t->CursorVisible());

  t->Send("r");  // line 45 "Line 45: another NEEDLE": position 18
  EXPECT_TRUE(Shows(*t, WithFound(BasicScreen(45 - 11), 12, 20, 6)));
  EXPECT_EQ(t->CellsText(20, 12, 6), "NEEDLE");

  // No third one: the repeat's own message; the view and its highlight stay.
  t->Send("R");
  EXPECT_TRUE(Shows(*t,
                    WithMessage(WithFound(BasicScreen(45 - 11), 12, 20, 6),
                                "- Repeat (global) search unsuccessful -"),
                    Depth::kSixteen, Millis(1400)));
  EXPECT_TRUE(Shows(*t, WithFound(BasicScreen(45 - 11), 12, 20, 6), Depth::kSixteen, Millis(2500)));
}

TEST(ReaderSearch, WordSplitByAStyleCodeAmongTheFirstTenLines) {
  // Line 10 is "Bold " and then, in bold, "in the middle": found whole, on
  // its own row 11 since the view cannot start above line 1.
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  FindText(*t, "bold in", "g");
  EXPECT_TRUE(Shows(*t, WithFound(BasicScreen(0), 11, 3, 7)));
}

TEST(ReaderSearch, TextNotThereShowsTheCentredMessageThenTheBars) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  FindText(*t, "absent", "\r");  // Enter: global, the first default
  EXPECT_TRUE(Shows(*t, WithMessage(BasicScreen(), "- Global search unsuccessful -"),
                    Depth::kSixteen, Millis(1400)));
  EXPECT_EQ(t->CellsText(26, 25, 30), "- Global search unsuccessful -");
  // The message stays for a second and a half, then the bars come back.
  EXPECT_TRUE(Shows(*t, BasicScreen(), Depth::kSixteen, Millis(2500)));
}

// A key typed while the message shows ends it at once and acts: the next
// page, not a second and a half later (1 451 ms were measured, where less
// takes under 1 ms).
TEST(ReaderSearch, AKeyEndsTheMessageAtOnceAndActs) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  FindText(*t, "absent", "\r");
  ASSERT_TRUE(Shows(*t, WithMessage(BasicScreen(), "- Global search unsuccessful -"),
                    Depth::kSixteen, Millis(1400)));
  const auto typed = std::chrono::steady_clock::now();
  t->Send("\033[6~");  // PgDn
  ASSERT_TRUE(Shows(*t, BasicScreen(22), Depth::kSixteen, Millis(3000)));
  EXPECT_LT(std::chrono::steady_clock::now() - typed, Millis(700));
}

// The search field holds 80 characters; an 81st is refused with a beep.
TEST(ReaderSearch, TheFieldTakesEightyCharactersAndBeepsAtMore) {
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("f");
  ASSERT_TRUE(t->WaitForText("Text to find: ")) << t->ScreenText();
  const std::string text = "Line 30: here is a Needle in the haystack" + std::string(39, '.');
  ASSERT_EQ(text.size(), 80u);
  t->Send(text + "xyz");
  EXPECT_TRUE(t->WaitFor([&] { return t->Bells() == 3; })) << t->Bells() << " bells";
  t->Send("\033[H");  // Home: the field shows the text's start again
  EXPECT_TRUE(t->WaitForText(" Text to find: Line 30: here is a Needle in the ha"))
      << t->ScreenText();
}

TEST(ReaderSearch, LocalSearchStaysInTheSection) {
  // Line 60 is in the second section; the view is in the first.
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  FindText(*t, "line 60:", "l");
  EXPECT_TRUE(Shows(*t, WithMessage(BasicScreen(), "- Local search unsuccessful -"),
                    Depth::kSixteen, Millis(1400)));
  EXPECT_TRUE(Shows(*t, BasicScreen(), Depth::kSixteen, Millis(2500)));
  FindText(*t, "line 60:", "g");
  EXPECT_TRUE(Shows(*t, WithFound(BasicScreen(60 - 11), 12, 3, 8)));
}

}  // namespace
}  // namespace quire::e2e

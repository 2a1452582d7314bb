// Find and sideways scrolling over an unbounded manuscript, in a real
// terminal: the cells of a match after wide characters, and the end of a
// line far wider than the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "manuscript/unbounded_writer.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"
#include "unbounded_images.h"

namespace quire::e2e {
namespace {

const Colour kFoundText = Colour::Indexed(0);        // black
const Colour kFoundBackground = Colour::Indexed(6);  // on cyan

std::string Utf8(std::u32string_view chars) {
  std::string s;
  for (const char32_t c : chars) base::AppendUtf8(s, c);
  return s;
}

void FindText(PtyTerminal& t, std::string_view text) {
  t.Send("f");
  ASSERT_TRUE(t.WaitForText("Text to find: ")) << t.ScreenText();
  t.Send(text);
  t.Send("\r");
  ASSERT_TRUE(t.WaitForText("<G>lobal or <L>ocal search? ")) << t.ScreenText();
  t.Send("\r");
}

// What a cell of a row holds and whether it is shown found.
struct CellWant {
  int column;
  std::u32string chars;
  int width;
  bool found;
};

::testing::AssertionResult RowShows(const PtyTerminal& t, int row,
                                    const std::vector<CellWant>& cells) {
  for (const CellWant& want : cells) {
    const ScreenCell cell = t.CellAt(want.column, row);
    const bool found = cell.foreground == kFoundText && cell.background == kFoundBackground;
    if (cell.chars != want.chars || cell.width != want.width || found != want.found) {
      return ::testing::AssertionFailure()
             << "column " << want.column << ", row " << row << ": " << Utf8(cell.chars) << " ("
             << cell.width << " wide" << (found ? ", found" : "") << "), not " << Utf8(want.chars)
             << (want.found ? " found" : "") << "\n"
             << t.ScreenText();
    }
  }
  return ::testing::AssertionSuccess();
}

// A word after Japanese text, typed in small letters and written in
// capitals, is found and shown on its own cells: the wide characters
// before it keep both their cells and their colour, and so does the text
// after it; the repeat finds the next one further down.
TEST(ReaderUnboundedFind, FindsAWordAfterJapaneseTextAndHighlightsItsCells) {
  manuscript::UnboundedDescription d;
  d.BarLabel = "\u65E5\u672C\u8A9E";
  for (int n = 1; n <= 60; ++n) d.lines.push_back("\u884C " + std::to_string(n));
  d.lines[4] = "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3068 NEEDLE \u3067\u3059";
  d.lines[39] = "\t\u00BB\x01needle\x02\u00AB";
  const TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(d))));
  EXPECT_NE(t->RowText(25).find("<F>ind, <R>epeat"), std::string::npos) << t->RowText(25);
  FindText(*t, "needle");
  // Line 5 on row 6: nine wide characters in columns 1..18, a blank, the
  // word in 20..25, a blank, two wide characters in 27..30.
  const std::vector<CellWant> match = {
      {1, U"\u65E5", 2, false}, {17, U"\u3068", 2, false}, {19, U" ", 1, false},
      {20, U"N", 1, true},      {21, U"E", 1, true},       {22, U"E", 1, true},
      {23, U"D", 1, true},      {24, U"L", 1, true},       {25, U"E", 1, true},
      {26, U" ", 1, false},     {27, U"\u3067", 2, false}, {29, U"\u3059", 2, false},
  };
  ASSERT_TRUE(t->WaitFor([&] { return RowShows(*t, 6, match); })) << RowShows(*t, 6, match);
  EXPECT_EQ(Utf8(t->CellAt(1, 2).chars), "\u884C") << "the view stays at the top";
  EXPECT_EQ(t->CellsText(3, 2, 3), " 1 ");

  // Line 40 behind a tab and in bold: rows 12 and on, the word in 10..15.
  t->Send("r");
  const std::vector<CellWant> repeat = {
      {8, U" ", 1, false}, {9, U"\u00BB", 1, false},  {10, U"n", 1, true},
      {15, U"e", 1, true}, {16, U"\u00AB", 1, false},
  };
  ASSERT_TRUE(t->WaitFor([&] { return RowShows(*t, 12, repeat); })) << RowShows(*t, 12, repeat);
  EXPECT_EQ(t->CellsText(3, 11, 4), " 39 ") << t->ScreenText();
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

// A Russian word typed key by key into the Find prompt (none of its letters
// in code page 437) is shown in the prompt as typed, found written in
// capitals, and highlighted on exactly its cells; Backspace takes back a
// letter typed wrong.
TEST(ReaderUnboundedFind, FindsARussianWordTypedAtThePrompt) {
  manuscript::UnboundedDescription d;
  d.BarLabel = "\u0412\u043E\u0439\u043D\u0430 \u0438 \u043C\u0438\u0440";
  for (int n = 1; n <= 40; ++n)
    d.lines.push_back("\u0441\u0442\u0440\u043E\u043A\u0430 " + std::to_string(n));
  d.lines[6] =
      "\u00AB\u0412\u043E\u0439\u043D\u0430 \u0438 \u041C\u0418\u0420\u00BB, \u0442\u043E\u043C 1";
  const TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(d))));
  t->Send("f");
  ASSERT_TRUE(t->WaitForText("Text to find: ")) << t->ScreenText();
  for (const char32_t ch : std::u32string_view(U"\u043C\u0438\u0436")) t->SendChar(ch);
  t->SendKey(VTERM_KEY_BACKSPACE);
  t->SendChar(U'\u0440');
  ASSERT_TRUE(t->WaitForText("Text to find: \u043C\u0438\u0440 ")) << t->ScreenText();
  t->Send("\r");
  ASSERT_TRUE(t->WaitForText("<G>lobal or <L>ocal search? ")) << t->ScreenText();
  t->Send("\r");
  // Line 7 on row 8: «Война и МИР», the word in columns 10..12.
  const std::vector<CellWant> match = {
      {1, U"\u00AB", 1, false},  {2, U"\u0412", 1, false}, {9, U" ", 1, false},
      {10, U"\u041C", 1, true},  {11, U"\u0418", 1, true}, {12, U"\u0420", 1, true},
      {13, U"\u00BB", 1, false},
  };
  ASSERT_TRUE(t->WaitFor([&] { return RowShows(*t, 8, match); })) << RowShows(*t, 8, match);
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

// A line of 400 columns: Tab and Right move the view until its last
// character stands on column 80, and no further.
TEST(ReaderUnboundedFind, ScrollsSidewaysToTheEndOfA400ColumnLine) {
  std::string wide;
  for (int k = 0; k < 40; ++k) wide += "....:...." + std::to_string(k % 10);
  wide.back() = '!';
  manuscript::UnboundedDescription d;
  d.lines = {"first", wide, "\u00C9t\u00E9 " + std::string(330, '-') + "\u672C|"};
  const TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(d))));
  ASSERT_EQ(wide.size(), 400u);
  t->Send(std::string(50, '\t'));
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(80, 3, 1) == "!"; })) << t->ScreenText();
  EXPECT_TRUE(t->WaitUntilIdle());
  EXPECT_EQ(t->RowText(3), wide.substr(320)) << "columns 321..400 of the line";
  // The third line, 336 columns, ends with a wide character and a bar.
  EXPECT_EQ(Utf8(t->CellAt(15, 4).chars), "\u672C");
  EXPECT_EQ(t->CellAt(15, 4).width, 2);
  EXPECT_EQ(t->CellsText(17, 4, 1), "|");
  t->SendKey(VTERM_KEY_RIGHT);
  t->SendKey(VTERM_KEY_RIGHT);
  EXPECT_TRUE(t->WaitUntilIdle());
  EXPECT_EQ(t->CellsText(80, 3, 1), "!") << "no further right";
  t->SendKey(VTERM_KEY_LEFT);
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(80, 3, 1) == "."; })) << t->ScreenText();
  t->SendKey(VTERM_KEY_RIGHT);
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(80, 3, 1) == "!"; })) << t->RowText(3);
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e

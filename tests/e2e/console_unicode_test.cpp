// console-demo's Unicode screen (U) in libvterm, cell by cell: scripts,
// wide characters with their right halves, clusters of a letter and its
// marks, renditions; and outside UTF-8, the stand-ins in the same layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/utf8.h"
#include "pty_terminal.h"

namespace quire::e2e {
namespace {

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t ch : text) base::AppendUtf8(out, ch);
  return out;
}

std::unique_ptr<PtyTerminal> StartUnicodeScreen(PtyOptions options = {}) {
  options.argv = {BuiltProgram("console-demo")};
  auto t = std::make_unique<PtyTerminal>(options);
  EXPECT_TRUE(t->WaitForText("S scroll   Q quit", Millis(3000))) << t->ScreenText();
  EXPECT_TRUE(t->WaitUntilIdle()) << t->ScreenText();
  t->Send("u");
  EXPECT_TRUE(t->WaitFor([&] { return t->CellAt(3, 14).glyph == U's'; }, Millis(3000)))
      << t->ScreenText();
  EXPECT_TRUE(t->WaitUntilIdle()) << t->ScreenText();
  return t;
}

struct CellCase {
  int column, row;
  std::u32string chars;
  int width;
};

// Where the demo puts its lines (console_demo.cpp, DrawUnicode).
const CellCase kUtf8Cells[] = {
    {3, 7, U"\u0393", 1},
    {4, 7, U"\u03B5", 1},
    {10, 7, U"\u03C5", 1},  // Γεια σου
    {3, 8, U"\u041F", 1},
    {8, 8, U"\u0442", 1},  // Привет
    {3, 9, U"\u65E5", 2},
    {5, 9, U"\u672C", 2},
    {7, 9, U"\u8A9E", 2},
    {9, 9, U"\u3067", 2},
    {11, 9, U"\u3059", 2},
    {13, 9, U" ", 1},  // 日本語です
    {3, 10, U"\U0001F600", 2},
    {5, 10, U" ", 1},
    {6, 10, U"\U0001F389", 2},
    {8, 10, U" ", 1},
    {9, 10, U"o", 1},
    {10, 10, U"k", 1},
    // 👍🏽 ❤️ 👨‍👩 का! as terminals that place characters one by one show
    // them, each cell where the layout put it.
    {12, 10, U"\U0001F44D", 2},
    {14, 10, U"\U0001F3FD", 2},
    {16, 10, U" ", 1},
    {17, 10, U"\u2764\uFE0F", 1},
    {18, 10, U" ", 1},
    {19, 10, U"\U0001F468\u200D", 2},
    {21, 10, U"\U0001F469", 2},
    {23, 10, U" ", 1},
    {24, 10, U"\u0915", 1},
    {25, 10, U"\u093E", 1},
    {26, 10, U"!", 1},
    {27, 10, U" ", 1},
    {3, 11, U"e\u0301", 1},
    {4, 11, U"t", 1},
    {5, 11, U"\u00E9", 1},
    {7, 11, U"n\u0303", 1},
    {8, 11, U" ", 1},  // été ñ
    {79, 7, U"x", 1},
    {80, 7, U" ", 1},
    {1, 8, U"\u65E5", 2},  // 日 wrapped
};

TEST(ConsoleUnicode, ScriptsWideCharactersAndClustersCellByCell) {
  auto t = StartUnicodeScreen();
  for (const CellCase& c : kUtf8Cells) {
    const ScreenCell cell = t->CellAt(c.column, c.row);
    EXPECT_EQ(Utf8(cell.chars), Utf8(c.chars)) << "column " << c.column << ", row " << c.row << "\n"
                                               << t->ScreenText();
    EXPECT_EQ(cell.width, c.width) << "column " << c.column << ", row " << c.row;
  }
}

// A pop-up over the middle of the emoji row, closed again: what it covered
// is written back from the middle, by column, so the row shows right only
// where the layout gave each cluster the columns the terminal gives it.
TEST(ConsoleUnicode, ClustersKeepTheirColumnsWhenWrittenFromTheMiddle) {
  auto t = StartUnicodeScreen();
  t->Send("p");
  ASSERT_TRUE(t->WaitForText("A pop-up window", Millis(3000))) << t->ScreenText();
  ASSERT_TRUE(t->WaitUntilIdle());
  t->Send("p");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenText().find("A pop-up") == std::string::npos; },
                         Millis(3000)))
      << t->ScreenText();
  ASSERT_TRUE(t->WaitUntilIdle());
  for (const CellCase& c : kUtf8Cells) {
    const ScreenCell cell = t->CellAt(c.column, c.row);
    EXPECT_EQ(Utf8(cell.chars), Utf8(c.chars)) << "column " << c.column << ", row " << c.row << "\n"
                                               << t->ScreenText();
    EXPECT_EQ(cell.width, c.width) << "column " << c.column << ", row " << c.row;
  }
}

TEST(ConsoleUnicode, Renditions) {
  auto t = StartUnicodeScreen();
  EXPECT_TRUE(t->CellAt(3, 12).bold);
  EXPECT_FALSE(t->CellAt(3, 12).italic);
  EXPECT_TRUE(t->CellAt(3, 13).italic);
  EXPECT_FALSE(t->CellAt(3, 13).bold);
  EXPECT_TRUE(t->CellAt(3, 14).strikethrough);
  EXPECT_FALSE(t->CellAt(3, 11).strikethrough);
}

// Outside UTF-8 each half of a wide character is a stand-in column and a
// cluster its letter: the layout is that of UTF-8.
const CellCase kCLocaleCells[] = {
    {3, 9, U"?", 1},   {4, 9, U"?", 1},   {12, 9, U"?", 1},  {13, 9, U" ", 1},  {3, 10, U"?", 1},
    {4, 10, U"?", 1},  {5, 10, U" ", 1},  {9, 10, U"o", 1},  {3, 11, U"e", 1},  {4, 11, U"t", 1},
    {5, 11, U"e", 1},  {7, 11, U"n", 1},  {1, 8, U"?", 1},   {2, 8, U"?", 1},   {3, 8, U"?", 1},
    {12, 10, U"?", 1}, {15, 10, U"?", 1}, {17, 10, U"?", 1}, {26, 10, U"!", 1},
};

TEST(ConsoleUnicode, WithoutUtf8StandInsKeepTheLayout) {
  PtyOptions options;
  options.environment = {{"LANG", "C"}};
  auto t = StartUnicodeScreen(options);
  for (const CellCase& c : kCLocaleCells) {
    const ScreenCell cell = t->CellAt(c.column, c.row);
    EXPECT_EQ(Utf8(cell.chars), Utf8(c.chars)) << "column " << c.column << ", row " << c.row << "\n"
                                               << t->ScreenText();
    EXPECT_EQ(cell.width, c.width) << "column " << c.column << ", row " << c.row;
  }
}

}  // namespace
}  // namespace quire::e2e

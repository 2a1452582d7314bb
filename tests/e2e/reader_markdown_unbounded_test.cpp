// A Markdown document too large for the classic menu, bound by the build's
// quire-bind with its default store, in a real terminal: every heading of
// the first three levels is a section of the menu, and each of Markdown's
// styles shows with its own look.

#include <gtest/gtest.h>

#include <string>

#include "bind_reader.h"
#include "cell_looks.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"
#include "viewer/style_colours.h"

namespace quire::e2e {
namespace {

using viewer::StyleLook;
using viewer::TextStyle;

constexpr const char* kNames[] = {"Part", "Chapter", "Section"};

// 300 headings, levels 1, 2, 3 in turn, each over a line of text; the
// first paragraph holds a code span, a strikethrough and a link.
std::string Document() {
  std::string doc;
  for (int k = 1; k <= 300; ++k) {
    const int level = 1 + (k - 1) % 3;
    doc += std::string(static_cast<std::size_t>(level), '#') + " " + kNames[level - 1] + " " +
           std::to_string(k) + "\n\n";
    doc += k == 1 ? "See `make test`, ~~gone~~ and [the site](https://example.org).\n\n"
                  : "Text of " + std::to_string(k) + ".\n\n";
  }
  return doc;
}

// The cells from `column` on of row `row` show `text` in `style`'s look of
// scheme 0: its colour, and the renditions it asks for that xterm has.
::testing::AssertionResult ShowsInLook(PtyTerminal& t, int column, int row,
                                       std::u32string_view text, TextStyle style) {
  const StyleLook look = viewer::StyleLookFor(0, style);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    ScreenCell cell = t.CellAt(at, row);
    const bool underline = (look.renditions & viewer::kUnderlineRendition) != 0;
    const bool strike = (look.renditions & viewer::kStrikethroughRendition) != 0;
    const bool bold = (look.renditions & viewer::kBoldRendition) != 0;
    if (cell.underline != underline || cell.strikethrough != strike || cell.bold != bold) {
      return ::testing::AssertionFailure()
             << "column " << at << " row " << row << ": renditions of " << Describe(cell);
    }
    cell.underline = cell.bold = false;
    if (!CellShows(cell, text[i], look.attr, Depth::kSixteen)) {
      return ::testing::AssertionFailure() << "column " << at << " row " << row << ": want attr "
                                           << int(look.attr) << ", got " << Describe(cell);
    }
  }
  return ::testing::AssertionSuccess();
}

int ColumnOf(PtyTerminal& t, int row, const std::string& text) {
  const std::size_t at = t.RowText(row).find(text);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

TEST(ReaderMarkdownUnbounded, ThreeHundredHeadingsOnThreeLevelsAndTheirStyles) {
  const TempDir dir;
  std::string said;
  const std::string reader = BindReader(dir, Document(), &said, "many.md");
  EXPECT_EQ(said, "");  // no heading is lost, so nothing to warn of
  auto t = StartAndSettle(ReaderOptions(reader), "Use arrow keys or type letters: ");

  // The menu lists them all, indented by level, and scrolls to the last.
  EXPECT_TRUE(t->RowStartsWith(3, "│ Part 1 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(4, "│   Chapter 2 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(5, "│     Section 3 ")) << t->ScreenText();
  EXPECT_EQ(t->CellsText(80, 22, 1), "↓") << "more below";
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_EQ(MenuEntries(*t).size(), 20u) << t->ScreenText();
  t->SendKey(VTERM_KEY_END);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(22, "│     Section 300 "); }))
      << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(21, "│   Chapter 299 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(20, "│ Part 298 ")) << t->ScreenText();

  // Enter jumps to the heading of the section chosen, in the heading's look.
  t->SendKey(VTERM_KEY_UP);
  t->Send("\r");
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, "  Chapter 299"); })) << t->ScreenText();
  EXPECT_TRUE(ShowsInLook(*t, 3, 2, U"Chapter 299", TextStyle::kHeading));
  EXPECT_TRUE(t->RowStartsWith(4, "  Text of 299.")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(6, "  Section 300")) << t->ScreenText();

  // Back in the menu, the first section: its text shows a code span, a
  // strikethrough and a link in their looks, the text around them plain.
  t->Send("m");
  ASSERT_TRUE(t->WaitUntilIdle());
  t->SendKey(VTERM_KEY_HOME);
  t->Send("\r");
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, "  Part 1"); })) << t->ScreenText();
  EXPECT_TRUE(ShowsInLook(*t, 3, 2, U"Part 1", TextStyle::kHeading));
  ASSERT_TRUE(t->RowStartsWith(4, "  See make test, gone and the site <https://example.org>."))
      << t->ScreenText();
  EXPECT_TRUE(CellShows(t->CellAt(3, 4), U'S', 0x07, Depth::kSixteen)) << Describe(t->CellAt(3, 4));
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, 4, "make"), 4, U"make test", TextStyle::kCode));
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, 4, "gone"), 4, U"gone", TextStyle::kStrikethrough));
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, 4, "the site"), 4, U"the site <https://example.org>",
                          TextStyle::kLink));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

// The guide bound into quire shows each of the styles it names in its
// look, in its section on the colour schemes.
TEST(ReaderGuide, ShowsTheStylesItNames) {
  auto t = StartAndSettle(ReaderOptions(BuiltProgram("quire")), "Use arrow keys or type letters: ");
  t->Send("co");
  t->Send("\r");
  ASSERT_TRUE(t->WaitForText("Colour schemes")) << t->ScreenText();
  int row = 0;
  for (int page = 0; page < 10 && row == 0; ++page) {
    ASSERT_TRUE(t->WaitUntilIdle());
    for (int r = 2; r <= 24 && row == 0; ++r) {
      if (t->RowText(r).find("for code, ") != std::string::npos) row = r;
    }
    if (row == 0) t->SendKey(VTERM_KEY_PAGEDOWN);
  }
  ASSERT_GT(row, 2) << t->ScreenText();
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, row - 1, "quire-bind --store"), row - 1,
                          U"quire-bind --store", TextStyle::kCode));
  EXPECT_TRUE(
      ShowsInLook(*t, ColumnOf(*t, row, "A heading"), row, U"A heading", TextStyle::kHeading));
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, row, "struck out"), row, U"struck out",
                          TextStyle::kStrikethrough));
  EXPECT_TRUE(ShowsInLook(*t, ColumnOf(*t, row, "https://example.org"), row, U"https://example.org",
                          TextStyle::kLink));
  t->Send("q");
}

}  // namespace
}  // namespace quire::e2e

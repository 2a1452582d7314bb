// Readers made of texts as people have them, read on the screen: a manual
// page as plain text with its tab stops, typography and pages, styles
// that markup runs across line breaks, and Markdown's lists and tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

TEST(ReaderTexts, AManualPageShowsItsColumnsTypographyAndPages) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_MANPAGE_READER), "type letters");
  // Its form feeds make the sections of the menu it opens on.
  for (const char* title : {"manpage.txt", "FILES", "COPYRIGHT"})
    EXPECT_TRUE(t->ScreenContains(title)) << title;
  t->SendKey(VTERM_KEY_ENTER);
  // The bar comes before the text rows: wait for the last of them.
  ASSERT_TRUE(t->WaitForText("(default: the one in \u2248/.tiderc)")) << t->ScreenText();
  EXPECT_EQ(t->RowText(2).substr(0, 33), "TIDEWATCH(1)                     ");
  EXPECT_TRUE(
      t->ScreenContains("        tidewatch prints the \"high water\" and \"low water\" times of a"))
      << t->ScreenText();
  t->SendKey(VTERM_KEY_PAGEDOWN);
  // The table's columns stand at the stops of eight, as in an editor. The
  // page arrives row by row: wait for the whole of it.
  EXPECT_TRUE(t->WaitFor([&] {
    return t->ScreenContains("        Day     High    Low     Range") &&
           t->ScreenContains("        Wed     07:41   13:55   middling");
  })) << t->ScreenText();
}

// The emphasis ends where the markup ends, on the next line, and nowhere
// else: the words after it are in the normal colour.
TEST(ReaderTexts, AStyleRunsOnUntilItIsSwitchedOff) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_STYLES_READER));
  ASSERT_EQ(t->CellsText(1, 2, 26), "A line that ends in italic");
  ASSERT_EQ(t->CellsText(1, 3, 24), "words and goes on plain.");
  const Colour normal = t->CellAt(1, 2).foreground;
  const Colour emphasis = t->CellAt(21, 2).foreground;  // the i of italic
  ASSERT_NE(normal, emphasis);
  const struct {
    int row, first, last;  // columns, from 1
    bool emphasised;
  } runs[] = {
      {2, 1, 20, false}, {2, 21, 26, true},   // A line that ends in | italic
      {3, 1, 5, true},   {3, 6, 24, false},   // words | and goes on plain.
      {4, 1, 7, true},                        // Bold on
      {5, 1, 9, true},   {5, 10, 22, false},  // two lines | then plain.
  };
  for (const auto& run : runs) {
    for (int column = run.first; column <= run.last; ++column) {
      EXPECT_EQ(t->CellAt(column, run.row).foreground, run.emphasised ? emphasis : normal)
          << "row " << run.row << " column " << column << ":\n"
          << t->ScreenText();
    }
  }
}

// Opens the section the menu lists `down` entries below its first, and
// waits for its rows to be `rows`, from the first text row on.
::testing::AssertionResult SectionShows(PtyTerminal& t, int down,
                                        const std::vector<std::string>& rows) {
  t.Send("m");
  if (!t.WaitForText("Use arrow keys")) return ::testing::AssertionFailure() << t.ScreenText();
  t.SendKey(VTERM_KEY_HOME);
  for (int k = 0; k < down; ++k) t.SendKey(VTERM_KEY_DOWN);
  t.SendKey(VTERM_KEY_ENTER);
  const bool shown = t.WaitFor([&] {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (t.RowText(static_cast<int>(k) + 2).substr(0, rows[k].size()) != rows[k]) return false;
    }
    return true;
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wanted the rows of section " << down << ":\n"
                                       << t.ScreenText();
}

// manuscripts/layout.md: a sub-list indented by a tab is a sub-list, a list
// twenty levels deep keeps every bullet, and a table's badges stand on one
// line each, its numbers whole and its addresses broken after a '/'.
TEST(ReaderTexts, MarkdownListsAndTablesKeepTheirShape) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_LAYOUT_READER), "Use arrow keys");
  t->SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(SectionShows(
      *t, 0,
      {"  Tabs", "", "  A list whose sub-lists are indented by tabs:", "", "  \u2022 item one",
       "    \u2022 sub item", "      \u2022 sub sub item", "  \u2022 item two", "",
       "  An item with a second paragraph indented "
       "by a tab:",
       "", "  1. first", "", "     more of the first", "",
       "  Code whose columns stand at tabs:", "", "    name    size", "    a       1"}));
  std::vector<std::string> deep = {"  Deep", ""};
  for (int level = 1; level <= 20; ++level) {
    deep.push_back(std::string(2 * static_cast<std::size_t>(level), ' ') + "\u2022 level " +
                   std::to_string(level));
  }
  EXPECT_TRUE(SectionShows(*t, 1, deep));
  EXPECT_TRUE(SectionShows(
      *t, 2,
      {"  Badges", "", "  \u250C", "  \u2502 Package \u2502 Status", "  \u251C",
       "  \u2502 alpha   \u2502 [image: Build] [image: Coverage] \u2502",
       "  \u2502 beta    \u2502 [image: Build] [image: Coverage] \u2502",
       "  \u2502 gamma   \u2502 [image: Build] [image: Coverage] \u2502", "  \u2514", "",
       "  \u250C", "  \u2502 Release \u2502 Downloads \u2502 Notes", "  \u251C",
       "  \u2502 1.2     \u2502 1,234,567 \u2502 https://example.org/releases/download/v1.2/ ",
       "  \u2502         \u2502           \u2502 "
       "quire-1.2-linux-x86_64.tar.gz?mirror=eu&check=sha256 \u2502"}));
}

}  // namespace
}  // namespace quire::e2e

// Readers made of texts as people have them, read on the screen: a manual
// page as plain text with its tab stops, typography and pages, and styles
// that markup runs across line breaks.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quire::e2e

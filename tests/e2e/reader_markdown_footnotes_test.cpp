// A Markdown text with footnotes: each reference shows as its number in the
// text, and the notes are a section of their own at the end, Notes, which
// the menu reaches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// manuscripts/footnotes.md: its front matter's title, the label.
constexpr const char* kLabel = "Footnotes Test";

// The bar names `title` as the section, and the text rows from the first
// on start with `lines` after the margin.
::testing::AssertionResult Reading(PtyTerminal& t, const std::string& title,
                                   const std::vector<std::string>& lines) {
  const bool shown = t.WaitFor([&] {
    if (!t.RowText(1).starts_with(kLabel) ||
        t.RowText(1).find("§-" + title + " ") == std::string::npos) {
      return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!t.RowText(2 + static_cast<int>(i)).starts_with("  " + lines[i])) return false;
    }
    return true;
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "wanted §-" << title << " over \"" << lines.front() << "\" and what follows:\n"
         << t.ScreenText();
}

TEST(ReaderMarkdownFootnotes, TheTextShowsNumbersAndTheMenuReachesTheNotes) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_FOOTNOTES_READER), "Use arrow keys");
  EXPECT_EQ(MenuEntries(*t), (std::vector<std::string>{"Installing", "Using It", "Notes"}))
      << t->ScreenText();
  t->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(Reading(*t, "Installing",
                      {"Installing", "",
                       "The reader runs on kernel 4.18[1] or later, built as any C++20 "
                       "program[2].",
                       "", "Using It", "", "Open the menu, as the first note says[1]."}));
  EXPECT_FALSE(t->ScreenContains("[^")) << t->ScreenText();

  t->Send("m");
  ASSERT_TRUE(t->WaitForText("Use arrow keys")) << t->ScreenText();
  t->SendKey(VTERM_KEY_END);
  t->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(Reading(*t, "Notes",
                      {"Notes", "", "[1] Older kernels lack the calls it waits with.", "",
                       "[2] See the guide for the compilers that are known to work.", "",
                       "    A second paragraph of the note."}));
}

}  // namespace
}  // namespace quire::e2e

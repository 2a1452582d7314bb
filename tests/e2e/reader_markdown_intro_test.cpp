// A Markdown text whose first lines come before its first heading: they are
// a section of their own, first in the menu and titled by the label, so
// that the menu reaches them and the bar names them while they are read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// manuscripts/intro.md: its front matter's title, the label.
constexpr const char* kLabel = "Intro Test";

// The bar names `title` as the section and the first text row starts with
// `first_line` after the margin.
::testing::AssertionResult Reading(PtyTerminal& t, const std::string& title,
                                   const std::string& first_line) {
  const bool shown = t.WaitFor([&] {
    return t.RowText(1).starts_with(kLabel) &&
           t.RowText(1).find("§-" + title + " ") != std::string::npos &&
           t.RowText(2).starts_with("  " + first_line);
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "wanted §-" << title << " over \"" << first_line << "\":\n"
         << t.ScreenText();
}

TEST(ReaderMarkdownIntro, TheTextBeforeTheFirstHeadingIsTheMenusFirstSection) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_INTRO_READER), "Use arrow keys");
  EXPECT_EQ(MenuEntries(*t), (std::vector<std::string>{kLabel, "First Heading", "Second Heading"}))
      << t->ScreenText();
  t->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(Reading(*t, kLabel, "An opening line, before any heading."));
  t->Send("m");
  ASSERT_TRUE(t->WaitForText("Use arrow keys")) << t->ScreenText();
  t->SendKey(VTERM_KEY_HOME);
  t->SendKey(VTERM_KEY_DOWN);  // the second entry
  t->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(Reading(*t, "First Heading", "First Heading"));
}

}  // namespace
}  // namespace quire::e2e

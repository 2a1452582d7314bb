// The reader following its terminal's size in a real terminal: laid out
// anew for more or fewer rows, a notice while the window is too small, and a
// dialogue that finishes on the layout it started with.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "basic_screens.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

constexpr const char* kNotice = "Please enlarge the window to 80 x 24 (Q quits)";

// The page from `current` on a screen of `rows` rows: lines on rows 2..rows-1,
// both bars as the reader shows them, the bottom one counting the last line
// on screen.
::testing::AssertionResult ShowsBasicPage(PtyTerminal& t, int rows, int current) {
  const int last = std::min(current + rows - 3, Basic().LineCount());
  auto shown = [&] {
    if (t.Rows() != rows) return false;
    if (!t.RowStartsWith(2, Basic().ShownText(current))) return false;
    if (!t.RowStartsWith(last - current + 2, Basic().ShownText(last))) return false;
    return t.RowText(1) == kBasicTopBar && t.RowText(rows) == BasicBottomBar(last);
  };
  if (t.WaitFor(shown, Millis(2000))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected line " << current << " on top of " << rows << " rows:\n"
         << t.ScreenText();
}

TEST(SystemResize, TallerAndBackKeepsTheCurrentLineOnTop) {
  auto t = StartAndSettle(BasicReader());
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  t->Resize(80, 40);
  ASSERT_TRUE(ShowsBasicPage(*t, 40, 23));
  EXPECT_EQ(t->CellAt(10, 40).background, t->CellAt(10, 1).background) << "bar colour";
  // A page now moves by 37 lines.
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(ShowsBasicPage(*t, 40, 60));
  t->SendKey(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(ShowsBasicPage(*t, 40, 23));
  t->Resize(80, 25);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  t->Send("q");
  const auto status = t->Wait(Millis(1000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(SystemResize, TooNarrowShowsTheNoticeAndKeysWait) {
  auto t = StartAndSettle(BasicReader());
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  t->Resize(70, 25);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(1, kNotice); })) << t->ScreenText();
  ASSERT_TRUE(t->WaitUntilIdle());
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(t->RowText(row).find_first_not_of(' '), std::string::npos) << t->ScreenText();
  }
  // Keys wait, Esc asks nothing.
  t->SendKey(VTERM_KEY_PAGEDOWN);
  t->SendKey(VTERM_KEY_ESCAPE);
  t->Send(" ");
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(t->RowStartsWith(1, kNotice)) << t->ScreenText();
  t->Resize(80, 25);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  // Lower than 24 rows, then Q at the notice ends the reader.
  t->Resize(80, 20);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(1, kNotice); })) << t->ScreenText();
  t->Send("q");
  const auto status = t->Wait(Millis(1000));
  ASSERT_TRUE(status.has_value()) << "Q at the notice";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(t->AlternateScreen());
  EXPECT_TRUE(t->CursorVisible());
}

TEST(SystemResize, WhileTheSectionMenuIsOpen) {
  auto t = StartAndSettle(MenuReader(), "Use arrow keys or type letters:");
  t->Resize(80, 40);
  // The menu stays as it was drawn, on its 25 rows.
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(t->ScreenContains("Use arrow keys or type letters:")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(25, "└")) << t->ScreenText();
  EXPECT_EQ(t->RowText(40).find_first_not_of(' '), std::string::npos) << t->ScreenText();
  t->SendKey(VTERM_KEY_DOWN);
  t->SendKey(VTERM_KEY_ENTER);
  // Section 2 on a 40-row layout: lines 4..41 on rows 2..39.
  const bool laid_out = t->WaitFor([&] {
    return t->RowStartsWith(2, Menu().ShownText(4)) && t->RowStartsWith(39, Menu().ShownText(41)) &&
           t->RowText(40).find("<Q>uit") != std::string::npos;
  });
  EXPECT_TRUE(laid_out) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(3, Menu().ShownText(5))) << t->ScreenText();
  EXPECT_EQ(t->RowText(40).find(" L:   41  80%"), 0u) << t->RowText(40);
  t->Send("q");
  EXPECT_TRUE(t->Wait(Millis(1000)).has_value());
}

}  // namespace
}  // namespace quire::e2e

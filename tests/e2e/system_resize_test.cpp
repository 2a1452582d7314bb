// The reader following its terminal's size in a real terminal: laid out
// anew for more or fewer rows, a notice while the window is too small, and a
// dialogue that finishes on the layout it started with.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pty_terminal.h"
#include "reader_test_support.h"

namespace quire::e2e {
namespace {

constexpr const char* kNotice = "Please enlarge the window to 80 x 24 (Q quits)";

std::unique_ptr<PtyTerminal> StartReader(const char* path, std::string_view ready) {
  PtyOptions options;
  options.argv = {path};
  auto t = std::make_unique<PtyTerminal>(options);
  EXPECT_TRUE(t->WaitForText(ready, Millis(4000))) << t->ScreenText();
  t->Settle(Millis(30));
  return t;
}

bool RowStartsWith(const PtyTerminal& t, int row, std::string_view text) {
  return t.RowText(row).rfind(text, 0) == 0;
}

// Text row `row` shows basic-manuscript line n (after the margin of two).
std::string BasicRow(int n) { return "  " + BasicManuscript::Line(n); }

// The page from `current` on a screen of `rows` rows: lines on rows 2..rows-1,
// the bottom bar on the last row counting the last line on screen.
::testing::AssertionResult ShowsBasicPage(PtyTerminal& t, int rows, int current) {
  const int last = std::min(current + rows - 3, BasicManuscript::kLineCount);
  const std::string counter = std::to_string(last);
  auto shown = [&] {
    if (t.Rows() != rows) return false;
    if (!RowStartsWith(t, 2, BasicRow(current))) return false;
    if (!RowStartsWith(t, last - current + 2, BasicRow(last))) return false;
    const std::string bottom = t.RowText(rows);
    if (bottom.find("<Q>uit") == std::string::npos) return false;
    if (bottom.find(" L:" + std::string(5 - counter.size(), ' ') + counter) != 0) return false;
    return t.RowText(1).find(BasicManuscript::kLabel) != std::string::npos;
  };
  if (t.WaitFor(shown, Millis(2000))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected line " << current << " on top of " << rows
                                       << " rows:\n" << t.ScreenText();
}

TEST(SystemResize, TallerAndBackKeepsTheCurrentLineOnTop) {
  auto t = StartReader(QUIRE_E2E_BASIC_READER, "Quire test manuscript");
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
  auto t = StartReader(QUIRE_E2E_BASIC_READER, "Quire test manuscript");
  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  t->Resize(70, 25);
  ASSERT_TRUE(t->WaitFor([&] { return RowStartsWith(*t, 1, kNotice); })) << t->ScreenText();
  t->Settle(Millis(30));
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(t->RowText(row).find_first_not_of(' '), std::string::npos) << t->ScreenText();
  }
  // Keys wait, Esc asks nothing.
  t->SendKey(VTERM_KEY_PAGEDOWN);
  t->SendKey(VTERM_KEY_ESCAPE);
  t->Send(" ");
  t->Settle(Millis(80));
  EXPECT_TRUE(RowStartsWith(*t, 1, kNotice)) << t->ScreenText();
  t->Resize(80, 25);
  ASSERT_TRUE(ShowsBasicPage(*t, 25, 23));
  // Lower than 24 rows, then Q at the notice ends the reader.
  t->Resize(80, 20);
  ASSERT_TRUE(t->WaitFor([&] { return RowStartsWith(*t, 1, kNotice); })) << t->ScreenText();
  t->Send("q");
  const auto status = t->Wait(Millis(1000));
  ASSERT_TRUE(status.has_value()) << "Q at the notice";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(t->AlternateScreen());
  EXPECT_TRUE(t->CursorVisible());
}

TEST(SystemResize, WhileTheSectionMenuIsOpen) {
  auto t = StartReader(QUIRE_E2E_MENU_READER, "Use arrow keys or type letters:");
  t->Resize(80, 40);
  // The menu stays as it was drawn, on its 25 rows.
  t->Settle(Millis(100));
  EXPECT_TRUE(t->ScreenContains("Use arrow keys or type letters:")) << t->ScreenText();
  EXPECT_TRUE(RowStartsWith(*t, 25, "└")) << t->ScreenText();
  EXPECT_EQ(t->RowText(40).find_first_not_of(' '), std::string::npos) << t->ScreenText();
  t->SendKey(VTERM_KEY_DOWN);
  t->SendKey(VTERM_KEY_ENTER);
  // Section 2 on a 40-row layout: lines 4..41 on rows 2..39.
  const bool laid_out = t->WaitFor([&] {
    return RowStartsWith(*t, 2, MenuManuscript::Line(4)) &&
           RowStartsWith(*t, 39, MenuManuscript::Line(41)) &&
           t->RowText(40).find("<Q>uit") != std::string::npos;
  });
  EXPECT_TRUE(laid_out) << t->ScreenText();
  EXPECT_TRUE(RowStartsWith(*t, 3, MenuManuscript::Line(5))) << t->ScreenText();
  EXPECT_EQ(t->RowText(40).find(" L:   41  80%"), 0u) << t->RowText(40);
  t->Send("q");
  EXPECT_TRUE(t->Wait(Millis(1000)).has_value());
}

}  // namespace
}  // namespace quire::e2e

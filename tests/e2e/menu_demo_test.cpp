// The section menu in a pseudo-terminal, through menu-demo: a list of more
// titles than the columns hold, paged, typed into and chosen from, and
// titles cut with an ellipsis, or a full stop where the terminal has no
// Unicode.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "pty_terminal.h"

namespace quire::e2e {
namespace {

constexpr std::string_view kPrompt = "Use arrow keys or type letters:";

std::unique_ptr<PtyTerminal> StartDemo(int titles, PtyOptions options = {}) {
  options.argv = {BuiltProgram("menu-demo"), std::to_string(titles)};
  auto t = std::make_unique<PtyTerminal>(options);
  EXPECT_TRUE(t->WaitForText(kPrompt, Millis(3000))) << t->ScreenText();
  EXPECT_TRUE(t->WaitUntilIdle()) << t->ScreenText();
  return t;
}

// Whether row `row` of the list is the highlighted one: its cells stand on
// another background than the frame's.
bool Highlighted(const PtyTerminal& t, int row) {
  return t.CellAt(3, row).background != t.CellAt(1, row).background &&
         t.CellAt(78, row).background == t.CellAt(3, row).background;
}

bool ShowsEnd(PtyTerminal& t, std::string_view text) {
  return t.WaitFor([&] { return t.RowStartsWith(1, text); });
}

TEST(MenuDemo, ListOfThreeHundredPagesTypesAndChooses) {
  auto t = StartDemo(300);
  EXPECT_TRUE(t->RowStartsWith(3, "│ Part 1 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(4, "│   Chapter 2 ")) << t->ScreenText();
  EXPECT_TRUE(Highlighted(*t, 3));
  // Entry 5 on level 3 is too long for its row: cut at the list's edge.
  EXPECT_EQ(t->CellsText(7, 7, 8), "A title ");
  EXPECT_EQ(t->CellsText(78, 7, 3), "… │") << t->RowText(7);
  EXPECT_EQ(t->CellsText(80, 3, 1), "│") << "nothing above";
  EXPECT_EQ(t->CellsText(80, 22, 1), "↓") << "more below";

  t->SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(3, "│ Part 3 "); })) << t->ScreenText();
  EXPECT_TRUE(Highlighted(*t, 3)) << "entry 21 on the first row";
  EXPECT_EQ(t->CellsText(80, 3, 1), "↑");

  t->Send("part 25");
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(22, "│ Part 25 "); })) << t->ScreenText();
  EXPECT_TRUE(Highlighted(*t, 22));
  EXPECT_TRUE(t->RowText(24).find(std::string(kPrompt) + " part 25") != std::string::npos)
      << t->RowText(24);
  t->Send("\r");
  EXPECT_TRUE(ShowsEnd(*t, "chosen 241")) << t->ScreenText();

  t->Send("m");  // back on the same entry and rows
  ASSERT_TRUE(t->WaitForText(kPrompt)) << t->ScreenText();
  EXPECT_TRUE(t->WaitFor([&] { return t->RowStartsWith(22, "│ Part 25 ") && Highlighted(*t, 22); }))
      << t->ScreenText();
  t->SendKey(VTERM_KEY_END);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(22, "│   Chapter 300 "); }))
      << t->ScreenText();
  EXPECT_EQ(t->CellsText(80, 22, 1), "│") << "nothing below";
  t->Send("\033");
  EXPECT_TRUE(ShowsEnd(*t, "cancelled")) << t->ScreenText();
  t->Send("q");
  const std::optional<int> status = t->Wait(Millis(3000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(MenuDemo, ACutEndsInAFullStopWithoutUnicode) {
  PtyOptions options;
  options.environment = {{"LC_ALL", "C"}};
  auto t = StartDemo(300, options);
  EXPECT_EQ(t->CellsText(70, 7, 9), "longer s.") << t->RowText(7);
}

TEST(MenuDemo, FiftySixTitlesStandInColumnsCutToTheirWidth) {
  auto t = StartDemo(56);
  // Three columns of 22 from columns 6, 30 and 54; entry 1 on row 5.
  EXPECT_EQ(t->CellsText(6, 5, 7), "Part 1 ") << t->ScreenText();
  EXPECT_EQ(t->CellsText(6, 9, 23), "A title longer than a… ") << t->ScreenText();
  t->SendKey(VTERM_KEY_RIGHT);
  t->Send("\r");
  EXPECT_TRUE(ShowsEnd(*t, "chosen 20")) << t->ScreenText();
  t->Send("q");
  EXPECT_TRUE(t->Wait(Millis(3000)).has_value());
}

}  // namespace
}  // namespace quire::e2e

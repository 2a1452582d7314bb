#include "console/curses/terminal_checks.h"

#include <gtest/gtest.h>

namespace quire::console::curses {
namespace {

TEST(TerminalChecks, SizeProblems) {
  EXPECT_EQ(SizeProblem({80, 24}), "");
  EXPECT_EQ(SizeProblem({200, 300}), "");
  EXPECT_EQ(SizeProblem({79, 24}),
            "the terminal has 79 columns and 24 rows; at least 80 columns and 24 rows are needed");
  EXPECT_EQ(SizeProblem({80, 23}),
            "the terminal has 80 columns and 23 rows; at least 80 columns and 24 rows are needed");
}

TEST(TerminalChecks, PaddingIsDropped) {
  EXPECT_EQ(WithoutPadding("\033[?1049l"), "\033[?1049l");
  EXPECT_EQ(WithoutPadding("\033[H$<5>\033[J$<2/*>"), "\033[H\033[J");
  EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
  EXPECT_EQ(WithoutPadding("$<unterminated"), "$<unterminated");
  EXPECT_EQ(WithoutPadding(nullptr), "");
  EXPECT_EQ(WithoutPadding(reinterpret_cast<const char*>(-1)), "");  // tigetstr: not a string
}

}  // namespace
}  // namespace quire::console::curses

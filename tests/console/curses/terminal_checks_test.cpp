/*
 * Pins the smallest terminal accepted, 80 columns by 24 rows: SizeProblem returns an empty string
 * at or above both limits, and otherwise a message giving the actual size.
 */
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

}  // namespace
}  // namespace quire::console::curses

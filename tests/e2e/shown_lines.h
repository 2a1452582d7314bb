#pragma once
// Whether a reader's text rows show a stretch of a text that a test made
// itself (a manual page it rendered, a text too big to read back): the
// lines as the text has them, each cut at the screen's edge.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "pty_terminal.h"

namespace quire::e2e {

// Line n of the text, from 1, as UTF-8 without its line end.
using TextLine = std::function<std::string(int64_t)>;

// Waits until the text rows (2 to the row above the bottom bar) show the
// lines from `first` on, with no margin, rows past line `count` blank, and
// the bottom bar's counter names the last line shown; says which row
// differs when they do not.
::testing::AssertionResult ShowsLinesFrom(PtyTerminal& t, int64_t first, int64_t count,
                                          const TextLine& line, Millis limit = Millis(3000));

}  // namespace quire::e2e

#pragma once
// Starting a program under test in the pseudo-terminal, waiting for it to be
// ready for keys, what its section menu lists, and how it ended.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.h"

namespace quire::e2e {

inline std::unique_ptr<PtyTerminal> StartReader(const PtyOptions& options) {
  return std::make_unique<PtyTerminal>(options);
}

// Starts a program and waits for its first frame to show `ready_text`
// (the bottom bar, the menu prompt) and for the program to rest in its
// wait for a key.
std::unique_ptr<PtyTerminal> StartAndSettle(const PtyOptions& options,
                                            std::string_view ready_text = "<Q>uit");

// The section menu's entries, top to bottom: the text of each row inside
// the frame, above the prompt, that holds any, without the blanks around it.
std::vector<std::string> MenuEntries(const PtyTerminal& t);

// Waits for the cursor to be shown at (column, row): its move and its
// showing may come in either order, and in separate reads.
::testing::AssertionResult CursorAt(PtyTerminal& t, int column, int row);

::testing::AssertionResult EndedWith(PtyTerminal& t, int code, Millis limit = Millis(2000));
inline ::testing::AssertionResult EndedWithZero(PtyTerminal& t, Millis limit = Millis(2000)) {
  return EndedWith(t, 0, limit);
}
::testing::AssertionResult EndedBySignal(PtyTerminal& t, int signal_number,
                                         Millis limit = Millis(2000));

}  // namespace quire::e2e

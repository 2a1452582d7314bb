#pragma once
// What must hold before the terminal is touched at all: both standard input
// and output are terminals, the terminal type is known, and the screen is
// at least 80 columns by 24 rows. A failed check leaves the terminal as it
// was, so the program can print the message and end.

#include <string>

namespace quire::console::curses {

struct TerminalSize {
  int width = 0;   // columns
  int height = 0;  // rows
};

// The message for a screen too small for the toolkit, or empty.
std::string SizeProblem(TerminalSize size);

// A terminfo string as bytes to write: drops the $<..> padding delays, which
// only tputs understands.
std::string WithoutPadding(const char* capability);

// Runs every check; on failure returns false with the message in `error`
// (no program name, no trailing newline). On success `size` is the size the
// terminal reports.
bool CheckTerminal(std::string& error, TerminalSize& size);

}  // namespace quire::console::curses

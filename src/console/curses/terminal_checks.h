#pragma once
// What must hold before the terminal is touched at all: both standard input
// and output are terminals, the terminal type is known and can address the
// cursor, and the screen is at least 80 columns by 24 rows. A failed check
// leaves the terminal as it was (nothing is written to it), so the program
// can print the message and end.

#include <string>
#include <string_view>

namespace quire::console::curses {

struct TerminalSize {
  int width = 0;   // columns
  int height = 0;  // rows
};

// The message for a screen too small for the toolkit, or empty.
std::string SizeProblem(TerminalSize size);

enum class Refusal {
  kNone,
  kUnusable,    // not a terminal, a type terminfo does not know, too small
  kCannotShow,  // a type without cursor addressing: dumb, hard copy, no cup
};

// Whether standard input and output are terminals; else the message.
std::string StreamProblem();

class TerminfoEntry;

// Checks the terminal type `type`, chosen for TERM=`requested`, whose
// entry is `entry` (null: none was found), and the size. On failure
// returns the refusal with the message in `error` (no program name, no
// trailing newline). On success `size` is the size the terminal reports.
Refusal CheckTerminal(const TerminfoEntry* entry, const std::string& type,
                      std::string_view requested, std::string& error, TerminalSize& size);

// The terminal's size now: the tty's, else LINES and COLUMNS, else the
// entry's.
TerminalSize SizeOf(const TerminfoEntry& entry);

}  // namespace quire::console::curses

#pragma once
// Which terminal type curses is given. The reader is copied to machines
// whose terminfo database lacks the type of the terminal it runs in (a
// newer terminal over ssh, a container, an empty root file system); rather
// than refuse, it takes the closest type that the database has, and where
// the database has none, its own copy of one (built_in_terminfo.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::console::curses {

// The type used where TERM is unset or empty.
inline constexpr std::string_view kDefaultTerminalType = "xterm-256color";
// What editors' shell buffers and CI logs set so that no escape sequence
// reaches them: never replaced by another type, found or not.
inline constexpr std::string_view kDumbTerminalType = "dumb";

// The types to try, in order, when `term` is not in the database: the
// xterm family (and the terminals that present themselves as one) fall
// back to xterm, screen and tmux to screen, anything else to
// xterm-256color and then vt100. None for dumb: a terminal that says it
// cannot address the cursor is taken at its word.
std::vector<std::string> FallbackTypes(std::string_view term);

struct TerminalChoice {
  std::string requested;  // TERM as found; empty when unset
  std::string name;       // the type given to curses
  bool built_in = false;  // from the reader's own copy, not the database
};

// The type for `term`: itself when `in_database` knows it; else the first
// fallback that it knows; else the reader's own copy (`built_in` tells
// which types it has) of `term` or of the first fallback it has; else
// `term` itself, which curses will then not find.
TerminalChoice ChooseTerminalType(std::string_view term,
                                  const std::function<bool(const std::string&)>& in_database,
                                  const std::function<bool(std::string_view)>& built_in);

// The line to show once the program has ended when the type used is not
// the one TERM named, so the user can set TERM right; empty otherwise.
std::string FallbackNotice(const TerminalChoice& choice);

}  // namespace quire::console::curses

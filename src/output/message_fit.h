#pragma once
// Messages that keep to the bottom row. ShowMessage frames a text as
// "  " + text + ".  Press Esc.  " on the one row, so a text has
// kMessageRoom columns. A message that names a path loses the path's start
// when it is too long: that says least, and what went wrong stays whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quire::output {

inline constexpr std::string_view kMessageEnd = ".  Press Esc.  ";
inline constexpr std::size_t kMessageRoom = console::kColumns - 2 - kMessageEnd.size();

// `head` + `subject` + `tail`, the start of `subject` cut (marked "...") as
// far as the whole needs to keep to kMessageRoom. `head` and `tail` are
// never cut.
std::string FitMessage(std::string_view head, std::string_view subject, std::string_view tail);

// strerror's words for `error_number`, beginning in lower case, for the
// errors that a message has no shorter words for.
std::string SystemErrorText(int error_number);

}  // namespace quire::output

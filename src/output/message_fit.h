#pragma once
// Messages that keep to the bottom row. ShowMessage frames a text as
// "  " + text + ".  Press Esc.  " on the one row, so a text has
// kMessageRoom columns. A message that names a path loses the path's start
// when it is too long: that says least, and what went wrong stays whole.

#include <cstddef>
#include <span>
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

// The words a message has for an error number, where it has its own.
struct ErrorWords {
  int error_number;
  std::string_view text;
};

// The words `words` has for `error_number`, else SystemErrorText's.
std::string ErrorText(int error_number, std::span<const ErrorWords> words);

}  // namespace quire::output

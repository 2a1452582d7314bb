#pragma once
// A value from outside the program (an environment variable, an argument)
// as a message may show it: whatever the value holds, the message cannot
// move the cursor, change colours or switch the terminal's modes, and a
// value of any length leaves the message readable.

#include <cstddef>
#include <string>
#include <string_view>

namespace quire::base {

// At most this many characters of a value are shown.
inline constexpr std::size_t kMaxShownCharacters = 60;

// `value` with its control characters escaped: \e for Esc, \t \n \r, \\ for
// a backslash, and \xHH for every other control byte, for the C1 controls
// and for each byte that is no UTF-8; printable UTF-8 stays as it is. A
// value that shows longer than kMaxShownCharacters is cut there, whole
// characters and escapes only, and ends in "…".
std::string ShownValue(std::string_view value);

}  // namespace quire::base

#pragma once
// Storing one line in the fewest bytes: dictionary tokens and tabs where they
// pay, the literal-line mark where the line must not be read for tokens.

#include <string>
#include <string_view>

namespace quire::bind {

// Whether a line must be stored literal in a packed manuscript: a byte that
// would otherwise read as a token (127 and up; 255 is no token, but is
// stored the same way), or a first byte that would read as the mark.
bool NeedsLiteralLine(std::string_view text);

// The stored bytes of `text` (its characters and style codes, tabs already
// expanded), without the carriage return. With `packed` clear only runs of
// eight blanks become tabs.
std::string PackLine(std::string_view text, bool packed);

}  // namespace quire::bind

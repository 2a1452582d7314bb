#pragma once
// The reader's one optional argument: a colour scheme number.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quire::app {

// Reads the first six characters of arg as a whole number: leading blanks,
// an optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing after them. Gives the scheme when the number lies in 0..18.
std::optional<int> ParseSchemeArgument(std::string_view arg);

struct SchemeChoice {
  bool rejected = false;          // one argument that is no scheme number
  std::optional<uint8_t> scheme;  // the scheme the argument named
};

// The command line after the program name: exactly one argument names a
// scheme; none, or two and more, are ignored.
SchemeChoice ChooseSchemeArgument(std::span<const std::string_view> args);

}  // namespace quire::app

#include "app/arguments.h"

#include <cstdint>

namespace quire::app {

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<int> ParseSchemeArgument(std::string_view arg) {
  std::string_view s = arg.substr(0, 6);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return std::nullopt;  // no digits
  // At most six characters, so the value cannot overflow.
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i], base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
  }
  if (negative) value = -value;
  if (value < 0 || value > 18) return std::nullopt;
  return static_cast<int>(value);
}

SchemeChoice ChooseSchemeArgument(std::span<const std::string_view> args) {
  SchemeChoice choice;
  if (args.size() != 1) return choice;
  const std::optional<int> n = ParseSchemeArgument(args[0]);
  if (n) {
    choice.scheme = static_cast<uint8_t>(*n);
  } else {
    choice.rejected = true;
  }
  return choice;
}

}  // namespace quire::app

#include "base/shown_value.h"

#include <cstdint>

namespace quire::base {
namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are no valid UTF-8 (overlong forms and surrogates included).
std::size_t Utf8Length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(at);
  std::size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + n > s.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return n;
}

std::string Hex(uint8_t b) {
  constexpr char kDigits[] = "0123456789abcdef";
  return std::string("\\x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// The shown form of the character at `at`; `length` gets its bytes.
std::string ShownCharacter(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = static_cast<uint8_t>(s[at]);
  length = 1;
  switch (b) {
    case 0x1B: return "\\e";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default: break;
  }
  if (b < 0x20 || b == 0x7F) return Hex(b);
  if (b < 0x80) return std::string(1, static_cast<char>(b));
  const std::size_t n = Utf8Length(s, at);
  if (n == 0) return Hex(b);
  // U+0080..U+009F, the C1 controls: a terminal may take U+009B for CSI.
  if (b == 0xC2 && static_cast<uint8_t>(s[at + 1]) < 0xA0) {
    length = 2;
    return Hex(b) + Hex(static_cast<uint8_t>(s[at + 1]));
  }
  length = n;
  return std::string(s.substr(at, n));
}

}  // namespace

std::string ShownValue(std::string_view value) {
  std::string out;
  std::size_t shown = 0;  // characters in `out`
  for (std::size_t at = 0; at < value.size();) {
    std::size_t length = 0;
    const std::string piece = ShownCharacter(value, at, length);
    // An escape is as many characters as it has bytes; a UTF-8 character one.
    const std::size_t width = piece.size() == length && length > 1 ? 1 : piece.size();
    if (shown + width > kMaxShownCharacters) return out + "\u2026";
    out += piece;
    shown += width;
    at += length;
  }
  return out;
}

}  // namespace quire::base

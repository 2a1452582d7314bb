#include "base/shown_value.h"

#include <cstdint>

#include "base/utf8.h"

namespace quire::base {
namespace {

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
  const Utf8Decoded decoded = DecodeUtf8(s.substr(at));
  if (decoded.status != Utf8Decoded::Status::kCharacter) return Hex(b);
  const std::size_t n = decoded.length;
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

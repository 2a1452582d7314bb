#include "manuscript/unbounded_checks.h"

#include <cstring>

#include "base/utf8.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"

namespace quire::manuscript::unbounded {

namespace {

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

std::string CodePoint(char32_t ch) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "U+00";
  out += kDigits[(ch >> 4) & 0xF];
  out += kDigits[ch & 0xF];
  return out;
}

// "byte 4 (0x07)": positions count from 1.
std::string At(std::size_t at, uint8_t byte) {
  return "byte " + Number(at + 1) + " (" + Hex(byte) + ")";
}

// Each ASCII byte is a printable character or, where `codes_allowed`, a tab,
// a style code or the section mark; each other byte starts a UTF-8
// character that is no C1 control.
// Whether the eight bytes at `p` are all printable ASCII (0x20..0x7E), the
// bytes of nearly every line of a Latin text, tested at once.
bool EightPrintable(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  const uint64_t below_blank = (x - 0x20 * kOnes) & ~x;  // high bit: a byte under 0x20
  const uint64_t del = x ^ (0x7F * kOnes);
  const uint64_t is_del = (del - kOnes) & ~del;  // high bit: a byte that is 0x7F
  return ((x | below_blank | is_del) & kHighs) == 0;
}

std::optional<std::string> BytesFault(std::string_view bytes, bool codes_allowed) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes.size() - at >= 8 && EightPrintable(bytes.data() + at)) {
      at += 8;
      continue;
    }
    const auto b = static_cast<uint8_t>(bytes[at]);
    if (b < 0x80) {
      const bool code = b == kTabByte || b == kSectionMark || IsStyleCode(b);
      if ((b < 0x20 || b == 0x7F) && !(codes_allowed && code))
        return At(at, b) + (codes_allowed ? " is a control character that is no code of a line"
                                          : " is a control character");
      ++at;
      continue;
    }
    const base::Utf8Decoded decoded = base::DecodeUtf8(bytes.substr(at));
    if (decoded.status != base::Utf8Decoded::Status::kCharacter)
      return At(at, b) + " begins no UTF-8 character";
    if (decoded.ch < 0xA0)
      return At(at, b) + " begins the control character " + CodePoint(decoded.ch);
    at += decoded.length;
  }
  return std::nullopt;
}

}  // namespace

std::string Number(uint64_t value) { return std::to_string(value); }

std::optional<std::string> LineBytesFault(std::string_view bytes) {
  return BytesFault(bytes, true);
}

std::optional<std::string> StringBytesFault(std::string_view bytes) {
  return BytesFault(bytes, false);
}

std::optional<std::string> SettingsFault(unsigned left_margin, unsigned colour_scheme) {
  if (left_margin > kMaxLeftMargin)
    return "LeftMargin is " + Number(left_margin) + ", must be 0.." + Number(kMaxLeftMargin);
  if (colour_scheme > kMaxColourScheme)
    return "ColourScheme is " + Number(colour_scheme) + ", must be 0.." + Number(kMaxColourScheme);
  return std::nullopt;
}

std::optional<std::string> SectionFault(uint64_t k, uint64_t first_line, unsigned level,
                                        uint64_t previous, uint64_t line_count) {
  const std::string name = "section " + Number(k);
  if (first_line < 1 || first_line > line_count)
    return name + " starts at line " + Number(first_line) + ", must lie in 1..LineCount " +
           Number(line_count);
  if (first_line <= previous)
    return name + " starts at line " + Number(first_line) +
           ", must start after the section before it, at line " + Number(previous);
  if (level < 1 || level > static_cast<unsigned>(kMaxLevel))
    return name + " has the level " + Number(level) + ", must be 1.." + Number(kMaxLevel);
  return std::nullopt;
}

}  // namespace quire::manuscript::unbounded

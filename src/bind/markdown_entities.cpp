/*
 * Measures and decodes character references in two independent steps. EntityLength goes by form
 * alone and accepts unknown names; DecodeEntity takes a whole reference, from '&' to ';', and
 * looks the name up or computes the number. Both keep to the same digit limits, and control
 * characters are replaced on either path.
 */
#include "bind/markdown_entities.h"

#include <algorithm>
#include <cstdint>

#include "bind/markdown_entity_table.h"

namespace quire::bind::markdown {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint32_t DigitValue(char d) {
  if (IsDigit(d)) return static_cast<uint32_t>(d - '0');
  // Bit 0x20 makes an ASCII letter lower case, so 'F' and 'f' both give 15. The caller has already
  // checked that `d` is a digit of its base.
  return static_cast<uint32_t>((d | 0x20) - 'a' + 10);
}

// What a stored line cannot hold: C0 and C1 controls and DEL; a tab is
// blank space, which it can.
bool IsControl(char32_t ch) { return ch != U'\t' && (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)); }

// One control character spoils the whole pair. A `second` of 0 means there is none, so it is not
// tested as a control.
DecodedEntity Checked(char32_t first, char32_t second) {
  if (IsControl(first) || (second != 0 && IsControl(second))) {
    return {U'\uFFFD', 0, DecodedEntity::Fault::kControl};
  }
  return {first, second, DecodedEntity::Fault::kNone};
}

std::optional<DecodedEntity> DecodeNamed(std::string_view name) {
  const auto end = std::end(kNamedEntities);
  // Gives the first name not less than `name`, which may be a different one, hence the equality
  // test after it. Case matters.
  const auto e =
      std::lower_bound(std::begin(kNamedEntities), end, name,
                       [](const NamedEntity& a, std::string_view b) { return a.name < b; });
  if (e == end || e->name != name) return std::nullopt;
  return Checked(e->first, e->second);
}

// The longest references CommonMark reads: 7 decimal digits, 6 hex
// digits, names of up to 32 characters (HTML's longest is 31).
constexpr std::size_t kDecimalDigits = 7, kHexDigits = 6, kNameLength = 32;

}  // namespace

std::size_t EntityLength(std::string_view text) {
  if (text.size() < 3 || text[0] != '&') return 0;
  std::size_t i = 1, most = kNameLength;
  // Stays null for a name, which the loop below then reads as letters and digits.
  bool (*digit)(char) = nullptr;
  if (text[1] == '#') {
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    i = hex ? 3 : 2;
    most = hex ? kHexDigits : kDecimalDigits;
    digit = hex ? IsHexDigit : IsDigit;
  } else if (!IsLetter(text[1])) {
    return 0;
  }
  const std::size_t from = i;
  while (i < text.size() && i - from < most &&
         (digit ? digit(text[i]) : IsLetter(text[i]) || IsDigit(text[i]))) {
    ++i;
  }
  // A run cut off at `most` fails here: in "&#12345678;" the loop stops before the 8, which is no
  // ';'.
  if (i == from || i >= text.size() || text[i] != ';') return 0;
  return i + 1;
}

std::optional<DecodedEntity> DecodeEntity(std::string_view entity) {
  // At least three characters leave `body` one or more, which body[0] needs.
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::nullopt;
  const std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] != '#') return DecodeNamed(body);
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > (hex ? kHexDigits : kDecimalDigits)) return std::nullopt;
  uint32_t value = 0;
  for (char d : digits) {
    if (!(hex ? IsHexDigit(d) : IsDigit(d))) return std::nullopt;
    // Cannot overflow, since the length check caps it at 9999999 or 0xFFFFFF. "&#xE9;" gives 14 *
    // 16 + 9 = 233.
    value = value * (hex ? 16u : 10u) + DigitValue(d);
  }
  // CommonMark's rule: what names no character is the replacement character.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return DecodedEntity{U'\uFFFD', 0, DecodedEntity::Fault::kNoCharacter};
  }
  return Checked(static_cast<char32_t>(value), 0);
}

}  // namespace quire::bind::markdown

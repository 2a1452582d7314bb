#include "base/utf8.h"

namespace quire::base {

Utf8Decoded DecodeUtf8(std::string_view bytes) {
  using Status = Utf8Decoded::Status;
  if (bytes.empty()) return {Status::kTruncated};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return {Status::kCharacter, lead, 1};
  // The length and the range of the second byte by the lead byte (RFC 3629):
  // the narrower ranges after E0, ED, F0 and F4 leave out the overlong
  // forms, the surrogates and the values above U+10FFFF.
  std::size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Status::kInvalid};
  }
  char32_t ch = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return {Status::kTruncated};
    const auto next = static_cast<uint8_t>(bytes[k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {Status::kInvalid};
    ch = (ch << 6) | (next & 0x3F);
  }
  return {Status::kCharacter, ch, length};
}

char32_t DecodeUtf8At(std::string_view bytes, std::size_t& at) {
  const Utf8Decoded decoded = DecodeUtf8(bytes.substr(at));
  if (decoded.status != Utf8Decoded::Status::kCharacter) {
    ++at;
    return kReplacementCharacter;
  }
  at += decoded.length;
  return decoded.ch;
}

std::size_t Utf8Characters(std::string_view bytes) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < bytes.size(); ++characters) DecodeUtf8At(bytes, at);
  return characters;
}

void AppendUtf8(std::string& out, char32_t ch) {
  const std::size_t size = Utf8Size(ch);
  if (size == 1) {
    out += static_cast<char>(ch);
    return;
  }
  // The lead byte: as many high bits set as the character has bytes, then
  // the top bits of the value; each byte after it six bits of the rest.
  constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[size] | (ch >> (6 * (size - 1))));
  for (std::size_t k = size - 1; k-- > 0;) {
    out += static_cast<char>(0x80 | ((ch >> (6 * k)) & 0x3F));
  }
}

}  // namespace quire::base

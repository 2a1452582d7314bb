#pragma once
// UTF-8, the encoding of what quire-bind reads, of the terminal's bytes and
// of the files the reader writes: one decoder that validates as it reads
// (RFC 3629), the encoder, and the count of characters that every column
// and every length is taken from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire::base {

// What stands for a byte that begins no character.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The UTF-8 character at the start of some bytes. kTruncated when the bytes
// end inside a character that more bytes could still complete (a reader of
// a stream waits for them; a reader of a whole text counts it invalid).
// kInvalid when the first byte begins no character: a stray continuation
// byte, a lead byte whose following bytes do not continue it, an overlong
// form, a surrogate, a value above U+10FFFF. Only kCharacter sets `ch` and
// `length`.
struct Utf8Decoded {
  enum class Status : uint8_t { kCharacter, kTruncated, kInvalid } status = Status::kInvalid;
  char32_t ch = 0;
  std::size_t length = 0;
};
Utf8Decoded DecodeUtf8(std::string_view bytes);

// The character at `bytes[at]` of a whole text, with `at` moved past it. A
// byte that begins none (cut off at the end or invalid) gives
// kReplacementCharacter and moves `at` one byte on, so that each such byte
// is one character to whoever counts them.
char32_t DecodeUtf8At(std::string_view bytes, std::size_t& at);

// How many characters DecodeUtf8At reads in `bytes`.
std::size_t Utf8Characters(std::string_view bytes);

// The bytes `ch` takes in UTF-8: 1 to 4.
constexpr std::size_t Utf8Size(char32_t ch) {
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// Appends `ch` encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace quire::base

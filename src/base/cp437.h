#pragma once
// Code page 437, the character set of the cells, of the manuscript and of
// the files the reader writes. One table serves the terminal (cells to
// Unicode), the authoring tool (Unicode to manuscript bytes) and UTF-8
// files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire::base {

// The glyph a PC shows for each code: 0 is a blank, 1..31 and 127 are the
// graphic glyphs of the display adapter, not control characters.
extern const std::array<char32_t, 256> kCp437Glyphs;  // by code
inline char32_t Cp437ToUnicode(uint8_t code) { return kCp437Glyphs[code]; }

// The code whose glyph is `ch`, if code page 437 has one. Every code but 0
// has its own glyph; a blank maps to 32, never to 0.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// A printable ASCII character that stands in for the glyph of `code`: on a
// terminal that shows neither Unicode nor line drawing, and wherever a
// code below 32 or 127 would otherwise go out as a control byte (a printer
// stream, a file in code page 437). ASCII 32..126 stands for itself.
char AsciiStandIn(uint8_t code);

// Whether `code` is a control byte outside the code page's own use: below
// 32, or 127.
constexpr bool IsControlByte(uint8_t code) { return code < 32 || code == 127; }

// Appends `ch` encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// Code page 437 text as UTF-8, each code as its glyph (a name typed into a
// field, for the file system, whose names are UTF-8).
std::string Cp437ToUtf8(std::string_view text);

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

}  // namespace quire::base

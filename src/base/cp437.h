#pragma once
// Code page 437, the character set of the cells, of the manuscript and of
// the files the reader writes. One table serves the terminal (cells to
// Unicode), the authoring tool (Unicode to manuscript bytes) and UTF-8
// files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The glyphs go out to terminals and files, and typed characters come in,
// as UTF-8.
#include "base/utf8.h"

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

// Code page 437 text as UTF-8, each code as its glyph (a name typed into a
// field, for the file system, whose names are UTF-8).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace quire::base

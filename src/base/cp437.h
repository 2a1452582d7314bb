#pragma once
// Code page 437, the character set of the cells, of the manuscript and of
// the files the reader writes. One table serves the terminal (cells to
// Unicode), the authoring tool (Unicode to manuscript bytes) and UTF-8
// files.

#include <cstdint>
#include <optional>
#include <string>

namespace quire::base {

// The glyph a PC shows for each code: 0 is a blank, 1..31 and 127 are the
// graphic glyphs of the display adapter, not control characters.
char32_t Cp437ToUnicode(uint8_t code);

// The code whose glyph is `ch`, if code page 437 has one. Every code but 0
// has its own glyph; a blank maps to 32, never to 0.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// Appends `ch` encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace quire::base

#pragma once
// Code page 437 for the authoring tool: an author writes Unicode, the
// manuscript holds CP437 bytes.

#include <cstdint>
#include <optional>

namespace quire::bind {

// The character a PC shows for each code (0 shows as a blank; 1..31 and 127
// are the display's graphic glyphs).
char32_t Cp437ToUnicode(uint8_t code);

// The code that shows `ch`, if there is one. Every code but 0 has exactly one
// character; 0 is never the answer.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

}  // namespace quire::bind

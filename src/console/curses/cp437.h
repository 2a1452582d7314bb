#pragma once
// Code page 437 at the terminal's edge. The toolkit keeps cells as CP437
// bytes; only here do they become Unicode (for a UTF-8 terminal) or, where
// the locale cannot carry Unicode, the terminal's line-drawing set and then
// plain ASCII.

#include <cstdint>
#include <optional>

namespace quire::console::curses {

// The glyph a PC shows for each code: 0 is a blank, 1..31 and 127 are the
// graphic glyphs of the display adapter, not control characters.
char32_t Cp437ToUnicode(uint8_t code);

// The code whose glyph is `ch`, if CP437 has one. ASCII maps to itself;
// blank maps to 32, never to 0.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// Line-drawing glyphs that terminals offer without Unicode (terminfo's
// alternate character set). Double lines have no counterpart there and
// fall back to single ones.
enum class LineGlyph : uint8_t {
  kNone,
  kUpperLeft, kUpperRight, kLowerLeft, kLowerRight,
  kHorizontal, kVertical,
  kTeeLeft, kTeeRight, kTeeUp, kTeeDown, kCross,  // kTeeLeft: ├, kTeeUp: ┴
  kBlock, kCheckerBoard, kBullet, kDegree, kPlusMinus,
  kLessEqual, kGreaterEqual, kPi, kSterling, kDiamond,
  kArrowUp, kArrowDown, kArrowLeft, kArrowRight,
};
LineGlyph LineGlyphOf(uint8_t code);

// A printable ASCII character that stands in for the glyph where neither
// Unicode nor the line-drawing set can show it.
char AsciiStandIn(uint8_t code);

}  // namespace quire::console::curses

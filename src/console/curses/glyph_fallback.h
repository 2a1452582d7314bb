#pragma once
// What a cell shows where the locale cannot carry Unicode: the terminal's
// line-drawing set, and beyond it plain ASCII.

#include <cstdint>

namespace quire::console::curses {

// Line-drawing glyphs that terminals offer without Unicode (terminfo's
// alternate character set). Double lines have no counterpart there and
// fall back to single ones.
enum class LineGlyph : uint8_t {
  kNone,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kHorizontal,
  kVertical,
  kTeeLeft,
  kTeeRight,
  kTeeUp,
  kTeeDown,
  kCross,  // kTeeLeft: ├, kTeeUp: ┴
  kBlock,
  kCheckerBoard,
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
  kDiamond,
  kArrowUp,
  kArrowDown,
  kArrowLeft,
  kArrowRight,
};
LineGlyph LineGlyphOf(uint8_t code);

// A printable ASCII character that stands in for a glyph code page 437
// lacks, where Unicode cannot show it (base::AsciiStandIn for the others).
char UnicodeStandIn(char32_t glyph);

}  // namespace quire::console::curses

/*
 * Chooses replacements for glyphs by stateless lookup, from a one-byte code to a line-drawing
 * glyph or from a Unicode character to one ASCII character.
 */
#include "console/curses/glyph_fallback.h"

namespace quire::console::curses {

LineGlyph LineGlyphOf(uint8_t code) {
  using enum LineGlyph;
  // Laid out by hand: the codes of one glyph on one line.
  // clang-format off
  switch (code) {
    case 0xDA: case 0xD5: case 0xD6: case 0xC9: return kUpperLeft;
    case 0xBF: case 0xB8: case 0xB7: case 0xBB: return kUpperRight;
    case 0xC0: case 0xD4: case 0xD3: case 0xC8: return kLowerLeft;
    case 0xD9: case 0xBE: case 0xBD: case 0xBC: return kLowerRight;
    case 0xC4: case 0xCD: return kHorizontal;
    case 0xB3: case 0xBA: return kVertical;
    // The tee names do not follow one rule: 0xC3 (├) gives kTeeLeft though its branch points
    // right, while 0xC1 (┴) gives kTeeUp, the way its branch points.
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return kTeeLeft;
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return kTeeRight;
    case 0xC1: case 0xCF: case 0xD0: case 0xCA: return kTeeUp;
    case 0xC2: case 0xD1: case 0xD2: case 0xCB: return kTeeDown;
    case 0xC5: case 0xD8: case 0xD7: case 0xCE: return kCross;
    // Half blocks such as 0xDC and 0xDF become the same glyph as the full block 0xDB.
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return kBlock;
    case 0xB0: case 0xB1: case 0xB2: return kCheckerBoard;
    case 0x07: case 0xF9: case 0xFA: return kBullet;
    case 0xF8: return kDegree;
    case 0xF1: return kPlusMinus;
    case 0xF3: return kLessEqual;
    case 0xF2: return kGreaterEqual;
    case 0xE3: return kPi;
    case 0x9C: return kSterling;
    case 0x04: return kDiamond;
    case 0x18: case 0x1E: return kArrowUp;
    case 0x19: case 0x1F: return kArrowDown;
    case 0x1B: case 0x11: return kArrowLeft;
    case 0x1A: case 0x10: return kArrowRight;
    default: return kNone;
  }
  // clang-format on
}

// An ellipsis becomes one '.', not three, because the result is a single char.
char UnicodeStandIn(char32_t glyph) { return glyph == U'\u2026' ? '.' : '?'; }

}  // namespace quire::console::curses

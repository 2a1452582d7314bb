/*
 * Checks the two mappings behind drawing on terminals without the wanted glyphs: UnicodeStandIn
 * turns a character into a plain one, and LineGlyphOf turns a box-drawing byte into a line glyph.
 */
#include "console/curses/glyph_fallback.h"

#include <gtest/gtest.h>

namespace quire::console::curses {
namespace {

TEST(GlyphFallback, GlyphsBeyondTheCodePageHaveAStandIn) {
  EXPECT_EQ(UnicodeStandIn(U'\u2026'), '.');
  EXPECT_EQ(UnicodeStandIn(U'\u4E2D'), '?');
}

TEST(GlyphFallback, FramesOfEveryBoxStyleHaveLineGlyphs) {
  using enum LineGlyph;
  // Per style: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
  const int styles[4][6] = {{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                            {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
                            {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
                            {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}};
  // In the column order of the styles, so 0xDA and 0xC9 must both give kUpperLeft.
  const LineGlyph expected[6] = {kUpperLeft,  kUpperRight, kLowerLeft,
                                 kLowerRight, kHorizontal, kVertical};
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(LineGlyphOf(static_cast<uint8_t>(styles[s][i])), expected[i])
          << "style " << s + 1 << " element " << i;
    }
  }
  // A letter and an accented letter are no line pieces.
  EXPECT_EQ(LineGlyphOf('A'), kNone);
  EXPECT_EQ(LineGlyphOf(0x82), kNone);
}

}  // namespace
}  // namespace quire::console::curses

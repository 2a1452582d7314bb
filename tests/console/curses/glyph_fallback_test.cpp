#include "console/curses/glyph_fallback.h"

#include <gtest/gtest.h>


namespace quire::console::curses {
namespace {

TEST(GlyphFallback, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char c = AsciiStandIn(static_cast<uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << "code " << code;
  }
  const struct {
    int code;
    char stand_in;
  } cases[] = {{0x41, 'A'}, {0x82, 'e'}, {0x9A, 'U'}, {0xC4, '-'}, {0xCD, '='},
               {0xB3, '|'}, {0xBA, '|'}, {0xC9, '+'}, {0xDB, '#'}, {0x18, '^'},
               {0x19, 'v'}, {0x15, 'S'}, {0xE1, 'B'}, {0xFF, ' '}, {0x00, ' '}};
  for (const auto& c : cases) EXPECT_EQ(AsciiStandIn(static_cast<uint8_t>(c.code)), c.stand_in);
}

TEST(GlyphFallback, FramesOfEveryBoxStyleHaveLineGlyphs) {
  using enum LineGlyph;
  // Per style: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
  const int styles[4][6] = {{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                            {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
                            {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
                            {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}};
  const LineGlyph expected[6] = {kUpperLeft, kUpperRight, kLowerLeft,
                                 kLowerRight, kHorizontal, kVertical};
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(LineGlyphOf(static_cast<uint8_t>(styles[s][i])), expected[i])
          << "style " << s + 1 << " element " << i;
    }
  }
  EXPECT_EQ(LineGlyphOf('A'), kNone);
  EXPECT_EQ(LineGlyphOf(0x82), kNone);
}

}  // namespace
}  // namespace quire::console::curses

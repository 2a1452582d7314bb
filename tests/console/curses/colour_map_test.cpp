#include "console/curses/colour_map.h"

#include <gtest/gtest.h>

#include <set>

namespace quire::console::curses {
namespace {

TEST(ColourMap, PcOrderToAnsiOrder) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey.
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsi(pc), ansi[pc]) << "pc colour " << pc;
}

TEST(ColourMap, PairsArePermutationsWithGreyOnBlackAsPairZero) {
  for (int n : {8, 16}) {
    std::set<int> pairs;
    for (int bg = 0; bg < n; ++bg) {
      for (int fg = 0; fg < n; ++fg) {
        const int pair = PairNumber(fg, bg, n);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, n * n);
        pairs.insert(pair);
      }
    }
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(n * n)) << n << " colours";
    EXPECT_EQ(PairNumber(7, 0, n), 0) << n << " colours";
  }
}

TEST(ColourMap, LookOfAttributes) {
  const DisplayFacts sixteen{ColourDepth::kSixteen, false};
  const DisplayFacts eight{ColourDepth::kEight, false};
  const DisplayFacts linux_console{ColourDepth::kEight, true};
  const DisplayFacts mono{ColourDepth::kMonochrome, false};
  auto pair16 = [](int pc_fg, int pc_bg) { return PairNumber(PcToAnsi(pc_fg), PcToAnsi(pc_bg), 16); };
  auto pair8 = [](int pc_fg, int pc_bg) { return PairNumber(PcToAnsi(pc_fg), PcToAnsi(pc_bg), 8); };
  const struct {
    const char* what;
    uint8_t attr;
    DisplayFacts display;
    bool bright_background;
    CellLook look;
  } cases[] = {
      {"normal grey on black", 0x07, sixteen, true, {0, false, false, false, false, false}},
      {"bright white on blue", 0x1F, sixteen, true, {pair16(15, 1), false, false, false, false, false}},
      {"bright red background", 0xC7, sixteen, true, {pair16(7, 12), false, false, false, false, false}},
      {"bit 7 blinks while blinking is on", 0xC7, sixteen, false,
       {pair16(7, 4), false, true, false, false, false}},
      {"8 colours: bright fg as bold", 0x1F, eight, true, {pair8(7, 1), true, false, false, false, false}},
      {"8 colours: bright bg dropped", 0xC7, eight, true, {pair8(7, 4), false, false, false, false, false}},
      {"8 colours: blink", 0xC7, eight, false, {pair8(7, 4), false, true, false, false, false}},
      {"linux console: bright bg through blink", 0xC7, linux_console, true,
       {pair8(7, 4), false, true, false, false, false}},
      {"mono: normal", 0x07, mono, true, {0, false, false, false, false, false}},
      {"mono: intense", 0x0F, mono, true, {0, true, false, false, false, false}},
      {"mono: reversed", 0x70, mono, true, {0, false, false, true, false, false}},
      {"mono: underline", 0x01, mono, true, {0, false, false, false, true, false}},
      {"mono: bright underline", 0x09, mono, true, {0, true, false, false, true, false}},
      {"mono: hidden", 0x00, mono, true, {0, false, false, false, false, true}},
      {"mono: colours of a scheme show plain", 0x1E, mono, true, {0, true, false, false, false, false}},
      {"mono: blink", 0x87, mono, true, {0, false, true, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LookOf(c.attr, c.display, c.bright_background), c.look) << c.what;
  }
}

}  // namespace
}  // namespace quire::console::curses

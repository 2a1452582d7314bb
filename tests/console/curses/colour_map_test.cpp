/*
 * Checks how PC text attributes turn into curses colour pairs and display flags on terminals with
 * sixteen colours, eight colours or none. It starts with the reordering of colours, goes on to the
 * numbering of pairs, and then states the expected looks in terms of both. A table covers chosen
 * attributes, and a sweep over all 256 checks that letters stay legible where colours have to be
 * reduced.
 */
#include "console/curses/colour_map.h"

#include <gtest/gtest.h>

#include <set>

namespace quire::console::curses {
namespace {

TEST(ColourMap, PcOrderToAnsiOrder) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey.
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Bits 0 and 2 change places while bit 3, the brightness, stays: PC light red 12 (1100) becomes
  // ANSI 9 (1001), and green 2 (0010) stays 2.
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
    // n * n distinct numbers, all from 0 to n * n - 1, mean that each number in the range is used
    // exactly once.
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(n * n)) << n << " colours";
    // Curses reserves pair 0 for the terminal's default colours, so normal text, grey on black,
    // has to land there.
    EXPECT_EQ(PairNumber(7, 0, n), 0) << n << " colours";
  }
}

TEST(ColourMap, LookOfAttributes) {
  const DisplayFacts sixteen{ColourDepth::kSixteen, false};
  const DisplayFacts eight{ColourDepth::kEight, false};
  // The second field is true just for this display, whose cases expect a bright background to be
  // shown through the blink flag.
  const DisplayFacts linux_console{ColourDepth::kEight, true};
  const DisplayFacts mono{ColourDepth::kMonochrome, false};
  auto pair16 = [](int pc_fg, int pc_bg) {
    return PairNumber(PcToAnsi(pc_fg), PcToAnsi(pc_bg), 16);
  };
  auto pair8 = [](int pc_fg, int pc_bg) { return PairNumber(PcToAnsi(pc_fg), PcToAnsi(pc_bg), 8); };
  const struct {
    const char* what;
    uint8_t attr;
    DisplayFacts display;
    // Decides what bit 7 means: 0xC7 has background 12 when this is true, and background 4 with
    // blinking when it is false.
    bool bright_background;
    // The values are, in order, the pair, then bold, blink, reverse, underline and invisible.
    CellLook look;
  } cases[] = {
      {"normal grey on black", 0x07, sixteen, true, {0, false, false, false, false, false}},
      {"bright white on blue",
       0x1F,
       sixteen,
       true,
       {pair16(15, 1), false, false, false, false, false}},
      {"bright red background",
       0xC7,
       sixteen,
       true,
       {pair16(7, 12), false, false, false, false, false}},
      {"bit 7 blinks while blinking is on",
       0xC7,
       sixteen,
       false,
       {pair16(7, 4), false, true, false, false, false}},
      {"8 colours: bright fg as bold",
       0x1F,
       eight,
       true,
       {pair8(7, 1), true, false, false, false, false}},
      {"8 colours: bright bg dropped",
       0xC7,
       eight,
       true,
       {pair8(7, 4), false, false, false, false, false}},
      {"8 colours: blink", 0xC7, eight, false, {pair8(7, 4), false, true, false, false, false}},
      // Where only intensity tells letters from background, the bright one
      // stands in as light grey, or as black beside light grey.
      {"8 colours: black on dark grey",
       0x80,
       eight,
       true,
       {pair8(0, 7), false, false, false, false, false}},
      {"8 colours: dark grey on black",
       0x08,
       eight,
       true,
       {pair8(7, 0), false, false, false, false, false}},
      {"8 colours: blue on light blue",
       0x91,
       eight,
       true,
       {pair8(1, 7), false, false, false, false, false}},
      {"8 colours: light blue on blue",
       0x19,
       eight,
       true,
       {pair8(7, 1), false, false, false, false, false}},
      {"8 colours: light grey on white",
       0xF7,
       eight,
       true,
       {pair8(7, 0), false, false, false, false, false}},
      {"8 colours: white on light grey",
       0x7F,
       eight,
       true,
       {pair8(0, 7), false, false, false, false, false}},
      {"8 colours: blinking dark grey on black",
       0x88,
       eight,
       false,
       {pair8(7, 0), false, true, false, false, false}},
      {"8 colours: the same colours stay the same",
       0x88,
       eight,
       true,
       {pair8(0, 0), true, false, false, false, false}},
      {"8 colours: white on dark grey",
       0x8F,
       eight,
       true,
       {pair8(7, 0), true, false, false, false, false}},
      {"linux console: bright bg through blink",
       0xC7,
       linux_console,
       true,
       {pair8(7, 4), false, true, false, false, false}},
      {"linux console: black on dark grey through blink",
       0x80,
       linux_console,
       true,
       {pair8(0, 0), false, true, false, false, false}},
      {"mono: normal", 0x07, mono, true, {0, false, false, false, false, false}},
      {"mono: intense", 0x0F, mono, true, {0, true, false, false, false, false}},
      {"mono: reversed", 0x70, mono, true, {0, false, false, true, false, false}},
      {"mono: underline", 0x01, mono, true, {0, false, false, false, true, false}},
      {"mono: bright underline", 0x09, mono, true, {0, true, false, false, true, false}},
      {"mono: hidden", 0x00, mono, true, {0, false, false, false, false, true}},
      {"mono: colours of a scheme show plain",
       0x1E,
       mono,
       true,
       {0, true, false, false, false, false}},
      {"mono: blink", 0x87, mono, true, {0, false, true, false, false, false}},
      {"mono: black on dark grey reversed",
       0x80,
       mono,
       false,
       {0, false, true, true, false, false}},
      {"mono: dark grey on black", 0x08, mono, false, {0, true, false, false, false, false}},
      {"mono: dark grey on dark grey hidden",
       0x88,
       mono,
       false,
       {0, true, true, false, false, true}},
  };
  // On eight colours, 0x80 is 0 on 8 and both come down to black, so the background becomes light
  // grey. 0xF7 is 7 on 15, both light grey, so the background becomes black. 0x8F is 15 on 8,
  // which comes down to 7 on 0 and is distinct already, so it keeps those colours and is bold.
  for (const auto& c : cases) {
    EXPECT_EQ(LookOf(c.attr, c.display, c.bright_background), c.look) << c.what;
  }
}

// Every attribute, with bit 7 as a bright background and as blink: the
// letters and the background never come out alike unless the attribute
// itself gives them the same colour.
TEST(ColourMap, LettersStandOutUnlessTheAttributeMakesThemAlike) {
  const DisplayFacts eight{ColourDepth::kEight, false};
  const DisplayFacts mono{ColourDepth::kMonochrome, false};
  for (const bool bright_background : {true, false}) {
    for (int attr = 0; attr < 256; ++attr) {
      const int fg = attr & 0x0F;
      const int bg = bright_background ? attr >> 4 : (attr >> 4) & 7;
      const auto a = static_cast<uint8_t>(attr);
      // XOR with 7 undoes the numbering that puts light grey on black at pair 0. For 0x1F the pair
      // is 32, and 32 ^ 7 = 39 = 4 * 8 + 7: light grey on ANSI blue.
      const int shown = LookOf(a, eight, bright_background).pair ^ 7;  // bg * 8 + fg
      // This holds in both directions: different colours must stay apart, and equal ones must stay
      // equal.
      EXPECT_EQ(shown / 8 == shown % 8, fg == bg)
          << "8 colours, attribute " << attr << (bright_background ? "" : ", blinking");
      // A monochrome display blinks bit 7, but a scheme means it as the
      // background's intensity: black on dark grey is no black on black.
      if (LookOf(a, mono, bright_background).invisible) {
        // Compares with all four high bits even when bit 7 blinks: 0x80 has 0 against 8, so it
        // must not be hidden, though its background without bit 7 is 0.
        EXPECT_EQ(fg, attr >> 4) << "monochrome, attribute " << attr << " hidden";
      }
    }
  }
}

}  // namespace
}  // namespace quire::console::curses

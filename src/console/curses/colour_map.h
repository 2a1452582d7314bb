#pragma once
// PC text attributes on a terminal. An attribute byte is background * 16 +
// foreground in PC colour order (blue is 1, red is 4); terminals number
// colours in ANSI order (red is 1, blue is 4). A look names its colours by
// one number, the pair, for the screen writer to take apart again; pairs are
// numbered so that the PC's normal 0x07 (light grey on black) is pair 0.

#include <cstdint>

namespace quire::console::curses {

enum class ColourDepth : uint8_t {
  kMonochrome,  // no colours, or the user asked for none (NO_COLOR)
  kEight,       // 8 colours, 64 pairs
  kSixteen,     // at least 16 colours and 256 pairs
};

struct DisplayFacts {
  ColourDepth depth = ColourDepth::kSixteen;
  // The Linux console draws blinking cells with a bright background; there
  // blink stands in for the background colours 8..15 that 8 colours lack.
  bool blink_shows_bright_background = false;
};

// How one attribute looks: a colour pair and the renditions on top of it.
struct CellLook {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // drawn as a blank: the monochrome adapter hides these
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// PC colour 0..15 to the ANSI index: bits 0 and 2 swap, intensity stays.
constexpr int PcToAnsi(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); }

// Colours per plane (8 or 16) for a depth; 0 for monochrome.
int ColourCount(ColourDepth depth);

// The pair that shows ANSI foreground fg on ANSI background bg, both below
// ColourCount(depth). The numbering is a permutation of 0..count*count-1.
int PairNumber(int ansi_fg, int ansi_bg, int colour_count);

// `bright_background`: bit 7 means a bright background (else: blink).
CellLook LookOf(uint8_t attr, const DisplayFacts& display, bool bright_background);

}  // namespace quire::console::curses

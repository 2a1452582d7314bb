#include "console/curses/colour_map.h"

namespace quire::console::curses {

int ColourCount(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kMonochrome: return 0;
    case ColourDepth::kEight: return 8;
    case ColourDepth::kSixteen: return 16;
  }
  return 0;
}

int PairNumber(int ansi_fg, int ansi_bg, int colour_count) {
  // Light grey (ANSI 7) on black is index 7; the XOR moves it to pair 0.
  return (ansi_bg * colour_count + ansi_fg) ^ 7;
}

CellLook LookOf(uint8_t attr, const DisplayFacts& display, bool bright_background) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool bit7 = (attr & 0x80) != 0;
  CellLook look;

  switch (display.depth) {
    case ColourDepth::kMonochrome: {
      // As a monochrome adapter shows attributes: black on black hides the
      // character, black on light grey is reversed, blue underlines.
      const int fg3 = fg & 7;
      if (fg3 == 0 && bg == 0) {
        look.invisible = true;
      } else if (fg3 == 0 && bg == 7) {
        look.reverse = true;
      } else if (fg3 == 1) {
        look.underline = true;
      }
      look.bold = (fg & 8) != 0;
      look.blink = bit7;
      break;
    }
    case ColourDepth::kEight:
      look.pair = PairNumber(PcToAnsi(fg & 7), PcToAnsi(bg), 8);
      look.bold = (fg & 8) != 0;
      look.blink = bit7 && (!bright_background || display.blink_shows_bright_background);
      break;
    case ColourDepth::kSixteen: {
      const int full_bg = bg | (bit7 && bright_background ? 8 : 0);
      look.pair = PairNumber(PcToAnsi(fg), PcToAnsi(full_bg), 16);
      look.blink = bit7 && !bright_background;
      break;
    }
  }
  return look;
}

}  // namespace quire::console::curses

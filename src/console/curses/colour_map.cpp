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
      // As a monochrome adapter shows attributes: black letters on light
      // grey are reversed, blue underlines, intensity is bold, and letters
      // as dark as their background are hidden. Bit 7 blinks here, but the
      // schemes mean it as a dark grey background: black letters on that
      // are reversed as on light grey, where the adapter would hide them,
      // so that a scheme's bars stay readable.
      const int fg3 = fg & 7;
      if (fg3 == 0 && bg == 0) {
        const int dark_bg = bit7 ? 8 : 0;
        look.invisible = fg == dark_bg;
        look.reverse = fg < dark_bg;
      } else if (fg3 == 0 && bg == 7) {
        look.reverse = true;
      } else if (fg3 == 1) {
        look.underline = true;
      }
      look.bold = (fg & 8) != 0;
      look.blink = bit7;
      break;
    }
    case ColourDepth::kEight: {
      int shown_fg = fg;
      int shown_bg = bg | (bit7 && bright_background ? 8 : 0);
      // Eight colours keep only the base colour of a bright background, and
      // bold need not brighten the letters, so where intensity alone tells
      // the letters from the background they would come out the same. The
      // bright one of the two stands in as light grey, or as black beside
      // light grey. The Linux console shows both intensities (bold and
      // blink), so it keeps the colours.
      if (!display.blink_shows_bright_background && shown_fg != shown_bg &&
          (shown_fg & 7) == (shown_bg & 7)) {
        const int stand_in = (shown_fg & 7) == 7 ? 0 : 7;
        if (shown_fg > 7) {
          shown_fg = stand_in;
        } else {
          shown_bg = stand_in;
        }
      }
      look.pair = PairNumber(PcToAnsi(shown_fg & 7), PcToAnsi(shown_bg & 7), 8);
      look.bold = (shown_fg & 8) != 0;
      look.blink = bit7 && (!bright_background || display.blink_shows_bright_background);
      break;
    }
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

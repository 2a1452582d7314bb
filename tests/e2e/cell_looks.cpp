#include "cell_looks.h"

namespace quire::e2e {
namespace {

// As a monochrome adapter shows attributes: black on light grey reversed,
// blue underlined, intensity bold, black on black hidden; black on dark
// grey reversed too, since the adapter would hide it.
bool MonochromeCellShows(const ScreenCell& cell, char32_t glyph, int fg, int bg) {
  const bool hidden = (fg & 7) == 0 && fg == bg;
  const bool reverse = ((fg & 7) == 0 && (bg & 7) == 7) || (fg == 0 && bg == 8);
  return cell.glyph == (hidden ? U' ' : glyph) && !cell.italic && cell.reverse == reverse &&
         cell.underline == ((fg & 7) == 1) && cell.bold == ((fg & 8) != 0) &&
         cell.foreground == Colour::Default() && cell.background == Colour::Default();
}

}  // namespace

bool CellShows(const ScreenCell& cell, char32_t glyph, uint8_t attr, Depth depth) {
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  if (depth == Depth::kMonochrome) return MonochromeCellShows(cell, glyph, fg, bg);
  if (cell.glyph != glyph || cell.reverse || cell.underline || cell.italic) return false;
  int shown_fg = fg, shown_bg = bg;
  bool bold = false, blink = false;
  if (depth == Depth::kEight) {
    // The intensity of the letters is bold, that of the background blink
    // (which the Linux console shows as a bright background).
    bold = (fg & 8) != 0;
    blink = (bg & 8) != 0;
  } else if (depth == Depth::kEightPlain) {
    // The background loses its intensity; where intensity alone told the
    // letters from it, the bright one of the two shows light grey, or black
    // beside light grey.
    if (fg != bg && (fg & 7) == (bg & 7)) {
      const int stand_in = (fg & 7) == 7 ? 0 : 7;
      (fg > 7 ? shown_fg : shown_bg) = stand_in;
    }
    bold = (shown_fg & 8) != 0;
  }
  if (depth != Depth::kSixteen) {
    shown_fg &= 7;
    shown_bg &= 7;
  }
  if (cell.bold != bold || cell.blink != blink) return false;
  if (shown_fg == 7 && shown_bg == 0 && cell.foreground == Colour::Default() &&
      cell.background == Colour::Default()) {
    return true;  // light grey on black may be the terminal's own colours
  }
  return cell.foreground == Colour::Indexed(static_cast<uint8_t>(PcToAnsi(shown_fg))) &&
         cell.background == Colour::Indexed(static_cast<uint8_t>(PcToAnsi(shown_bg)));
}

std::string Describe(const ScreenCell& cell) {
  auto colour = [](const Colour& c) {
    return c.kind == Colour::Kind::kDefault ? std::string("default")
           : c.kind == Colour::Kind::kIndexed
               ? std::to_string(c.index)
               : "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                     std::to_string(c.blue) + ")";
  };
  std::string s = "U+" + std::to_string(static_cast<uint32_t>(cell.glyph)) + " fg " +
                  colour(cell.foreground) + " bg " + colour(cell.background);
  if (cell.bold) s += " bold";
  if (cell.blink) s += " blink";
  if (cell.reverse) s += " reverse";
  if (cell.underline) s += " underline";
  return s;
}

}  // namespace quire::e2e

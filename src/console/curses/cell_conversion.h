#pragma once
// The console's cells as the terminal is to show them: the glyph in the
// locale's way (Unicode, else the line-drawing set, else ASCII stand-ins),
// the attribute and the renditions as a pen, a wide character as two
// cells or two stand-ins. Pure, for the tests to drive.

#include <array>

#include "console/curses/screen_writer.h"
#include "console/curses/terminal_caps.h"
#include "console/terminal.h"

namespace quire::console::curses {

struct Conversion {
  bool utf8 = true;                                 // the locale carries Unicode
  const Capabilities* caps = nullptr;               // for the line-drawing set
  const std::array<OutCell, 256>* looks = nullptr;  // each attribute as an empty cell
  // (its glyph U'\0' where the attribute shows nothing)
  const ClusterTable* clusters = nullptr;
};

// `columns` cells of a console row (kColumns of them; none: blanks) into
// `out`. A wide character goes out only with its right half beside it and
// inside the columns; either half without the other is a blank.
void ConvertRow(const Cell* row, int columns, const Conversion& conversion, OutCell* out);

}  // namespace quire::console::curses

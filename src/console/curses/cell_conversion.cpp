#include "console/curses/cell_conversion.h"

#include <optional>

#include "base/cp437.h"
#include "base/unicode.h"
#include "console/curses/glyph_fallback.h"

namespace quire::console::curses {

namespace {

// The VT100 line-drawing letter of each glyph, as terminfo's acsc names them.
char Vt100Letter(LineGlyph glyph) {
  using enum LineGlyph;
  switch (glyph) {
    case kNone: return '\0';
    case kUpperLeft: return 'l';
    case kUpperRight: return 'k';
    case kLowerLeft: return 'm';
    case kLowerRight: return 'j';
    case kHorizontal: return 'q';
    case kVertical: return 'x';
    case kTeeLeft: return 't';
    case kTeeRight: return 'u';
    case kTeeUp: return 'v';
    case kTeeDown: return 'w';
    case kCross: return 'n';
    case kBlock: return '0';
    case kCheckerBoard: return 'a';
    case kBullet: return '~';
    case kDegree: return 'f';
    case kPlusMinus: return 'g';
    case kLessEqual: return 'y';
    case kGreaterEqual: return 'z';
    case kPi: return '{';
    case kSterling: return '}';
    case kDiamond: return '`';
    case kArrowUp: return '-';
    case kArrowDown: return '.';
    case kArrowLeft: return ',';
    case kArrowRight: return '+';
  }
  return '\0';
}

// The renditions of a cell beside those its attribute byte shows.
void AddRenditions(Pen& pen, uint8_t bits) {
  pen.bold = pen.bold || (bits & rendition::kBold) != 0;
  pen.italic = pen.italic || (bits & rendition::kItalic) != 0;
  pen.underline = pen.underline || (bits & rendition::kUnderline) != 0;
  pen.strikethrough = pen.strikethrough || (bits & rendition::kStrikethrough) != 0;
  pen.reverse = pen.reverse || (bits & rendition::kReverse) != 0;
}

// One cell as the terminal is to show it: the glyph in the locale's way
// (Unicode, else the line-drawing set, else ASCII) and the attribute as
// colours and renditions. `width` is the columns the cell's glyph takes
// there (CellWidth, or 0 where it is a blank in place of half a glyph).
OutCell OutCellOf(Cell cell, int width, const Conversion& s) {
  OutCell out = (*s.looks)[cell.attr];
  if (cell.rendition != 0) AddRenditions(out.pen, cell.rendition);
  if (out.glyph == U'\0' || width == 0) {
    out.glyph = U' ';
    return out;
  }
  if (s.utf8) {
    // A control character's bytes would drive the terminal: it never goes
    // out as itself, however it came into a cell.
    if (base::IsControlOrInvalid(cell.ch)) {
      out.glyph = base::kReplacementCharacter;
      return out;
    }
    out.glyph = cell.ch;
    out.cluster = cell.cluster;
    out.width = static_cast<uint8_t>(width);
    return out;
  }
  // Outside UTF-8 a cluster is its first character, and each half of a
  // wide character a column of its own.
  if (cell.ch == kWideRight) {
    out.glyph = static_cast<unsigned char>(UnicodeStandIn(cell.ch));
    return out;
  }
  const std::optional<uint8_t> code = base::UnicodeToCp437(cell.ch);
  if (!code) {
    out.glyph = static_cast<unsigned char>(UnicodeStandIn(cell.ch));
    return out;
  }
  if (const char letter = Vt100Letter(LineGlyphOf(*code)); letter != '\0') {
    if (const std::optional<char> shown = LineDrawingLetter(*s.caps, letter)) {
      out.glyph = static_cast<unsigned char>(*shown);
      out.line_drawing = true;
      return out;
    }
  }
  out.glyph = static_cast<unsigned char>(base::AsciiStandIn(*code));
  return out;
}

}  // namespace

void ConvertRow(const Cell* row, int columns, const Conversion& s, OutCell* out) {
  const auto cell_of = [&](int c) { return row != nullptr && c < kColumns ? row[c] : Cell{}; };
  for (int c = 0; c < columns; ++c) {
    const Cell cell = cell_of(c);
    if (cell.ch < 0x1100 && cell.cluster == 0) {
      out[c] = OutCellOf(cell, 1, s);
      continue;
    }
    const int width = CellWidth(cell, s.clusters);
    const bool whole = width == 2   ? c + 1 < columns && cell_of(c + 1).ch == kWideRight
                       : width == 0 ? c > 0 && CellWidth(cell_of(c - 1), s.clusters) == 2
                                    : true;
    if (!whole) {
      out[c] = OutCellOf(cell, 0, s);
    } else if (width == 0 && s.utf8) {
      // The right half of what the cell before sends, unless that is a
      // blank (an attribute that shows nothing).
      if (out[c - 1].width == 2) {
        out[c] = out[c - 1];
        out[c].glyph = 0;
        out[c].width = 0;
        out[c].cluster = 0;
      } else {
        out[c] = OutCellOf(cell, 0, s);
      }
    } else {
      out[c] = OutCellOf(cell, s.utf8 ? width : 1, s);
    }
  }
}

}  // namespace quire::console::curses

#pragma once
// An expected screen of 80 columns, glyph and PC attribute per cell, to
// hold against what the terminal shows; and the pieces a reader's screen
// is made of: text rows in a scheme's colours, bars as typed out, a found
// match.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "cell_looks.h"
#include "pty_terminal.h"
#include "source_manuscript.h"

namespace quire::e2e {

struct ExpectedCell {
  char32_t glyph = U' ';
  uint8_t attr = 0x07;
  bool checked = true;
};

class ExpectedScreen {
 public:
  explicit ExpectedScreen(int rows, int columns = 80)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  ExpectedCell& At(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  const ExpectedCell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  // Writes UTF-8 text from (column, row) in one attribute, cut at the edge.
  void Put(int column, int row, uint8_t attr, std::string_view utf8);
  // A whole row as a question or message of the bottom row shows it: the
  // text from column 1, blanks behind it, all in one attribute.
  void PutRow(int row, uint8_t attr, std::string_view utf8);
  void Fill(int column, int row, int count, uint8_t attr, char32_t glyph = U' ');
  void Centre(int left, int right, int row, uint8_t attr, std::string_view utf8);
  // A cell whose look the test leaves open.
  void Ignore(int column, int row) { At(column, row).checked = false; }

  ::testing::AssertionResult MatchedBy(const PtyTerminal& t, Depth depth) const;

 private:
  int rows_;
  int columns_;
  std::vector<ExpectedCell> cells_;
};

// Waits until the terminal shows `want` (a frame can arrive in pieces),
// then reports the difference if it never did.
::testing::AssertionResult Shows(PtyTerminal& t, const ExpectedScreen& want,
                                 Depth depth = Depth::kSixteen, Millis limit = Millis(2000));

// --- A reader's screen ---------------------------------------------------------

struct SchemeColours {
  uint8_t normal, emphasis, bar;
};
inline constexpr SchemeColours kScheme0 = {0x07, 0x0E, 0x70};
inline constexpr SchemeColours kScheme1 = {0x07, 0x0C, 0x80};
inline constexpr SchemeColours kScheme15 = {0x9F, 0x9E, 0x70};

// One manuscript line on one text row: the margin, then the text, the style
// codes switching between the normal and the emphasis colour, and the rest
// of the row blank in the colour in force.
void PutTextRow(ExpectedScreen& s, int row, std::string_view line, int margin,
                const SchemeColours& c);

// A reader's page with line top + 1 on the first text row, the bars left
// blank in the normal colour; rows past the last line are blank.
ExpectedScreen TextPage(const SourceManuscript& m, int top, const SchemeColours& c, int rows = 25);

// Both bars, each a whole row typed out as the reader shows it.
ExpectedScreen WithBars(ExpectedScreen s, uint8_t attr, std::string_view top_bar,
                        std::string_view bottom_bar);

// A match of the search: `length` cells from (first_column, row) in the
// found colour, black on cyan.
ExpectedScreen WithFound(ExpectedScreen s, int row, int first_column, int length);

}  // namespace quire::e2e

/*
 * Builds a picture of the screen cell by cell and holds it against the terminal's. The writers
 * share one grid with columns and rows counted from 1, and a later write replaces an earlier one,
 * so a page is laid down first, then bars and found matches over it. Shows polls the comparison
 * until it holds or time runs out.
 */
#include "expected_screen.h"

#include <string>

namespace quire::e2e {

void ExpectedScreen::Put(int column, int row, uint8_t attr, std::string_view utf8) {
  for (char32_t c : Utf32(utf8)) {
    if (column > columns_) break;
    // Writing turns checking back on, so Ignore has to come after the text that covers its cell.
    At(column, row) = {c, attr, true};
    ++column;
  }
}

void ExpectedScreen::PutRow(int row, uint8_t attr, std::string_view utf8) {
  Fill(1, row, columns_, attr);
  Put(1, row, attr, utf8);
}

void ExpectedScreen::Fill(int column, int row, int count, uint8_t attr, char32_t glyph) {
  for (int i = 0; i < count && column + i <= columns_; ++i) {
    At(column + i, row) = {glyph, attr, true};
  }
}

void ExpectedScreen::Centre(int left, int right, int row, uint8_t attr, std::string_view utf8) {
  const int length = static_cast<int>(Utf32(utf8).size());
  const int width = right - left + 1;
  // Five characters in columns 1 to 80 start at 1 + 75 / 2 = 38, the odd blank going to the right.
  // Text too long for the span starts at left and is cut only at the screen's edge.
  Put(length >= width ? left : left + (width - length) / 2, row, attr, utf8);
}

::testing::AssertionResult ExpectedScreen::MatchedBy(const PtyTerminal& t, Depth depth) const {
  int wrong = 0;
  std::string report;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const ExpectedCell& want = At(column, row);
      if (!want.checked) continue;
      const ScreenCell got = t.CellAt(column, row);
      if (CellShows(got, want.glyph, want.attr, depth)) continue;
      // All differing cells are counted, but only the first 12 are described.
      if (++wrong <= 12) {
        report += "\n  column " + std::to_string(column) + " row " + std::to_string(row) +
                  ": want U+" + std::to_string(static_cast<uint32_t>(want.glyph)) + " attr " +
                  std::to_string(want.attr) + ", got " + Describe(got);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " cells differ:" << report << "\nscreen:\n"
                                       << t.ScreenText();
}

::testing::AssertionResult Shows(PtyTerminal& t, const ExpectedScreen& want, Depth depth,
                                 Millis limit) {
  if (t.WaitFor([&] { return static_cast<bool>(want.MatchedBy(t, depth)); }, limit)) {
    return ::testing::AssertionSuccess();
  }
  // Compared once more for the report, which the wait throws away; a screen that came right just
  // now still passes.
  return want.MatchedBy(t, depth);
}

void PutTextRow(ExpectedScreen& s, int row, std::string_view line, int margin,
                const SchemeColours& c) {
  s.Fill(1, row, s.Columns(), c.normal);
  uint8_t attr = c.normal;
  int column = margin + 1;
  for (char32_t ch : Utf32(line)) {
    if (IsStyleCode(ch)) {
      attr = IsStyleOn(ch) ? c.emphasis : c.normal;
      continue;
    }
    if (column <= s.Columns()) s.At(column, row) = {ch, attr, true};
    ++column;
  }
  // With margin 2 and five glyphs, column is 8 and 73 blanks follow. A line past the edge leaves a
  // count of zero or less, which fills nothing.
  s.Fill(column, row, s.Columns() + 1 - column, attr);
}

ExpectedScreen TextPage(const SourceManuscript& m, int top, const SchemeColours& c, int rows) {
  ExpectedScreen s(rows);
  s.Fill(1, 1, s.Columns(), c.normal);
  s.Fill(1, rows, s.Columns(), c.normal);
  for (int row = 2; row <= rows - 1; ++row) {
    const int n = top + row - 1;
    PutTextRow(s, row, n <= m.LineCount() ? m.Line(n) : "", m.LeftMargin, c);
  }
  return s;
}

ExpectedScreen WithBars(ExpectedScreen s, uint8_t attr, std::string_view top_bar,
                        std::string_view bottom_bar) {
  s.PutRow(1, attr, top_bar);
  s.PutRow(s.Rows(), attr, bottom_bar);
  return s;
}

ExpectedScreen WithFound(ExpectedScreen s, int row, int first_column, int length) {
  // Only the colour changes, so the text must already be there and the whole match must lie on the
  // screen: At checks no bounds.
  for (int i = 0; i < length; ++i) s.At(first_column + i, row).attr = 0x30;
  return s;
}

}  // namespace quire::e2e

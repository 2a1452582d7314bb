#pragma once
// How the text pane lays a line out on a row. RenderLine draws with it and
// the search highlight maps found characters to cells with it, so both
// always agree on which cell shows what.

#include <algorithm>

#include "console/terminal.h"
#include "manuscript/line_decoder.h"

namespace quire::viewer {

// Visits the elements of line n in order as visit(element, column, cells,
// skipped): column is the screen column the element's first shown cell
// stands at, 0 for an element passed over left of the view; cells is how
// many cells it fills there (0 for an element that takes no column or does
// not fit); skipped is how many of its leading cells lie left of the view,
// above 0 only for a token or a tab cut by the left edge. The walk ends once
// the row is full, since nothing further along the line can show; a line
// that runs on without a carriage return would otherwise be decoded to the
// end of the text area for every row it is drawn on. Returns the column
// behind the last element, or 0 when nothing of the line is in view.
//
// `last_column` is the right edge of the row. Laid out at offset 0 against
// kNoRightEdge, every element of the line stands at its virtual column, the
// one it has before any sideways scroll; scrolled by ColumnOffset, an
// element right of column 1 then stands that many columns further left.
inline constexpr int kNoRightEdge = 1 << 16;

template <typename Visit>
int LayoutLine(const manuscript::Manuscript& m, int offset, int n, Visit&& visit,
               int last_column = console::kColumns) {
  using manuscript::ElementKind;
  const int margin = std::min<int>(m.LeftMargin(), console::kColumns);
  manuscript::LineWalker walker(m, n);
  manuscript::Element e;
  bool have = walker.Next(e);
  int col = margin + 1;
  int skipped = 0;
  if (offset > 0) {
    // Column 1 never shows text while the view is scrolled: the cells at or
    // left of the hidden columns are passed over. A token or a tab that
    // reaches past them is cut, not passed over, so which characters show
    // does not depend on how the binder packed the line.
    int w = margin;
    while (have && w + std::max(e.width, 1) - 1 <= offset) {
      visit(e, 0, 0, 0);
      w += e.width;
      have = walker.Next(e);
    }
    if (!have) return 0;
    skipped = std::max(offset + 1 - w, 0);
    col = w + skipped - offset + 1;
  }
  for (; have && col <= last_column; have = walker.Next(e), skipped = 0) {
    const int width = e.width - skipped;
    int cells = 0;
    switch (e.kind) {
      case ElementKind::Tab:
        // Too near the edge for eight columns, a tab takes one.
        cells = col + 8 <= last_column ? width : col <= last_column ? 1 : 0;
        break;
      case ElementKind::Token:
        // A token is drawn whole or not at all at the right edge.
        cells = col + width <= last_column + 1 ? width : 0;
        break;
      case ElementKind::Character: cells = col <= last_column ? 1 : 0; break;
      case ElementKind::Style:
      case ElementKind::SectionMark: break;
    }
    visit(e, col, cells, skipped);
    col += cells;
  }
  return col;
}

}  // namespace quire::viewer

// The text pane: manuscript lines on rows 2..ScreenRows-1, with the left
// margin, horizontal scrolling and the emphasis colour of the style codes.

#include <algorithm>
#include <string_view>

#include "viewer/line_layout.h"
#include "viewer/viewer.h"

namespace quire::viewer {

using manuscript::Element;
using manuscript::ElementKind;

namespace {

constexpr std::string_view kBlankRow =
    "                                                                                ";
static_assert(kBlankRow.size() == console::kColumns);

// How many characters an element adds to the line as PlainLine gives it
// without style codes.
int PlainLength(const Element& e) {
  switch (e.kind) {
    case ElementKind::Tab: return 8;
    case ElementKind::Token: return static_cast<int>(e.text.size());
    case ElementKind::Style: return 0;
    case ElementKind::SectionMark:
    case ElementKind::Character: return 1;
  }
  return 0;
}

}  // namespace

void Viewer::RenderLine(uint16_t n, uint8_t row) {
  const Palette& p = state_.palette;
  // Every cell of the row is written, so no remains of a former line stay.
  console_.PutString(1, row, p.NormalColour, kBlankRow);
  if (n == 0 || n > state_.view.LineCount) return;

  uint8_t attr = p.NormalColour;
  const int end = LayoutLine(manuscript_, state_.view.ColumnOffset, n,
                             [&](const Element& e, int col, int cells, int skipped) {
    if (col == 0) return;  // left of the view: not even its style counts
    switch (e.kind) {
      case ElementKind::Style:
        attr = manuscript::IsStyleOn(e.byte) ? p.EmphasisColour : p.NormalColour;
        break;
      case ElementKind::Tab:
        console_.PutString(col, row, attr, kBlankRow.substr(0, cells));
        break;
      case ElementKind::Token:
        if (cells > 0) {
          console_.PutString(col, row, attr, e.text.substr(static_cast<std::size_t>(skipped)));
        }
        break;
      case ElementKind::Character:
        if (cells > 0) {
          const char ch = static_cast<char>(e.byte);
          console_.PutString(col, row, attr, std::string_view(&ch, 1));
        }
        break;
      case ElementKind::SectionMark:
        break;
    }
  });
  // A style left on colours the rest of the row.
  if (end > 0 && end <= console::kColumns) {
    console_.PutString(end, row, attr, kBlankRow.substr(0, console::kColumns + 1 - end));
  }
}

void Viewer::RedrawText() {
  const ViewState& v = state_.view;
  for (int row = 2; row <= v.ScreenRows - 1; ++row) {
    const int line = v.TopLine + row - 1;
    RenderLine(static_cast<uint16_t>(std::min(line, 0xFFFF)), static_cast<uint8_t>(row));
  }
}

void Viewer::HighlightPlainRange(uint16_t n, uint8_t row, int first, int count, uint8_t attr) {
  if (n == 0 || n > state_.view.LineCount || count <= 0) return;
  const int last = first + count;  // one past the last highlighted character
  int index = 0;                   // position in the line's plain text
  LayoutLine(manuscript_, state_.view.ColumnOffset, n,
             [&](const Element& e, int col, int cells, int skipped) {
    const int length = PlainLength(e);
    if (col > 0 && cells > 0) {
      // An element cut by the left edge shows its characters from `skipped`
      // on; a tab cut down to one cell at the right edge only its first blank.
      const int shown = std::min(length - skipped, cells);
      for (int j = 0; j < shown; ++j) {
        const int at = index + skipped + j;
        if (at >= first && at < last) console_.PutAttrs(col + j, row, attr, 1);
      }
    }
    index += length;
  });
}

}  // namespace quire::viewer

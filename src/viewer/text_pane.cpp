// The text pane: manuscript lines on rows 2..ScreenRows-1, with the left
// margin, horizontal scrolling and the emphasis colour of the style codes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "viewer/line_layout.h"
#include "viewer/unbounded_line.h"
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

// Calls shown(index, col) for every character of line n's plain text that
// shows in a cell when the line is laid out at `offset` against
// `last_column`: index is its position in the plain text, col its column.
// An element cut by the left edge shows its characters from `skipped` on; a
// tab cut down to one cell at the right edge only its first blank.
template <typename Shown>
void ForEachShownCharacter(const manuscript::Manuscript& m, int offset, int n, int last_column,
                           Shown&& shown) {
  int index = 0;  // position in the line's plain text
  LayoutLine(
      m, offset, n,
      [&](const Element& e, int col, int cells, int skipped) {
        const int length = PlainLength(e);
        if (col > 0 && cells > 0) {
          const int count = std::min(length - skipped, cells);
          for (int j = 0; j < count; ++j) shown(index + skipped + j, col + j);
        }
        index += length;
      },
      last_column);
}

}  // namespace

void Viewer::RenderLine(int64_t n, uint8_t row) {
  const Palette& p = state_.palette;
  // Every cell of the row is written, so no remains of a former line stay.
  console_.PutString(1, row, p.NormalColour, kBlankRow);
  if (n <= 0 || n > state_.view.LineCount) return;
  if (unbounded_ != nullptr) return RenderUnboundedLine(n, row);

  uint8_t attr = p.NormalColour;
  const int end = LayoutLine(
      manuscript_, static_cast<int>(state_.view.ColumnOffset), static_cast<int>(n),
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
          case ElementKind::SectionMark: break;
        }
      });
  // A style left on colours the rest of the row.
  if (end > 0 && end <= console::kColumns) {
    console_.PutString(end, row, attr, kBlankRow.substr(0, console::kColumns + 1 - end));
  }
}

std::string_view Viewer::UnboundedLine(int64_t n) const {
  const auto number = static_cast<uint64_t>(n);
  const std::optional<std::string_view> line = unbounded_->Line(number);
  if (!line) throw DamagedLine{unbounded_->LineFault(number)};
  return *line;
}

void Viewer::RenderUnboundedLine(int64_t n, uint8_t row) {
  const std::string_view line = UnboundedLine(n);
  // The margin's blanks, then the line, scrolled sideways together.
  const int64_t margin = static_cast<int64_t>(state_.MarginString.size());
  const int64_t offset = state_.view.ColumnOffset;
  const int start = static_cast<int>(std::max<int64_t>(margin - offset, 0));  // margin shown
  // A line narrower than the offset shows nothing, and its first column
  // passed to the layout has to fit the layout's int.
  const int64_t first = std::max<int64_t>(offset - margin, 0);
  if (first > INT32_MAX - console::kColumns) return;
  int columns = 0;
  const std::vector<console::Cell> cells = UnboundedLineCells(
      console_, state_.palette, line, static_cast<int>(first), console::kColumns - start, columns);
  console_.PutCells(1 + start, row, cells);
}

void Viewer::ShowUnbounded(const manuscript::UnboundedManuscript& m) {
  unbounded_ = &m;
  state_.view.LineCount = static_cast<int64_t>(m.LineCount());
}

void Viewer::RedrawText() {
  const ViewState& v = state_.view;
  for (int row = 2; row <= v.ScreenRows - 1; ++row) {
    RenderLine(v.TopLine + row - 1, static_cast<uint8_t>(row));
  }
}

void Viewer::HighlightPlainRange(uint16_t n, uint8_t row, int first, int count, uint8_t attr) {
  if (n == 0 || n > state_.view.LineCount || count <= 0) return;
  const int last = first + count;  // one past the last highlighted character
  ForEachShownCharacter(manuscript_, static_cast<int>(state_.view.ColumnOffset), n,
                        console::kColumns, [&](int index, int col) {
                          if (index >= first && index < last) console_.PutAttrs(col, row, attr, 1);
                        });
}

std::optional<ColumnSpan> Viewer::PlainRangeColumns(uint16_t n, int first, int count) const {
  if (n == 0 || n > state_.view.LineCount || count <= 0) return std::nullopt;
  const int last = first + count;
  std::optional<ColumnSpan> span;
  ForEachShownCharacter(manuscript_, 0, n, kNoRightEdge, [&](int index, int col) {
    if (index < first || index >= last) return;
    if (!span) span = ColumnSpan{col, col};
    span->last = col;
  });
  return span;
}

bool Viewer::PlainRangeShown(uint16_t n, int first, int count) const {
  if (n == 0 || n > state_.view.LineCount || count <= 0) return true;
  const int last = first + count;
  // Unscrolled and without a right edge every character but the section
  // mark takes its cell; so many must show.
  int wanted = 0, shown = 0;
  ForEachShownCharacter(manuscript_, 0, n, kNoRightEdge, [&](int index, int) {
    if (index >= first && index < last) ++wanted;
  });
  ForEachShownCharacter(manuscript_, static_cast<int>(state_.view.ColumnOffset), n,
                        console::kColumns, [&](int index, int) {
                          if (index >= first && index < last) ++shown;
                        });
  return shown == wanted;
}

std::optional<ColumnSpan> Viewer::UnboundedRangeColumns(int64_t n, std::size_t first,
                                                        std::size_t count) const {
  if (unbounded_ == nullptr || n <= 0 || n > state_.view.LineCount) return std::nullopt;
  const std::optional<LineColumns> cells = UnboundedPlainColumns(UnboundedLine(n), first, count);
  if (!cells) return std::nullopt;
  // Virtual columns, as the classic pane's: from 1, behind the margin.
  const auto before = static_cast<int64_t>(1 + state_.MarginString.size());
  return ColumnSpan{before + cells->first, before + cells->last};
}

void Viewer::HighlightUnboundedRange(int64_t n, uint8_t row, std::size_t first, std::size_t count,
                                     uint8_t attr) {
  const std::optional<ColumnSpan> span = UnboundedRangeColumns(n, first, count);
  if (!span) return;
  // On the row a virtual column stands ColumnOffset to the left.
  const int64_t offset = state_.view.ColumnOffset;
  const int64_t from = std::max<int64_t>(span->first - offset, 1);
  const int64_t to = std::min<int64_t>(span->last - offset, console::kColumns);
  if (from > to) return;
  console_.PutAttrs(static_cast<int>(from), row, attr, static_cast<int>(to - from + 1));
}

}  // namespace quire::viewer

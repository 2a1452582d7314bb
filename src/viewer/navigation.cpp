// Moving the view: every move of the view and its limits, the one-line
// scrolls through the console's line scroll, scrolling sideways to show a
// stretch of a line, and colour cycling.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "viewer/unbounded_line.h"
#include "viewer/viewer.h"

namespace quire::viewer {

Viewer::Viewer(console::Console& console, manuscript::Manuscript& manuscript)
    : console_(console), manuscript_(manuscript) {
  state_.view.ScreenRows = static_cast<uint8_t>(console_.ScreenRows());
  state_.view.LineCount = manuscript_.LineCount();
}

void Viewer::MoveTo(int64_t current_line) {
  state_.view.CurrentLine = current_line;
  state_.view.TopLine = current_line - 1;
}

void Viewer::ScrollText(ScrollDirection direction) {
  ScrollTextBy(direction == ScrollDirection::kDown ? 1 : -1);
}

void Viewer::ScrollTextBy(int lines) {
  const int rows = state_.view.ScreenRows;
  console_.SetWindow(1, 2, console::kColumns, rows - 1);
  console_.ScrollWindow(lines);
  console_.SetWindow(1, 1, console::kColumns, rows);
}

void Viewer::StepDown() {
  ViewState& v = state_.view;
  if (v.LastLineOnScreen() >= v.LineCount) return;
  ScrollText(ScrollDirection::kUp);
  ++v.CurrentLine;
  ++v.TopLine;
  RenderLine(v.LastLineOnScreen(), static_cast<uint8_t>(v.ScreenRows - 1));
}

void Viewer::StepUp() {
  ViewState& v = state_.view;
  if (v.TopLine == 0) return;
  ScrollText(ScrollDirection::kDown);
  --v.CurrentLine;
  --v.TopLine;
  RenderLine(v.TopLine + 1, 2);
}

void Viewer::ShowFrom(int64_t current_line) {
  const int64_t moved = current_line - state_.view.CurrentLine;
  // The lines still in view move with the text rows; the terminal then
  // scrolls them where that costs less than writing them again.
  if (moved != 0 && std::abs(moved) < state_.view.TextRows())
    ScrollTextBy(static_cast<int>(-moved));
  MoveTo(current_line);
  RedrawText();
}

void Viewer::ShiftSideways(int columns) {
  ViewState& v = state_.view;
  // Over the unbounded store the limit is the moves' own (SidewaysLimit).
  const int64_t highest = unbounded_ != nullptr ? INT64_MAX - 8 : int64_t{kMaxColumnOffset};
  v.ColumnOffset = std::clamp<int64_t>(v.ColumnOffset + columns, 0, highest);
  RedrawText();
}

int64_t Viewer::SidewaysLimit() const {
  if (unbounded_ == nullptr) return kMaxColumnStep + 1;
  const ViewState& v = state_.view;
  int64_t widest = 0;
  for (int64_t n = v.TopLine + 1; n <= std::min(v.LastLineOnScreen(), v.LineCount); ++n) {
    widest = std::max(widest, UnboundedLineColumns(UnboundedLine(n)));
  }
  const auto margin = static_cast<int64_t>(state_.MarginString.size());
  return std::max<int64_t>(margin + widest - console::kColumns, 0);
}

void Viewer::Move(ViewMove move) {
  ViewState& v = state_.view;
  switch (move) {
    case ViewMove::kLineUp: StepUp(); break;
    case ViewMove::kLineDown: StepDown(); break;
    case ViewMove::kColumnLeft:
      if (v.ColumnOffset > 0) ShiftSideways(-1);
      break;
    case ViewMove::kColumnRight:
      if (v.ColumnOffset < SidewaysLimit()) ShiftSideways(+1);
      break;
    case ViewMove::kTabLeft: ShiftSideways(-8); break;
    case ViewMove::kTabRight:
      if (v.ColumnOffset < SidewaysLimit()) ShiftSideways(+8);
      break;
    case ViewMove::kPageDown:
      // No partial move to the end: the last page is reached with End.
      if (v.CurrentLine + v.PageStep() < v.LineCount) {
        ShowFrom(v.CurrentLine + v.PageStep());
      }
      break;
    case ViewMove::kPageUp:
      if (v.TopLine > 0) {
        ShowFrom(v.CurrentLine < v.TextRows() ? 1 : v.CurrentLine - v.PageStep());
      }
      break;
    case ViewMove::kHome: ShowFrom(1); break;
    case ViewMove::kEnd:
      if (v.TextRows() < v.LineCount) ShowFrom(v.LineCount - v.PageStep());
      break;
  }
}

uint8_t ColumnOffsetToShow(ColumnSpan span, uint8_t offset) {
  return static_cast<uint8_t>(ColumnOffsetToShow(span, int64_t{offset}, kMaxColumnOffset));
}

int64_t ColumnOffsetToShow(ColumnSpan span, int64_t offset, int64_t highest_offset) {
  // A row scrolled sideways shows text from column 2 on: the offsets from
  // lowest to highest that keep the context free on the right and the left.
  const int64_t lowest = span.last - (console::kColumns - kSidewaysContext);
  const int64_t highest = span.first - (2 + kSidewaysContext);
  const int64_t wanted = lowest <= highest ? std::clamp(offset, lowest, highest) : highest;
  return std::clamp<int64_t>(wanted, 0, highest_offset);
}

void Viewer::ScrollToShowPlainRange(uint16_t n, int first, int count) {
  if (PlainRangeShown(n, first, count)) return;
  if (const std::optional<ColumnSpan> span = PlainRangeColumns(n, first, count)) {
    state_.view.ColumnOffset =
        ColumnOffsetToShow(*span, static_cast<uint8_t>(state_.view.ColumnOffset));
  }
}

void Viewer::ScrollToShowUnboundedRange(int64_t n, std::size_t first, std::size_t count) {
  const std::optional<ColumnSpan> span = UnboundedRangeColumns(n, first, count);
  if (!span) return;
  // The unbounded pane shows text from column 1 on, scrolled or not.
  const int64_t offset = state_.view.ColumnOffset;
  if (span->first - offset >= 1 && span->last - offset <= console::kColumns) return;
  state_.view.ColumnOffset = ColumnOffsetToShow(*span, offset, INT64_MAX);
}

bool Viewer::CycleColours() {
  if (!console_.IsColourDisplay()) return false;
  const uint8_t scheme = NextScheme(manuscript_.ColourScheme());
  manuscript_.SetColourScheme(scheme);
  ApplyScheme(state_.palette, scheme);
  state_.palette.PromptColour = PromptColourFor(scheme);
  DrawBars();
  RedrawText();
  return true;
}

}  // namespace quire::viewer

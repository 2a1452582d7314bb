// Moving the view: every move of the view and its limits, the one-line
// scrolls through the console's line scroll, scrolling sideways to show a
// stretch of a line, and colour cycling.

#include <algorithm>
#include <cstdlib>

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
  v.ColumnOffset =
      static_cast<uint8_t>(std::clamp(v.ColumnOffset + columns, 0, int{kMaxColumnOffset}));
  RedrawText();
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
      if (v.ColumnOffset <= kMaxColumnStep) ShiftSideways(+1);
      break;
    case ViewMove::kTabLeft: ShiftSideways(-8); break;
    case ViewMove::kTabRight:
      if (v.ColumnOffset <= kMaxColumnStep) ShiftSideways(+8);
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
  // A row scrolled sideways shows text from column 2 on: the offsets from
  // lowest to highest that keep the context free on the right and the left.
  const int lowest = span.last - (console::kColumns - kSidewaysContext);
  const int highest = span.first - (2 + kSidewaysContext);
  const int wanted = lowest <= highest ? std::clamp<int>(offset, lowest, highest) : highest;
  return static_cast<uint8_t>(std::clamp<int>(wanted, 0, kMaxColumnOffset));
}

void Viewer::ScrollToShowPlainRange(uint16_t n, int first, int count) {
  if (PlainRangeShown(n, first, count)) return;
  if (const std::optional<ColumnSpan> span = PlainRangeColumns(n, first, count)) {
    state_.view.ColumnOffset = ColumnOffsetToShow(*span, state_.view.ColumnOffset);
  }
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

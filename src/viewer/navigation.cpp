// Moving the view: one-line scrolls through the console's line scroll, and
// colour cycling.

#include "viewer/viewer.h"

namespace quire::viewer {

Viewer::Viewer(console::Console& console, manuscript::Manuscript& manuscript)
    : console_(console), manuscript_(manuscript) {
  state_.view.ScreenRows = static_cast<uint8_t>(console_.ScreenRows());
  state_.view.LineCount = manuscript_.LineCount();
}

void Viewer::MoveTo(uint16_t current_line) {
  state_.view.CurrentLine = current_line;
  state_.view.TopLine = current_line - 1;
}

void Viewer::ScrollText(ScrollDirection direction) {
  const int rows = state_.view.ScreenRows;
  console_.SetWindow(1, 2, console::kColumns, rows - 1);
  console_.CursorTo(1, 1);
  if (direction == ScrollDirection::Down) {
    console_.InsertLine();
  } else {
    console_.DeleteLine();
  }
  console_.SetWindow(1, 1, console::kColumns, rows);
}

void Viewer::StepDown() {
  ViewState& v = state_.view;
  if (v.LastLineOnScreen() >= v.LineCount) return;
  ScrollText(ScrollDirection::Up);
  ++v.CurrentLine;
  ++v.TopLine;
  RenderLine(static_cast<uint16_t>(v.LastLineOnScreen()), static_cast<uint8_t>(v.ScreenRows - 1));
}

void Viewer::CycleColours() {
  if (!console_.IsColourDisplay()) return;
  const uint8_t scheme = NextScheme(manuscript_.ColourScheme());
  manuscript_.SetColourScheme(scheme);
  ApplyScheme(state_.palette, scheme);
  state_.palette.PromptColour = PromptColourFor(scheme);
  DrawBars();
  RedrawText();
}

}  // namespace quire::viewer

// The console service: the window, scrolling in it, writing at the cursor
// in OutputAttr, and the edge to the terminal (keys, waits, the bell, and
// presenting the cells before every wait).

#include <algorithm>
#include <cstdlib>

#include "base/cp437.h"
#include "console/console.h"

namespace quire::console {

uint8_t Console::OutputAttr() const { return state_.OutputAttr; }
void Console::SetOutputAttr(uint8_t attr) { state_.OutputAttr = attr; }

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > state_.rows || x1 > x2 || y1 > y2) return;
  state_.window = Window{static_cast<uint8_t>(x1), static_cast<uint8_t>(y1),
                         static_cast<uint8_t>(x2), static_cast<uint8_t>(y2)};
  // As the console does: a new window starts with the cursor at its corner.
  state_.cursor_column = state_.window.x1;
  state_.cursor_row = state_.window.y1;
}

void Console::ShiftWindowRows(int row, int lines) {
  const Window& w = state_.window;
  const int top = std::max<int>(row, w.y1);
  const int bottom = w.y2;
  if (top > bottom || lines == 0) return;
  const auto span = [&](int y) {
    return state_.cells.begin() + static_cast<long>(y - 1) * kColumns + (w.x1 - 1);
  };
  const int width = w.x2 - w.x1 + 1;
  const int n = std::min(std::abs(lines), bottom - top + 1);
  const Cell blank{U' ', state_.OutputAttr};
  if (lines > 0) {
    for (int y = bottom; y >= top + n; --y) std::copy_n(span(y - n), width, span(y));
    for (int y = top; y < top + n; ++y) std::fill_n(span(y), width, blank);
  } else {
    for (int y = top; y <= bottom - n; ++y) std::copy_n(span(y + n), width, span(y));
    for (int y = bottom - n + 1; y <= bottom; ++y) std::fill_n(span(y), width, blank);
  }
  if (width < kColumns) MendRows(top, bottom);
  // Only whole rows can move on a terminal, which is told of the move:
  // the rows that moved are as they were, only those that came in are
  // new. A narrower window, or one whose every row is new, is redrawn.
  if (width == kColumns && n <= bottom - top) {
    terminal_.ScrollHint(top, bottom, lines > 0 ? n : -n);
    const int first_new = lines > 0 ? top : bottom - n + 1;
    for (int y = first_new; y < first_new + n; ++y) MarkDirty(y);
  } else {
    for (int y = top; y <= bottom; ++y) MarkDirty(y);
  }
}

void Console::InsertLine() { ShiftWindowRows(state_.cursor_row, +1); }
void Console::DeleteLine() { ShiftWindowRows(state_.cursor_row, -1); }
void Console::ScrollWindow(int lines) { ShiftWindowRows(state_.window.y1, lines); }

void Console::ClearScreen() {
  const Window& w = state_.window;
  for (int y = w.y1; y <= w.y2; ++y) {
    for (int x = w.x1; x <= w.x2; ++x) *CellPtr(x, y) = Cell{' ', state_.OutputAttr};
    MarkDirty(y);
  }
  if (w.x2 - w.x1 + 1 < kColumns) MendRows(w.y1, w.y2);
  state_.cursor_column = w.x1;
  state_.cursor_row = w.y1;
}

void Console::WriteText(std::string_view s) {
  const Window& w = state_.window;
  for (const char c : s) {
    *CellPtr(state_.cursor_column, state_.cursor_row) =
        Cell{base::Cp437ToUnicode(static_cast<uint8_t>(c)), state_.OutputAttr};
    MarkDirty(state_.cursor_row);
    MendRow(state_.cursor_row);
    // Like the console's own output: on past the window's right edge to the
    // next row, and the window scrolls up when its last row overflows.
    if (state_.cursor_column < w.x2) {
      ++state_.cursor_column;
      continue;
    }
    state_.cursor_column = w.x1;
    if (state_.cursor_row < w.y2) {
      ++state_.cursor_row;
    } else {
      ShiftWindowRows(w.y1, -1);
    }
  }
}

bool Console::KeyPressed() {
  Present();
  return terminal_.KeyWaiting();
}

bool Console::KeyWaiting() { return terminal_.KeyWaiting(); }

WaitEnd Console::WaitForKeyOr(int fd, Readiness readiness, int milliseconds) {
  Present();
  return terminal_.WaitForKeyOr(fd, readiness, milliseconds);
}

void Console::HoldScreen(int milliseconds) { WaitForKeyOr(-1, Readiness::kReadable, milliseconds); }

void Console::Beep() { terminal_.Beep(); }

Frame Console::CurrentFrame() {
  Frame frame;
  frame.rows = state_.rows;
  frame.cells = &state_.cells;
  frame.dirty = &state_.dirty;
  frame.clusters = &state_.clusters;
  frame.cursor_column = state_.cursor_column;
  frame.cursor_row = state_.cursor_row;
  frame.cursor_visible = state_.cursor_shape.start <= state_.cursor_shape.end;
  frame.bright_background = state_.bright_background;
  return frame;
}

void Console::Present() { terminal_.Present(CurrentFrame()); }

// --- Resizing -------------------------------------------------------------------

std::optional<WindowSize> Console::PendingResize() { return terminal_.PendingResize(); }

bool Console::Resize(int rows) {
  if (!state_.PopupStack.empty()) return false;
  rows = std::clamp(rows, kMinRows, kMaxRows);
  state_.rows = rows;
  state_.cells.assign(static_cast<std::size_t>(rows) * kColumns, Cell{});
  state_.dirty.assign(static_cast<std::size_t>(rows), true);
  state_.window = Window{1, 1, static_cast<uint8_t>(kColumns), static_cast<uint8_t>(rows)};
  state_.cursor_row = static_cast<uint8_t>(std::min<int>(state_.cursor_row, rows));
  return true;
}

// --- Keys ---------------------------------------------------------------------------

Key Console::ReadKey() {
  Present();
  const Key key = terminal_.ReadKey();  // InputEnded passes through
  state_.ExtendedKey = key.extended;
  return key;
}

std::optional<Key> Console::ReadKeyOrResize() {
  Present();
  const std::optional<Key> key = terminal_.ReadKeyOrResize();
  if (key) state_.ExtendedKey = key->extended;
  return key;
}

uint8_t Console::ReadKeyCode() { return ReadKey().code; }

bool Console::ExtendedKey() const { return state_.ExtendedKey; }

}  // namespace quire::console

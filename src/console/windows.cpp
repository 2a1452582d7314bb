// The console cursor in window coordinates, the hardware cursor in screen
// coordinates, saved rectangles and the pop-up stack.

#include <algorithm>

#include "console/console.h"

namespace quire::console {

// --- Console cursor (window coordinates) --------------------------------------

void Console::CursorTo(int x, int y) {
  const Window& w = state_.window;
  const int column = w.x1 + x - 1;
  const int row = w.y1 + y - 1;
  if (x < 1 || y < 1 || column > w.x2 || row > w.y2) return;
  state_.cursor_column = static_cast<uint8_t>(column);
  state_.cursor_row = static_cast<uint8_t>(row);
}

uint8_t Console::CursorX() const {
  return static_cast<uint8_t>(state_.cursor_column - state_.window.x1 + 1);
}

uint8_t Console::CursorY() const {
  return static_cast<uint8_t>(state_.cursor_row - state_.window.y1 + 1);
}

// --- Hardware cursor (screen coordinates) ---------------------------------------

void Console::ReadCursor(uint8_t& column, uint8_t& row, uint8_t& start_line,
                         uint8_t& end_line) const {
  column = state_.cursor_column;
  row = state_.cursor_row;
  // An adapter keeps only four bits of each scan line.
  start_line = state_.cursor_shape.start & 0x0F;
  end_line = state_.cursor_shape.end & 0x0F;
}

void Console::PlaceCursor(int column, int row) {
  // The frame must always carry a cursor on the screen; a place off it is
  // not one the viewer asks for.
  if (column < 1 || column > kColumns || row < 1 || row > state_.rows) return;
  state_.cursor_column = static_cast<uint8_t>(column);
  state_.cursor_row = static_cast<uint8_t>(row);
}

void Console::SetCursorShape(uint8_t start_line, uint8_t end_line) {
  state_.cursor_shape = CursorShape{start_line, end_line};
}

void Console::NormalCursor() { SetCursorShape(state_.NormalCursorStart, state_.colour ? 7 : 13); }

void Console::HideCursor() { SetCursorShape(14, 0); }

// --- Screen cells -------------------------------------------------------------------

void Console::SaveRect(int x1, int y1, int x2, int y2, std::vector<Cell>& buffer) const {
  buffer.clear();
  const int width = x2 - x1 + 1;
  if (width <= 0) return;
  for (int row = y1; row <= y2; ++row) {
    for (int x = x1; x <= x2; ++x) buffer.push_back(CellAt(x, row));
  }
}

void Console::RestoreRect(int x1, int y1, int x2, int y2, const std::vector<Cell>& buffer) {
  const int width = x2 - x1 + 1;
  if (width <= 0) return;
  std::size_t i = 0;
  for (int row = y1; row <= y2 && i < buffer.size(); ++row) {
    for (int x = x1; x <= x2 && i < buffer.size(); ++x, ++i) {
      Cell* cell = CellPtr(x, row);
      if (cell == nullptr) continue;
      if (*cell == buffer[i]) continue;
      *cell = buffer[i];
      MarkDirty(row + (x - 1) / kColumns);
    }
  }
  // A saved edge may hold half of a wide character whose other half the
  // pop-up's frame blanked.
  MendRows(y1, y2 + 1);
}

void Console::ReadCell(int x, int y, uint8_t& attr, char32_t& ch) const {
  const Cell cell = CellAt(x, y);
  attr = cell.attr;
  ch = cell.ch;
}

char32_t Console::CharAt(int x, int y) const { return CellAt(x, y).ch; }

void Console::PaintRect(int x1, int y1, int x2, int y2, int fg, int bg, char ch) {
  ColourRect(x1, y1, x2, y2, fg, bg);
  for (int row = y1; row <= y2; ++row) PutChars(x1, row, RepeatChar(x2 - x1 + 1, ch));
}

// --- Pop-ups ---------------------------------------------------------------------------

void Console::OpenPopup(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style) {
  PopupRecord record;
  // A column more on each side: the frame blanks the outer half of a wide
  // character it cuts, which closing gives back with the rest.
  const int saved_x1 = std::max(1, x1 - 1), saved_x2 = std::min(kColumns, x2 + 1);
  SaveRect(saved_x1, y1, saved_x2, y2, record.saved);
  record.x1 = static_cast<uint8_t>(saved_x1);
  record.y1 = static_cast<uint8_t>(y1);
  record.x2 = static_cast<uint8_t>(saved_x2);
  record.y2 = static_cast<uint8_t>(y2);
  ReadCursor(record.cursor_column, record.cursor_row, record.cursor_shape.start,
             record.cursor_shape.end);
  state_.PopupStack.push_back(std::move(record));
  FramedBox(x1, y1, x2, y2, fg, bg, style);
}

void Console::ClosePopup() {
  if (state_.PopupStack.empty()) return;
  const PopupRecord record = std::move(state_.PopupStack.back());
  state_.PopupStack.pop_back();
  RestoreRect(record.x1, record.y1, record.x2, record.y2, record.saved);
  PlaceCursor(record.cursor_column, record.cursor_row);
  SetCursorShape(record.cursor_shape.start, record.cursor_shape.end);
}

int Console::PopupDepth() const { return static_cast<int>(state_.PopupStack.size()); }

}  // namespace quire::console

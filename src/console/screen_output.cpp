// Direct screen output: cells written straight into the buffer, without the
// cursor, plus the display queries and the rectangles and boxes built on
// PutString.

#include <algorithm>
#include <array>

#include "base/cp437.h"
#include "console/console.h"

namespace quire::console {

namespace {

// The six frame characters of a BoxStyle.
struct BoxChars {
  char top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// The position in the table is the style number, and the bytes are code page 437 codes that
// PutString turns into Unicode when the box is drawn.
constexpr std::array<BoxChars, 5> kBoxStyles = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'},
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'},
}};

BoxChars CharsOfStyle(BoxStyle style) {
  // A style outside the table is taken as a character code itself: style 219 makes all six pieces
  // the byte 0xDB.
  if (style >= 0 && style < static_cast<int>(kBoxStyles.size())) return kBoxStyles[style];
  const char c = static_cast<char>(style & 0xFF);
  return {c, c, c, c, c, c};
}

constexpr std::size_t kColouredTextLimit = 80;

}  // namespace

Console::Console(Terminal& terminal) : terminal_(terminal) {
  // At least one row is kept, so the buffer built from this count has cells and the window's
  // bottom row is not above its top.
  state_.rows = std::clamp(terminal.Rows(), 1, kMaxRows);
  state_.colour = terminal.IsColour();
  state_.ega_or_vga = terminal.HasEgaOrVga();
  state_.cells.assign(static_cast<std::size_t>(state_.rows) * kColumns, Cell{});
  state_.dirty.assign(static_cast<std::size_t>(state_.rows), true);
  state_.window = Window{1, 1, static_cast<uint8_t>(kColumns), static_cast<uint8_t>(state_.rows)};
  // GetVideoMode reads state_.colour, so this has to come after that field is set.
  state_.MonoDisplay = GetVideoMode() == 7;
  state_.NormalCursorStart = state_.colour ? 6 : 12;
  state_.cursor_shape =
      CursorShape{state_.NormalCursorStart, static_cast<uint8_t>(state_.colour ? 7 : 13)};
}

// --- Display queries -------------------------------------------------------

uint8_t Console::GetVideoMode() const { return state_.colour ? 3 : 7; }
bool Console::IsColourDisplay() const { return state_.colour; }
bool Console::HasEgaOrVga() const { return state_.ega_or_vga; }
int Console::ScreenRows() const { return state_.rows; }

// --- Cell access -------------------------------------------------------------

// Cells are addressed as on a PC, by offset: column 81 of a row is column 1
// of the next. Only the ends of the buffer bound a write.
Cell* Console::CellPtr(int x, int y) {
  return const_cast<Cell*>(static_cast<const Console*>(this)->CellPtr(x, y));
}

const Cell* Console::CellPtr(int x, int y) const {
  // Both coordinates count from 1. With 80 columns, (0, 2) gives index 79, the last cell of row 1,
  // while (0, 1) gives -1 and so null.
  const long index = static_cast<long>(y - 1) * kColumns + (x - 1);
  if (index < 0 || index >= static_cast<long>(state_.cells.size())) return nullptr;
  return &state_.cells[static_cast<std::size_t>(index)];
}

void Console::MarkDirty(int y) {
  if (y >= 1 && y <= state_.rows) state_.dirty[static_cast<std::size_t>(y - 1)] = true;
}

void Console::MarkAllDirty() { std::fill(state_.dirty.begin(), state_.dirty.end(), true); }

// The run is cut to the buffer once instead of each cell being looked up.
// A row is marked dirty only where a cell of it changes, so that drawing
// what is already there (the bars after every key) sends nothing and the
// terminal does not even look at the row.
template <typename Write>
void Console::WriteCells(int x, int y, std::size_t count, Write&& write) {
  const long first = static_cast<long>(y - 1) * kColumns + (x - 1);
  const long size = static_cast<long>(state_.cells.size());
  // A run that starts before the buffer skips its leading cells: x = -2, y = 1 gives first = -3
  // and begin = 3. The skipped part still counts in i, so the rest of the text keeps its place on
  // the screen.
  const long begin = std::max(0L, -first);
  const long end = std::min(static_cast<long>(count), size - first);
  bool wide = false;  // a half of a wide character was written or written over
  for (long i = begin; i < end; ++i) {
    Cell& cell = state_.cells[static_cast<std::size_t>(first + i)];
    const Cell before = cell;
    // The callback gets the position within the caller's run, not within the buffer, and can index
    // its own text with it.
    write(cell, static_cast<std::size_t>(i));
    // The old content matters as well as the new: writing over a right half leaves the left half
    // before it without its partner.
    wide = wide || before.ch == kWideRight || cell.ch == kWideRight;
    if (!(cell == before)) state_.dirty[static_cast<std::size_t>((first + i) / kColumns)] = true;
  }
  if (begin >= end) return;
  const long after = first + end;
  // A right half just behind the run has lost its left half to the run's last cell, a case the
  // loop cannot see because it does not visit that cell.
  if (after < size && state_.cells[static_cast<std::size_t>(after)].ch == kWideRight) wide = true;
  if (wide) {
    // Row numbers count from 1 here. The last row is that of the cell behind the run, which is the
    // next row when the run ends at a row's edge; the cap keeps it inside the buffer.
    MendRows(static_cast<int>((first + begin) / kColumns) + 1,
             static_cast<int>(std::min(after, size - 1) / kColumns) + 1);
  }
}

Cell Console::CellAt(int x, int y) const {
  const Cell* cell = CellPtr(x, y);
  // A position outside the buffer reads as a default cell, so RowText and RowGlyphs give a
  // full-width row even for a row that does not exist.
  return cell != nullptr ? *cell : Cell{};
}

std::string Console::RowText(int y) const {
  std::string row;
  row.reserve(kColumns);
  for (int x = 1; x <= kColumns; ++x) {
    // A glyph that code page 437 lacks becomes a question mark, which keeps one byte for each
    // column.
    row.push_back(static_cast<char>(base::UnicodeToCp437(CellAt(x, y).ch).value_or('?')));
  }
  return row;
}

std::u32string Console::RowGlyphs(int y) const {
  std::u32string row;
  row.reserve(kColumns);
  for (int x = 1; x <= kColumns; ++x) row.push_back(CellAt(x, y).ch);
  return row;
}

// --- Attributes and cell writers ---------------------------------------------

uint8_t Console::MakeAttr(int fg, int bg) { return static_cast<uint8_t>((bg << 4) | fg); }

void Console::PutString(int x, int y, uint8_t attr, std::string_view s) {
  WriteCells(x, y, s.size(), [&](Cell& cell, std::size_t i) {
    // The whole cell is replaced, so its rendition goes back to the default; PutChars and PutAttrs
    // change one field and keep the others.
    cell = Cell{base::Cp437ToUnicode(static_cast<uint8_t>(s[i])), attr};
  });
}

void Console::PutChars(int x, int y, std::string_view s) {
  WriteCells(x, y, s.size(), [&](Cell& cell, std::size_t i) {
    cell.ch = base::Cp437ToUnicode(static_cast<uint8_t>(s[i]));
  });
}

int Console::PutCells(int x, int y, const std::vector<Cell>& cells) {
  // The cells as they go, with a blank wherever a wide character would
  // have its halves on two rows.
  std::vector<Cell> placed;
  placed.reserve(cells.size() + 2);
  long column = x - 1;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool wide = i + 1 < cells.size() && cells[i + 1].ch == kWideRight;
    // The cells placed so far are counted, not i, because each blank put in shifts what follows.
    // With x = 80 a wide character first gets a blank in column 80, then both its halves land on
    // the next row.
    if (wide && (column + static_cast<long>(placed.size())) % kColumns == kColumns - 1) {
      placed.push_back(Cell{U' ', cells[i].attr, cells[i].rendition});
    }
    placed.push_back(cells[i]);
  }
  WriteCells(x, y, placed.size(), [&](Cell& cell, std::size_t i) { cell = placed[i]; });
  // The result is the number of cells used up to the buffer's end, inserted blanks included. On 25
  // rows of 80, five cells put at (79, 25) give 2; a start behind the buffer gives 0.
  const long left =
      static_cast<long>(state_.cells.size()) - (static_cast<long>(y - 1) * kColumns + x - 1);
  return static_cast<int>(std::clamp(left, 0L, static_cast<long>(placed.size())));
}

int Console::PutText(int x, int y, uint8_t attr, std::u32string_view s, uint8_t rendition) {
  return PutCells(x, y, LayOutText(s, attr, rendition));
}

int Console::PutUtf8(int x, int y, uint8_t attr, std::string_view s, uint8_t rendition) {
  return PutCells(x, y, LayOutUtf8(s, attr, rendition));
}

void Console::PutAttrs(int x, int y, uint8_t attr, int count) {
  // A negative count has to become 0 before the cast, which would otherwise turn it into a huge
  // unsigned number.
  WriteCells(x, y, static_cast<std::size_t>(std::max(count, 0)),
             [&](Cell& cell, std::size_t) { cell.attr = attr; });
}

// --- String builders -----------------------------------------------------------

std::string Console::StringOfChar(char ch, int count) {
  if (count <= 0) return {};
  return std::string(std::min(static_cast<std::size_t>(count), kMaxStringLength), ch);
}

std::string Console::RepeatChar(int count, char ch) {
  // A count above the screen width gives a single character, not a full row, so callers have to
  // cut their widths first.
  return StringOfChar(ch, count > kColumns ? 1 : count);
}

// --- Rectangles and boxes --------------------------------------------------------

void Console::ColourRect(int x1, int y1, int x2, int y2, int fg, int bg) {
  const uint8_t attr = MakeAttr(fg, bg);
  for (int row = y1; row <= y2; ++row) PutAttrs(x1, row, attr, x2 - x1 + 1);
}

void Console::ClearRect(int x1, int y1, int x2, int y2, int fg, int bg) {
  // Without this cut, x1 = 1 and x2 = 90 would ask RepeatChar for 90 blanks and get one; cut to
  // 80, the row is cleared to its edge.
  x2 = std::min(x2, kColumns);
  const uint8_t attr = MakeAttr(fg, bg);
  for (int row = y1; row <= y2; ++row) PutString(x1, row, attr, RepeatChar(x2 - x1 + 1, ' '));
}

void Console::DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style) {
  const BoxChars c = CharsOfStyle(style);
  const uint8_t attr = MakeAttr(fg, bg);
  // The corners are written separately, so the line is two shorter than the box: columns 1 to 80
  // need 78. A box two columns wide gets an empty line.
  const std::string horizontal = RepeatChar(x2 - x1 - 1, c.horizontal);
  // The length is given because the character is a lone field with no terminator behind it.
  PutString(x1, y1, attr, std::string_view(&c.top_left, 1));
  PutString(x1 + 1, y1, attr, horizontal);
  PutString(x2, y1, attr, std::string_view(&c.top_right, 1));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    PutString(x1, row, attr, std::string_view(&c.vertical, 1));
    PutString(x2, row, attr, std::string_view(&c.vertical, 1));
  }
  PutString(x1, y2, attr, std::string_view(&c.bottom_left, 1));
  PutString(x1 + 1, y2, attr, horizontal);
  PutString(x2, y2, attr, std::string_view(&c.bottom_right, 1));
}

void Console::FramedBox(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style) {
  // The background goes first, as it would wipe out the frame. The frame stands one column in on
  // each side: columns 10 to 20 are cleared and the frame runs from 11 to 19.
  ClearRect(x1, y1, x2, y2, fg, bg);
  DrawBox(x1 + 1, y1, x2 - 1, y2, fg, bg, style);
}

// --- Text with colours -------------------------------------------------------------

void Console::WriteColoured(int x, int y, int fg, int bg, std::string_view s) {
  PutString(x, y, MakeAttr(fg, bg), s.substr(0, kColouredTextLimit));
}

void Console::CentreColoured(int x1, int x2, int y, int fg, int bg, std::string_view s) {
  // The text is cut before it is measured, so the centring goes by what WriteColoured will really
  // draw.
  s = s.substr(0, kColouredTextLimit);
  const int width = x2 - x1 + 1;
  const int length = static_cast<int>(s.size());
  // Eleven characters in columns 1 to 80 start at 1 + 69 / 2 = 35, the odd blank going to the
  // right. Text wider than the span starts at x1 and runs on past x2.
  const int x = length >= width ? x1 : x1 + (width - length) / 2;
  WriteColoured(x, y, fg, bg, s);
}

}  // namespace quire::console

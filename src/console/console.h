#pragma once
// The screen and keyboard toolkit: direct cell output, rectangles and boxes,
// the console window and cursor, pop-ups, key reading and the one-line field
// editor, blink control and the timer unit's place in the exit chain.
//
// All toolkit state lives in ConsoleState, owned by one Console. Drawing
// writes into the in-memory cell buffer; the Terminal presents it whenever
// the program is about to wait (for a key, a key test or a delay).
//
// Coordinates are columns and rows from 1. Cell writers take absolute screen
// positions and clip nothing beyond staying inside the buffer: a write that
// runs past column 80 continues on the next row, and cells beyond the last
// row are dropped. Strings are code page 437 bytes, and each byte goes into
// its cell as the glyph it stands for; PutText and PutUtf8 lay Unicode text
// out by the columns each grapheme cluster takes (text_layout.cpp).
//
// A wide character takes two cells, the second kWideRight. Whatever writes
// over either half leaves the other half blank, so that no cell ever shows
// half a glyph.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/terminal.h"

namespace quire::console {

// The longest string the toolkit builds or edits, as the length-prefixed
// strings of the PC hold it.
inline constexpr std::size_t kMaxStringLength = 255;

// Frame characters of DrawBox: 0 blanks, 1 single, 2 double, 3 double sides
// with single top and bottom, 4 single sides with double top and bottom; any
// other value draws every frame cell with that character code.
using BoxStyle = int;

// The cursor's scan lines, as a PC adapter understands them. HideCursor sets
// 14..0; the cursor is visible while start <= end.
struct CursorShape {
  uint8_t start = 6;
  uint8_t end = 7;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct PopupRecord {
  std::vector<Cell> saved;  // the covered rectangle and a column either side, row after row
  uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t cursor_column = 1, cursor_row = 1;
  CursorShape cursor_shape;
};

struct Window {
  uint8_t x1 = 1, y1 = 1, x2 = kColumns, y2 = 25;
};

struct ConsoleState {
  int rows = 25;              // screen rows
  std::vector<Cell> cells;    // rows * kColumns
  std::vector<bool> dirty;    // per row, since the last Present
  ClusterTable clusters;      // the clusters of more than one character that cells name
  Window window;              // the console window (CursorTo, scrolling)
  uint8_t cursor_column = 1;  // absolute
  uint8_t cursor_row = 1;
  CursorShape cursor_shape;
  uint8_t OutputAttr = 0x07;  // the attribute of cursor-based output
  bool colour = true;         // IsColourDisplay
  bool ega_or_vga = true;     // HasEgaOrVga
  bool MonoDisplay = false;   // the field editor takes its colours from it
  uint8_t NormalCursorStart = 6;
  bool bright_background = false;       // SetBrightBackground in effect
  std::vector<PopupRecord> PopupStack;  // latest last
  bool ExtendedKey = false;             // the last key read was a two-byte key
  bool InsertMode = true;               // kept for the whole run
};

class Console {
 public:
  // Takes the display facts from the terminal: rows, colour, EGA/VGA. The
  // screen starts as blanks in 0x07, the cursor at (1, 1) in normal shape.
  explicit Console(Terminal& terminal);

  Terminal& terminal() { return terminal_; }
  const ConsoleState& state() const { return state_; }

  // --- Display queries -------------------------------------------------
  uint8_t GetVideoMode() const;  // 7 on a monochrome display, else 3
  bool IsColourDisplay() const;
  bool HasEgaOrVga() const;
  int ScreenRows() const;  // the console's row count

  // --- Direct screen output --------------------------------------------
  static uint8_t MakeAttr(int fg, int bg);
  void PutString(int x, int y, uint8_t attr, std::string_view s);
  void PutChars(int x, int y, std::string_view s);
  // Unicode text from (x, y), each grapheme cluster in the cells its width
  // takes (see LayOutText); the columns used.
  int PutText(int x, int y, uint8_t attr, std::u32string_view s, uint8_t rendition = 0);
  int PutUtf8(int x, int y, uint8_t attr, std::string_view s, uint8_t rendition = 0);
  void PutAttrs(int x, int y, uint8_t attr, int count);
  // count copies of ch, up to kMaxStringLength; none for a count below 1.
  static std::string StringOfChar(char ch, int count);
  // StringOfChar for the drawing routines: up to 80 copies, and a single ch
  // for a count above 80.
  static std::string RepeatChar(int count, char ch);
  void ColourRect(int x1, int y1, int x2, int y2, int fg, int bg);
  void ClearRect(int x1, int y1, int x2, int y2, int fg, int bg);
  void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style);
  void FramedBox(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style);
  void WriteColoured(int x, int y, int fg, int bg, std::string_view s);
  void CentreColoured(int x1, int x2, int y, int fg, int bg, std::string_view s);

  // --- Unicode text (text_layout.cpp) -------------------------------------
  // The cells that show columns first..first+width-1 of `text` laid out
  // from column 0 (a negative width: to its end), each grapheme cluster in
  // as many cells as it takes. A wide character cut by either edge of that
  // window shows as a blank; a control character (whose bytes would drive
  // the terminal) as U+FFFD; a cluster that begins with a combining mark,
  // with nothing to join, is drawn on a blank.
  std::vector<Cell> LayOutText(std::u32string_view text, uint8_t attr, uint8_t rendition = 0,
                               int first = 0, int width = -1);
  // The same for UTF-8 text; a byte that begins no character is U+FFFD.
  std::vector<Cell> LayOutUtf8(std::string_view text, uint8_t attr, uint8_t rendition = 0,
                               int first = 0, int width = -1);
  // Writes laid-out cells from (x, y). A wide character that would straddle
  // column 80 leaves a blank there and goes on at the next row, as every
  // write does past column 80. The columns used, that blank included.
  int PutCells(int x, int y, const std::vector<Cell>& cells);
  // The characters the cell at (x, y) shows (its whole cluster).
  std::u32string CellTextAt(int x, int y) const;

  // --- Console window and cursor ----------------------------------------
  void CursorTo(int x, int y);  // window coordinates; outside the window: no move
  uint8_t CursorX() const;      // window coordinates
  uint8_t CursorY() const;
  void ReadCursor(uint8_t& column, uint8_t& row, uint8_t& start_line, uint8_t& end_line) const;
  void PlaceCursor(int column, int row);  // absolute
  void SetCursorShape(uint8_t start_line, uint8_t end_line);
  void NormalCursor();
  void HideCursor();

  // --- Screen cells ------------------------------------------------------
  void SaveRect(int x1, int y1, int x2, int y2, std::vector<Cell>& buffer) const;
  void RestoreRect(int x1, int y1, int x2, int y2, const std::vector<Cell>& buffer);
  void ReadCell(int x, int y, uint8_t& attr, char32_t& ch) const;
  char32_t CharAt(int x, int y) const;
  void PaintRect(int x1, int y1, int x2, int y2, int fg, int bg, char ch);

  // --- Pop-ups -------------------------------------------------------------
  void OpenPopup(int x1, int y1, int x2, int y2, int fg, int bg, BoxStyle style);
  void ClosePopup();
  int PopupDepth() const;

  // --- The console service -------------------------------------------------
  uint8_t OutputAttr() const;
  void SetOutputAttr(uint8_t attr);
  void SetWindow(int x1, int y1, int x2, int y2);  // absolute; invalid: ignored
  void InsertLine();  // at the cursor's window row; the bottom window row is lost
  void DeleteLine();  // at the cursor's window row; a blank row comes in at the bottom
  // The window's rows move by `lines` (positive: down); the rows that come
  // in are blank in OutputAttr.
  void ScrollWindow(int lines);
  void ClearScreen();                  // the window in OutputAttr, cursor to its top-left
  void WriteText(std::string_view s);  // at the cursor in OutputAttr; cursor ends behind it
  bool KeyPressed();                   // a key is waiting (presents the screen first)
  bool KeyWaiting();                   // a key is waiting; the screen is not presented
  // Terminal::WaitForKeyOr, the screen presented first.
  WaitEnd WaitForKeyOr(int fd, Readiness readiness, int milliseconds);
  // Presents the screen and holds it for `milliseconds`, or until a key is
  // typed, which is left for the next read: every timed message waits here,
  // so that none holds up the key that follows it.
  void HoldScreen(int milliseconds);
  void Beep();
  void Present();  // brings the terminal up to date now

  // --- Resizing ---------------------------------------------------------------
  // The terminal's new size, once per change (see Terminal::PendingResize).
  std::optional<WindowSize> PendingResize();
  // A screen of `rows` rows (kept to kMinRows..kMaxRows), all blanks in
  // 0x07 and all to be sent; the window becomes the whole screen and the
  // cursor is kept on it. Refused (false, nothing changed) while a pop-up is
  // open: its saved cells and its frame belong to the old layout.
  bool Resize(int rows);

  // --- Keyboard and line editor --------------------------------------------
  // Waits for a key and gives it whole; sets ExtendedKey. Throws InputEnded.
  Key ReadKey();
  // ReadKey for the loop that lays out anew: nothing, and ExtendedKey
  // unchanged, as soon as the terminal's size has changed.
  std::optional<Key> ReadKeyOrResize();
  uint8_t ReadKeyCode();  // ReadKey's code alone
  bool ExtendedKey() const;
  bool InsertMode() const;
  bool MonoDisplay() const;
  static std::string UpperCase(std::string_view s);
  // What a field takes: every character a manuscript can hold, 32..255
  // but the tilde (the section mark) and 127.
  static bool IsFieldChar(uint8_t code);
  void EchoAt(int x, int y, std::string_view s);
  void UnderlineCursor();
  // A field of `width` cells from (x, y) that holds up to `capacity`
  // characters (kept to 1..kMaxStringLength, and at least the width): a
  // longer text scrolls sideways so that the editing position stays in
  // view, and a character beyond the capacity is refused with a beep.
  std::string EditField(int x, int y, int width, int capacity, std::string_view initial,
                        uint8_t& end_key);
  void InputField(int x, int y, int width, int capacity, std::string_view label, std::string& text,
                  uint8_t& end_key);
  // EditField over characters of any script, for text that is UTF-8 (what
  // is searched in an unbounded manuscript): the same keys, and the
  // tilde and every character but a control typed in. The field is `width`
  // columns, where a wide character takes two and a combining mark joins
  // its letter; the cursor moves, and Backspace and Del delete, a grapheme
  // cluster at a time. `capacity` counts characters (code points), kept to
  // 1..kMaxStringLength; the cursor may stand behind a full text.
  std::string EditUtf8Field(int x, int y, int width, int capacity, std::string_view initial,
                            uint8_t& end_key);
  void InputUtf8Field(int x, int y, int width, int capacity, std::string_view label,
                      std::string& text, uint8_t& end_key);

  // --- Blink control and the timer unit ------------------------------------
  void SetBrightBackground(uint8_t adapter_kind);
  void RestoreBlink(uint8_t adapter_kind);

  // --- Reading the screen (tests, the terminal) ------------------------------
  Cell CellAt(int x, int y) const;
  // The 80 characters of a row in code page 437; a glyph it lacks is '?'.
  std::string RowText(int y) const;
  std::u32string RowGlyphs(int y) const;  // the 80 glyphs of a row
  Frame CurrentFrame();

 private:
  // The label of an input field and the field's blank cells from (x, y),
  // in the field's colours; gives the attribute in force before.
  uint8_t DrawFieldLabel(int x, int y, int width, std::string_view label);
  Cell* CellPtr(int x, int y);  // nullptr outside the buffer
  const Cell* CellPtr(int x, int y) const;
  void MarkDirty(int y);
  void MarkAllDirty();
  // Blanks every half of a wide character on row y whose other half is
  // gone, after a write that did not keep them together.
  void MendRow(int y);
  void MendRows(int y1, int y2);
  // Calls write(cell, i) for the count cells from (x, y) on, addressed as
  // CellPtr does, and marks each row it reaches dirty once.
  template <typename Write>
  void WriteCells(int x, int y, std::size_t count, Write&& write);
  // Moves the window's rows from `row` to its bottom by `lines` (positive:
  // down); the rows that come in are blank in OutputAttr.
  void ShiftWindowRows(int row, int lines);
  // The field editor's steps (line_editor.cpp).
  struct FieldEdit;
  void TypeInField(FieldEdit& f, char c);
  void EditKeyInField(FieldEdit& f, Key key);
  void ShowField(FieldEdit& f);
  struct Utf8FieldEdit;
  int TextColumns(std::u32string_view text);  // as LayOutText lays it out
  void TypeInUtf8Field(Utf8FieldEdit& f, char32_t ch);
  void EditKeyInUtf8Field(Utf8FieldEdit& f, Key key);
  void ShowUtf8Field(Utf8FieldEdit& f);

  Terminal& terminal_;
  ConsoleState state_;
};

// The timer unit: off a PC there is no interval timer to program, but its
// link in the exit-handler chain stays. The program's exit chain (see
// console/curses/exit_chain.h) calls RestoreTimerMode last.
void StartTimerMode();
void RestoreTimerMode();

}  // namespace quire::console

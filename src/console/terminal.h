#pragma once
// The platform edge of the toolkit. The console keeps the screen as cells of
// (code page 437 byte, attribute byte) in memory; a Terminal only presents
// those cells, reads keys as PC key codes, waits and beeps. Two
// implementations: CursesTerminal (a real terminal through ncursesw) and
// HeadlessTerminal (scripted keys, for tests).

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "console/keys.h"

namespace quire::console {

inline constexpr int kColumns = 80;
inline constexpr int kMinRows = 24;
inline constexpr int kMaxRows = 255;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the terminal shows: the cells, which rows changed since the last
// Present, the cursor, and what attribute bit 7 means.
struct Frame {
  int rows = 25;
  const std::vector<Cell>* cells = nullptr;  // rows * kColumns, row-major
  std::vector<bool>* dirty = nullptr;        // one flag per row; the terminal clears them
  int cursor_column = 1;                     // absolute, from 1
  int cursor_row = 1;
  bool cursor_visible = true;
  bool bright_background = false;  // bit 7: bright background (true) or blink (false)
};

// Thrown by ReadKey when no key can ever come again: the terminal went away,
// standard input ended, or a test script ran out. Every loop that waits for a
// key ends through it, so the program can unwind to its single exit path.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("input ended") {}
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Display facts, fixed for the run.
  virtual int Rows() const = 0;            // kMinRows..kMaxRows
  virtual bool IsColour() const = 0;       // false: a monochrome display
  virtual bool HasEgaOrVga() const = 0;    // all 16 background colours can show

  // Brings the terminal up to date with the frame: rows marked dirty at
  // least, and the cursor.
  virtual void Present(const Frame& frame) = 0;

  // Rows top..bottom (absolute, from 1) have moved by `lines` (positive:
  // down, negative: up) in the cell buffer. A terminal that can scroll a
  // region does so, so that the following Present sends only the new row.
  virtual void ScrollHint(int top, int bottom, int lines) { (void)top, (void)bottom, (void)lines; }

  // Keyboard. KeyWaiting never blocks; ReadKey blocks (no CPU while idle)
  // and throws InputEnded once no key can come.
  virtual bool KeyWaiting() = 0;
  virtual Key ReadKey() = 0;

  virtual void Delay(int milliseconds) = 0;
  virtual void Beep() = 0;
};

}  // namespace quire::console

#pragma once
// The platform edge of the toolkit. The console keeps the screen as cells of
// (glyph, attribute byte) in memory; a Terminal only presents
// those cells, reads keys as PC key codes, waits and beeps. Two
// implementations: TtyTerminal (a real terminal, on termios and terminfo) and
// HeadlessTerminal (scripted keys; in console/testing, for tests only).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "console/keys.h"

namespace quire::console {

inline constexpr int kColumns = 80;
inline constexpr int kMinRows = 24;
inline constexpr int kMaxRows = 255;

// The terminal's own size, which may be anything, also below the 80 x 24
// the toolkit needs.
struct WindowSize {
  int columns = kColumns;
  int rows = 25;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Renditions a cell may show beside its attribute byte (which stays the
// PC colour byte), as bits of Cell::rendition. A terminal whose entry lacks
// one leaves it out.
namespace rendition {
inline constexpr uint8_t kBold = 0x01;
inline constexpr uint8_t kItalic = 0x02;
inline constexpr uint8_t kUnderline = 0x04;
inline constexpr uint8_t kStrikethrough = 0x08;
inline constexpr uint8_t kReverse = 0x10;
}  // namespace rendition

// The glyph of the right half of a wide character: its cell shows nothing of
// its own, and a writer skips it. No character has this value.
inline constexpr char32_t kWideRight = 0x110000;

// A cell holds the glyph it shows as a Unicode character. Text in code page
// 437 (the manuscript's) becomes its glyph as it is written; the few
// glyphs code page 437 lacks (the ellipsis that marks a cut) are written
// as Unicode. A grapheme cluster of more than one character (a letter and
// its combining marks, an emoji sequence) keeps its first character in ch
// and the whole cluster in the console's ClusterTable, by number: cells
// stay eight bytes, compared as they are, and the rare long cluster costs
// a look-up only where it is drawn. A wide character takes its cell and
// the next, whose ch is kWideRight.
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;
  uint8_t rendition = 0;  // rendition:: bits
  uint16_t cluster = 0;   // 0: ch alone; else the number of its cluster
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 8 && std::has_unique_object_representations_v<Cell>,
              "cells are eight bytes without padding");

// The grapheme clusters of more than one character that cells show, each
// kept once under a number from 1 that does not change while the table
// lives, so a cell and a terminal's picture of it stay comparable by
// number. The numbers run out at 65535 distinct clusters; beyond that a new
// cluster is shown by its first character alone.
class ClusterTable {
 public:
  // The number of `cluster` (two or more characters), or 0 where the table
  // is full.
  uint16_t Intern(std::u32string_view cluster);
  // The characters of cluster `number`; empty for 0 or a number not given.
  std::u32string_view At(uint16_t number) const;
  std::size_t size() const { return clusters_.size(); }

 private:
  std::vector<std::u32string> clusters_;
  std::unordered_map<std::u32string, uint16_t> numbers_;
};

// The characters cell `cell` shows: its cluster, or its ch alone.
std::u32string CellText(const Cell& cell, const ClusterTable* clusters);
// The columns the glyph of `cell` takes: 2 for a wide one, 0 for the right
// half of one, 1 for the rest (a control stands in as one column).
int CellWidth(const Cell& cell, const ClusterTable* clusters);

// What the terminal shows: the cells, which rows changed since the last
// Present, the cursor, and what attribute bit 7 means.
struct Frame {
  int rows = 25;
  const std::vector<Cell>* cells = nullptr;  // rows * kColumns, row-major
  std::vector<bool>* dirty = nullptr;        // one flag per row; the terminal clears them
  int cursor_column = 1;                     // absolute, from 1
  int cursor_row = 1;
  bool cursor_visible = true;
  bool bright_background = false;          // bit 7: bright background (true) or blink (false)
  const ClusterTable* clusters = nullptr;  // the clusters the cells name
};

// What a descriptor is waited for in WaitForKeyOr.
enum class Readiness : uint8_t { kWritable, kReadable };

// What ended a WaitForKeyOr.
enum class WaitEnd : uint8_t { kKey, kReady, kTimeout };

// Thrown by ReadKey when no key can ever come again: the terminal went away,
// standard input ended, or a test script ran out. Every loop that waits for a
// key ends through it, so the program can unwind to its single exit path.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("input ended") {}
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Display facts. Rows is the row count at the start, and after a resize
  // the new one (at most kMaxRows); colour does not change.
  virtual int Rows() const = 0;
  virtual bool IsColour() const = 0;     // false: a monochrome display
  virtual bool HasEgaOrVga() const = 0;  // all 16 background colours can show

  // Brings the terminal up to date with the frame: rows marked dirty at
  // least, and the cursor.
  virtual void Present(const Frame& frame) = 0;

  // Rows top..bottom (absolute, from 1) have moved by `lines` (positive:
  // down, negative: up) in the cell buffer. A terminal that can scroll a
  // region does so, so that the following Present sends only the new row;
  // one that cannot must send the moved rows again: they are not marked
  // dirty, only the row that came in is.
  virtual void ScrollHint(int top, int bottom, int lines) = 0;

  // Keyboard. KeyWaiting never blocks; ReadKey blocks (no CPU while idle)
  // and throws InputEnded once no key can come.
  virtual bool KeyWaiting() = 0;
  virtual Key ReadKey() = 0;

  // Waits, without using the CPU, until a key is waiting (it stays there
  // for ReadKey), `fd` is ready for `readiness`, or `milliseconds` have
  // passed (negative: no limit). An error or hangup on `fd` counts as ready:
  // the caller's next call on it tells. With `fd` -1 only a key or the time
  // ends the wait. Long operations wait here for a printer or a spooler, so
  // signals and Ctrl-Z are followed as in ReadKey, which this throws like.
  virtual WaitEnd WaitForKeyOr(int fd, Readiness readiness, int milliseconds) = 0;

  // Resizing. Until the program lays out anew, the terminal goes on showing
  // the frames it is given, cut to its new size. PendingResize gives the new
  // size once per change (several changes in a row: the latest).
  // ReadKeyOrResize is ReadKey that also returns, without a key, while a
  // change is pending, so the one loop that can lay out anew hears of it at
  // once; every other wait (a dialogue's) goes on untouched.
  virtual std::optional<WindowSize> PendingResize() { return std::nullopt; }
  virtual std::optional<Key> ReadKeyOrResize() { return ReadKey(); }

  virtual void Beep() = 0;
};

}  // namespace quire::console

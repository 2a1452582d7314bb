#pragma once
// A console over a headless terminal, with helpers that read the screen
// back as text.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/testing/headless_terminal.h"

namespace quire::console::testing {

struct ConsoleFixture {
  explicit ConsoleFixture(int rows = 25, bool colour = true, bool ega_or_vga = true)
      : terminal(rows, colour, ega_or_vga), console(terminal) {}

  std::string Row(int y) const { return console.RowText(y); }
  uint8_t Attr(int x, int y) const { return console.CellAt(x, y).attr; }
  char Char(int x, int y) const { return Row(y).at(static_cast<std::size_t>(x - 1)); }

  // The whole screen, for failure messages.
  std::string Screen() const {
    std::string s;
    for (int y = 1; y <= console.ScreenRows(); ++y) s += Row(y) + "|\n";
    return s;
  }

  // Fills every cell with a distinct pattern, so a restore can be checked
  // cell for cell.
  void FillPattern() {
    for (int y = 1; y <= console.ScreenRows(); ++y) {
      for (int x = 1; x <= kColumns; ++x) {
        console.PutString(x, y, static_cast<uint8_t>((x * 7 + y) & 0xFF),
                          std::string(1, static_cast<char>('!' + (x + y * 3) % 90)));
      }
    }
  }

  HeadlessTerminal terminal;
  Console console;
};

}  // namespace quire::console::testing

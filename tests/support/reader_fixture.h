#pragma once
// A reader on a headless console, over a manuscript built in the test.

#include <optional>
#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "test_manuscript.h"
#include "viewer/reader.h"

namespace quire::testing {

struct ReaderFixture {
  explicit ReaderFixture(TestManuscript& m, int rows = 25, bool colour = true)
      : terminal(rows, colour, colour), console(terminal), reader(console, m.Get()) {}

  // Starts the reader, then feeds it keys one by one as the key loop would.
  void Start(std::optional<uint8_t> scheme = std::nullopt) { reader.StartUp(scheme); }
  bool Press(console::Key key) { return reader.HandleKey(key); }
  bool PressExtended(uint8_t code) { return Press(console::Extended(code)); }
  bool PressPlain(uint8_t code) { return Press(console::Plain(code)); }

  viewer::ViewState& view() { return reader.viewer().view(); }
  viewer::Palette& palette() { return reader.viewer().palette(); }
  std::string Row(int y) const { return console.RowText(y); }
  uint8_t Attr(int x, int y) const { return console.CellAt(x, y).attr; }

  console::HeadlessTerminal terminal;
  console::Console console;
  viewer::Reader reader;
};

}  // namespace quire::testing

#pragma once
// A reader on a headless console, over a manuscript built in the test.

#include <optional>
#include <string>

#include "app/reader.h"
#include "console/console.h"
#include "console/testing/headless_terminal.h"
#include "output/printer_device.h"
#include "test_manuscript.h"

namespace quire::testing {

// A printer that is never ready, for readers whose tests do not print.
struct AbsentPrinter : output::PrinterPort {
  bool Ready() override { return false; }
  bool BeginJob() override { return false; }
  output::JobStatus Write(std::string_view, const output::PrinterWait&) override {
    return output::JobStatus::kFailed;
  }
  output::JobStatus EndJob(const output::PrinterWait&) override {
    return output::JobStatus::kFailed;
  }
  void CancelJob() override {}
};

struct ReaderFixture {
  explicit ReaderFixture(TestManuscript& m, int rows = 25, bool colour = true,
                         output::PrinterPort* printer_port = nullptr)
      : terminal(rows, colour, colour),
        console(terminal),
        reader(console, m.Get(), printer_port ? *printer_port : printer) {}

  // Starts the reader, then feeds it keys one by one as the key loop would.
  void Start(std::optional<uint8_t> scheme = std::nullopt) { reader.StartUp(scheme); }
  bool Press(console::Key key) { return reader.HandleKey(key); }
  bool PressExtended(uint8_t code) { return Press(console::Extended(code)); }
  bool PressPlain(uint8_t code) { return Press(console::Plain(code)); }

  viewer::ViewState& view() { return reader.viewer().view(); }
  viewer::Palette& palette() { return reader.viewer().palette(); }
  std::string Row(int y) const { return console.RowText(y); }
  uint8_t Attr(int x, int y) const { return console.CellAt(x, y).attr; }

  AbsentPrinter printer;
  console::HeadlessTerminal terminal;
  console::Console console;
  app::Reader reader;
};

}  // namespace quire::testing

#pragma once
// What the fuzz targets share: a printer that keeps the stream in memory, the
// screen checks made after every step, and a way to end an iteration with a
// message that libFuzzer reports as a crash.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/testing/headless_terminal.h"
#include "output/printer_device.h"

namespace quire::fuzz {

// A broken property is a finding: abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Require(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// The printer channel, always ready, collecting the stream.
class MemoryPrinter : public output::PrinterPort {
 public:
  bool Ready() override { return true; }
  bool BeginJob() override {
    Require(!in_job_, "a print job began inside another");
    in_job_ = true;
    return true;
  }
  output::JobStatus Write(std::string_view bytes, const output::PrinterWait&) override {
    Require(in_job_, "printer written outside a job");
    // Bounded: a stream is at most a few bytes per character of 16 800 lines.
    bytes_ += bytes.size();
    return output::JobStatus::kOk;
  }
  output::JobStatus EndJob(const output::PrinterWait&) override {
    Require(in_job_, "a print job ended that never began");
    in_job_ = false;
    return output::JobStatus::kOk;
  }
  void CancelJob() override { in_job_ = false; }
  std::size_t bytes() const { return bytes_; }
  bool in_job() const { return in_job_; }

 private:
  bool in_job_ = false;
  std::size_t bytes_ = 0;
};

// The headless terminal, checking every frame it is given instead of
// keeping it: a print of 16 800 lines presents the screen at every line, and
// recording each frame would cost more than the print.
class CheckingTerminal : public console::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;

  void Present(const console::Frame& frame) override {
    const int rows = Rows();
    Require(frame.rows == rows, "a frame of another height than the screen");
    Require(frame.cells != nullptr &&
                frame.cells->size() == static_cast<std::size_t>(rows) * console::kColumns,
            "a frame that is not rows x 80 cells");
    Require(frame.dirty == nullptr || frame.dirty->size() == static_cast<std::size_t>(rows),
            "not one dirty flag per row");
    Require(frame.cursor_column >= 1 && frame.cursor_column <= console::kColumns,
            "cursor column off the screen");
    Require(frame.cursor_row >= 1 && frame.cursor_row <= rows, "cursor row off the screen");
    if (frame.dirty != nullptr) std::fill(frame.dirty->begin(), frame.dirty->end(), false);
    ++frames_;
  }

  long frames() const { return frames_; }

 private:
  long frames_ = 0;
};

// The console's own record of the screen agrees with the terminal's size.
inline void CheckScreens(const console::Console& console, const console::Terminal& terminal) {
  const int rows = terminal.Rows();
  Require(console.state().cells.size() == static_cast<std::size_t>(rows) * console::kColumns,
          "the cell buffer is not rows x 80");
  Require(console.state().dirty.size() == static_cast<std::size_t>(rows), "one dirty flag per row");
  Require(console.state().cursor_column >= 1 && console.state().cursor_column <= console::kColumns,
          "console cursor column off the screen");
  Require(console.state().cursor_row >= 1 && console.state().cursor_row <= rows,
          "console cursor row off the screen");
}

}  // namespace quire::fuzz

// A global search over a full-size manuscript against a page redraw: the
// scan decodes and upper-cases each line once, with no allocation per line.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/curses/screen_writer.h"
#include "console/curses/terminal_caps.h"
#include "console/curses/terminfo_entry.h"
#include "console/testing/headless_terminal.h"
#include "manuscript/manuscript.h"
#include "reader_fixture.h"
#include "test_manuscript.h"

namespace {

using quire::testing::ReaderFixture;
using quire::testing::TestManuscript;

// 16 800 lines that fill the 64 512-byte text area exactly: two or three
// stored bytes and a carriage return each, mostly tokens, so a line decodes
// to 6-15 characters as a packed manuscript's would.
TestManuscript& FullSizeManuscript() {
  static TestManuscript* m = [] {
    auto* t = new TestManuscript();
    const char tokens[] = {'\x80', '\x85', '\x97', '\x9C', '\xB0', '\xD7', '\xE0'};
    for (int i = 0; i < quire::manuscript::kMaxLines; ++i) {
      std::string line;
      line += tokens[i % 7];
      line += static_cast<char>('a' + i % 26);
      if (i % 25 >= 4) line += tokens[(i / 7) % 7];  // 4 lines in 25 are a byte shorter
      t->Line(line);
    }
    return t;
  }();
  return *m;
}

void BM_GlobalSearchMiss(benchmark::State& state) {
  TestManuscript& m = FullSizeManuscript();
  ReaderFixture f(m);
  f.terminal.set_recording(false);
  f.Start();
  auto& search = f.reader.search();
  search.state().SearchText = "NEEDLE";
  search.state().SearchPattern = "NEEDLE";
  search.state().range = {1, m.Get().LineCount()};
  for (auto _ : state) {
    search.RepeatFind();  // scans every line, finds nothing
  }
  state.SetItemsProcessed(state.iterations() * m.Get().LineCount());
}
BENCHMARK(BM_GlobalSearchMiss)->Unit(benchmark::kMicrosecond);

void BM_RedrawPage(benchmark::State& state) {
  TestManuscript& m = FullSizeManuscript();
  ReaderFixture f(m);
  f.terminal.set_recording(false);
  f.Start();
  for (auto _ : state) {
    f.reader.viewer().RedrawText();
    f.reader.viewer().DrawBars();
  }
}
BENCHMARK(BM_RedrawPage)->Unit(benchmark::kMicrosecond);

// What a page redraw costs once it reaches a terminal: 23 rows of 80 cells
// in a colour pair, turned into bytes by the reader's screen writer (kept
// in memory, so no terminal speed is counted). Alternate pages differ in
// every cell, as after a page move.
void BM_RedrawPageThroughTheWriter(benchmark::State& state) {
  using quire::console::curses::OutCell;
  using quire::console::curses::ScreenWriter;
  const auto entry = quire::console::curses::TerminfoEntry::FromDatabase("xterm-256color");
  if (!entry) {
    state.SkipWithError("no xterm-256color terminfo entry");
    return;
  }
  ScreenWriter writer(quire::console::curses::ReadCapabilities(*entry), 80, 25);
  std::vector<OutCell> screen(80 * 25);
  int page = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int row = 1; row <= 23; ++row) {
      for (int col = 0; col < 80; ++col) {
        OutCell& cell = screen[static_cast<std::size_t>(row * 80 + col)];
        cell.glyph = static_cast<char32_t>(U'a' + (row + col + page) % 26);
        cell.pen = {7, 4};
      }
    }
    bytes += writer.Render(screen, 0, 0, false).size();
    ++page;
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_RedrawPageThroughTheWriter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

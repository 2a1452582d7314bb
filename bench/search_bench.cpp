// A global search over a full-size manuscript against a page redraw: the
// scan decodes and upper-cases each line once, with no allocation per line.

#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "manuscript/manuscript.h"
#include "reader_fixture.h"
#include "test_manuscript.h"

namespace {

using quire::testing::ReaderFixture;
using quire::testing::TestManuscript;

// 16 800 lines that fill the 64 512-byte text area: three stored bytes and a
// carriage return each, mostly tokens, so every line decodes to 10-15
// characters as a packed manuscript's would.
TestManuscript& FullSizeManuscript() {
  static TestManuscript* m = [] {
    auto* t = new TestManuscript();
    const char tokens[] = {'\x80', '\x85', '\x97', '\x9C', '\xB0', '\xD7', '\xE0'};
    for (int i = 0; i < quire::manuscript::kMaxLines; ++i) {
      std::string line;
      line += tokens[i % 7];
      line += static_cast<char>('a' + i % 26);
      line += tokens[(i / 7) % 7];
      t->Line(line);
    }
    return t;
  }();
  return *m;
}

void BM_GlobalSearchMiss(benchmark::State& state) {
  TestManuscript& m = FullSizeManuscript();
  ReaderFixture f(m);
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
  f.Start();
  for (auto _ : state) {
    f.reader.viewer().RedrawText();
    f.reader.viewer().DrawBars();
  }
}
BENCHMARK(BM_RedrawPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

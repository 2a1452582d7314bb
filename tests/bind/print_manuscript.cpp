// Prints the lines of the manuscript bound into this executable, one per
// output line, styles dropped: the stand-in reader of the rebinding tests.

#include <cstdio>
#include <string>

#include "manuscript/embedded.h"
#include "manuscript/line_decoder.h"

int main() {
  const quire::manuscript::Manuscript m = quire::manuscript::EmbeddedManuscript();
  std::string line;
  for (int n = 1; n <= m.LineCount(); ++n) {
    quire::manuscript::PlainLine(m, n, /*keep_styles=*/false, line);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

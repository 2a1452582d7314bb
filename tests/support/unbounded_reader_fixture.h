#pragma once
// A reader on a headless console showing an unbounded manuscript, whose
// image the test describes and the store's own writer writes.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "reader_fixture.h"

namespace quire::testing {

struct UnboundedImage {
  explicit UnboundedImage(const manuscript::UnboundedDescription& d) {
    if (const auto fault = manuscript::WriteUnboundedImage(d, bytes)) {
      throw std::logic_error(fault->message);
    }
    std::string error;
    m = manuscript::UnboundedManuscript::Open(bytes, error);
    if (!m) throw std::logic_error(error);
  }
  std::vector<uint8_t> bytes;
  std::optional<manuscript::UnboundedManuscript> m;
};

struct UnboundedReaderFixture {
  // The reader is started; with sections it opens on the menu, which Esc
  // leaves.
  explicit UnboundedReaderFixture(const manuscript::UnboundedDescription& d, int rows = 25)
      : image(d), f(WithALine(classic), rows) {
    f.reader.ShowUnbounded(*image.m);
    if (image.m->SectionCount() > 1) f.terminal.Push(console::Plain(27));
    f.Start();
  }
  // The classic image every reader carries beside the unbounded one.
  static TestManuscript& WithALine(TestManuscript& m) { return m.Line("classic"); }
  // The stored bytes of line n; the image holds them whole.
  std::string_view Line(uint64_t n) const { return *image.m->Line(n); }

  UnboundedImage image;
  TestManuscript classic;
  ReaderFixture f;
};

}  // namespace quire::testing

#pragma once
// A reader on a headless console over an unbounded manuscript described in
// the test and written by the store's own writer, as a bound reader shows
// it: the classic manuscript beside it is the reader's own, unused.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "reader_fixture.h"

namespace quire::testing {

// The image of a description, opened in place.
class UnboundedImage {
 public:
  explicit UnboundedImage(const manuscript::UnboundedDescription& d) {
    if (auto fault = manuscript::WriteUnboundedImage(d, bytes_))
      throw std::logic_error(fault->message);
    std::string error;
    manuscript_ = manuscript::UnboundedManuscript::Open(bytes_, error);
    if (!manuscript_) throw std::logic_error(error);
  }
  UnboundedImage(const UnboundedImage&) = delete;
  UnboundedImage& operator=(const UnboundedImage&) = delete;

  const manuscript::UnboundedManuscript& Get() const { return *manuscript_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::optional<manuscript::UnboundedManuscript> manuscript_;
};

struct UnboundedReaderFixture {
  explicit UnboundedReaderFixture(const manuscript::UnboundedDescription& d,
                                  output::PrinterPort* printer_port = nullptr, int rows = 25,
                                  bool colour = true)
      : image(d), f(classic.Line("the classic manuscript"), rows, colour, printer_port) {
    f.reader.ShowUnbounded(image.Get());
  }

  // The stored bytes of line n; the image holds them whole.
  std::string_view Line(uint64_t n) const { return *image.Get().Line(n); }

  UnboundedImage image;
  TestManuscript classic;
  ReaderFixture f;
};

// The same reader started: with sections it opens on the menu, which Esc
// leaves.
struct StartedUnboundedReader : UnboundedReaderFixture {
  explicit StartedUnboundedReader(const manuscript::UnboundedDescription& d, int rows = 25)
      : UnboundedReaderFixture(d, nullptr, rows) {
    if (image.Get().SectionCount() > 1) f.terminal.Push(console::Plain(27));
    f.Start();
  }
};

}  // namespace quire::testing

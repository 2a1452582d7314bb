#pragma once
// A manuscript for tests, described as data (header fields by name, lines as
// their stored bytes) and written by the manuscript's own image writer when
// the test first reads it; the store reads the image in place.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "manuscript/image_writer.h"
#include "manuscript/manuscript.h"

namespace quire::testing {

class TestManuscript {
 public:
  TestManuscript() = default;

  // Appends a line of stored bytes (without its carriage return).
  TestManuscript& Line(std::string_view bytes);
  // Appends `count` lines "Line 1", "Line 2", ...
  TestManuscript& NumberedLines(int count);

  TestManuscript& LeftMargin(uint8_t v) { return Describe().LeftMargin = v, *this; }
  TestManuscript& ColourScheme(uint8_t v) { return Describe().ColourScheme = v, *this; }
  TestManuscript& MenuStyle(uint8_t v) { return Describe().MenuStyle = v, *this; }
  TestManuscript& DictionaryPacked(uint8_t v) { return Describe().DictionaryPacked = v, *this; }
  TestManuscript& OutputOptions(uint8_t v) { return Describe().OutputOptions = v, *this; }
  TestManuscript& BarLabel(std::string_view s);
  TestManuscript& Heading(std::string_view s);   // the next menu heading
  TestManuscript& Section(uint16_t first_line);  // an untitled section start
  // A section start, and the next title (titles belong to the first sections).
  TestManuscript& Section(uint16_t first_line, std::string_view title);
  TestManuscript& Info(std::string_view s);  // the next Info line

  // The first call writes the image; a description the writer refuses
  // throws std::logic_error with the writer's message, and describing more
  // once the image is written throws too.
  manuscript::Manuscript& Get();
  // The written image, for a test that then changes bytes the writer would
  // refuse to write.
  std::vector<uint8_t>& image();

 private:
  manuscript::ImageDescription& Describe();

  manuscript::ImageDescription description_;
  // On the heap, so that the store's view stays put when the test
  // manuscript moves.
  std::unique_ptr<std::vector<uint8_t>> image_;
  std::optional<manuscript::Manuscript> manuscript_;
};

}  // namespace quire::testing

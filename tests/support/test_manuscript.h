#pragma once
// A manuscript image built in memory for tests: header fields set by name,
// lines appended as raw stored bytes, the store reading it in place.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/manuscript.h"

namespace quire::testing {

class TestManuscript {
 public:
  TestManuscript();

  // Appends a line of stored bytes (without its carriage return).
  TestManuscript& Line(std::string_view bytes);
  // Appends `count` lines "Line 1", "Line 2", ...
  TestManuscript& NumberedLines(int count);

  TestManuscript& LeftMargin(uint8_t v) { return Byte(manuscript::offset::kLeftMargin, v); }
  TestManuscript& ColourScheme(uint8_t v) { return Byte(manuscript::offset::kColourScheme, v); }
  TestManuscript& MenuStyle(uint8_t v) { return Byte(manuscript::offset::kMenuStyle, v); }
  TestManuscript& DictionaryPacked(uint8_t v) { return Byte(manuscript::offset::kDictionaryPacked, v); }
  TestManuscript& OutputOptions(uint8_t v) { return Byte(manuscript::offset::kOutputOptions, v); }
  TestManuscript& BarLabel(std::string_view s);
  TestManuscript& Heading(std::string_view s);        // the next menu heading
  TestManuscript& Section(uint16_t first_line);       // an untitled section start
  TestManuscript& Section(uint16_t first_line, std::string_view title);
  TestManuscript& Info(std::string_view s);           // the next Info line
  // Overrides LineCount (it otherwise counts the lines appended).
  TestManuscript& LineCountOverride(uint16_t n);

  manuscript::Manuscript& Get() { return manuscript_; }
  std::vector<uint8_t>& image() { return *image_; }

 private:
  TestManuscript& Byte(std::size_t offset, uint8_t v);
  void Word(std::size_t offset, uint16_t v);
  void String(std::size_t offset, std::string_view s);

  std::unique_ptr<std::vector<uint8_t>> image_;
  manuscript::Manuscript manuscript_;
  std::size_t text_end_ = 0;
};

}  // namespace quire::testing

#include "test_manuscript.h"

#include <stdexcept>

namespace quire::testing {

using namespace manuscript;

TestManuscript::TestManuscript()
    : image_(std::make_unique<std::vector<uint8_t>>(kImageSize, 0)),
      manuscript_(std::span<uint8_t, kHeaderSize>(image_->data(), kHeaderSize),
                  std::span<const uint8_t, kTextSize>(image_->data() + kHeaderSize, kTextSize)) {
  Byte(offset::kDictionaryPacked, 1);
  Byte(offset::kMenuStyle, 1);
  Byte(offset::kOutputOptions, 3);
}

TestManuscript& TestManuscript::Byte(std::size_t offset, uint8_t v) {
  (*image_)[offset] = v;
  return *this;
}

void TestManuscript::Word(std::size_t offset, uint16_t v) {
  (*image_)[offset] = static_cast<uint8_t>(v & 0xFF);
  (*image_)[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void TestManuscript::String(std::size_t offset, std::string_view s) {
  (*image_)[offset] = static_cast<uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) (*image_)[offset + 1 + i] = static_cast<uint8_t>(s[i]);
}

TestManuscript& TestManuscript::Line(std::string_view bytes) {
  const uint16_t n = static_cast<uint16_t>(manuscript_.LineCount() + 1);
  if (text_end_ + bytes.size() + 1 > kTextSize) throw std::length_error("test manuscript text full");
  Word(offset::kLineIndex + 2 * (n - 1), static_cast<uint16_t>(text_end_));
  for (char c : bytes) (*image_)[kHeaderSize + text_end_++] = static_cast<uint8_t>(c);
  (*image_)[kHeaderSize + text_end_++] = kCarriageReturn;
  Word(offset::kLineCount, n);
  return *this;
}

TestManuscript& TestManuscript::NumberedLines(int count) {
  for (int i = 1; i <= count; ++i) Line("Line " + std::to_string(manuscript_.LineCount() + 1));
  return *this;
}

TestManuscript& TestManuscript::BarLabel(std::string_view s) {
  String(offset::kBarLabel, s);
  return *this;
}

TestManuscript& TestManuscript::Heading(std::string_view s) {
  const uint8_t i = (*image_)[offset::kHeadingCount];
  String(offset::kMenuHeadings + 41 * i, s);
  return Byte(offset::kHeadingCount, static_cast<uint8_t>(i + 1));
}

TestManuscript& TestManuscript::Section(uint16_t first_line) {
  const uint8_t k = (*image_)[offset::kStartCount];
  Word(offset::kSectionStarts + 2 * k, first_line);
  return Byte(offset::kStartCount, static_cast<uint8_t>(k + 1));
}

TestManuscript& TestManuscript::Section(uint16_t first_line, std::string_view title) {
  const uint8_t i = (*image_)[offset::kTitleCount];
  String(offset::kSectionTitles + 41 * i, title);
  Byte(offset::kTitleCount, static_cast<uint8_t>(i + 1));
  return Section(first_line);
}

TestManuscript& TestManuscript::Info(std::string_view s) {
  const uint8_t i = (*image_)[offset::kInfoCount];
  String(offset::kInfoLines + 59 * i, s);
  return Byte(offset::kInfoCount, static_cast<uint8_t>(i + 1));
}

TestManuscript& TestManuscript::LineCountOverride(uint16_t n) {
  Word(offset::kLineCount, n);
  return *this;
}

}  // namespace quire::testing

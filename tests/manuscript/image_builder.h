#pragma once
// Manuscript images for the store's tests, built field by field in memory,
// lines given as their stored bytes.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/manuscript.h"

namespace quire::manuscript::testing {

class ImageBuilder {
 public:
  ImageBuilder() : image_(std::make_unique<std::vector<uint8_t>>(kImageSize, 0)) { Byte(offset::kDictionaryPacked, 1); }

  // Appends a line of stored bytes; the carriage return is added.
  ImageBuilder& Line(std::string_view bytes) {
    if (text_end_ + bytes.size() + 1 > kTextSize) throw std::length_error("text area full");
    ++lines_;
    Word(offset::kLineIndex + 2 * (lines_ - 1), static_cast<uint16_t>(text_end_));
    for (char c : bytes) Text(text_end_++, static_cast<uint8_t>(c));
    Text(text_end_++, kCarriageReturn);
    return Word(offset::kLineCount, static_cast<uint16_t>(lines_));
  }
  ImageBuilder& Lines(int count) {
    for (int i = 0; i < count; ++i) Line("line " + std::to_string(lines_ + 1));
    return *this;
  }
  ImageBuilder& Byte(std::size_t at, uint8_t v) {
    (*image_)[at] = v;
    return *this;
  }
  ImageBuilder& Word(std::size_t at, uint16_t v) {
    (*image_)[at] = static_cast<uint8_t>(v & 0xFF);
    (*image_)[at + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  ImageBuilder& Text(std::size_t at, uint8_t v) { return Byte(kHeaderSize + at, v); }
  // A length byte and the characters behind it; the length is not checked,
  // so tests can store one beyond the capacity.
  ImageBuilder& String(std::size_t at, std::string_view s, int length = -1) {
    (*image_)[at] = static_cast<uint8_t>(length < 0 ? s.size() : static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < s.size(); ++i) (*image_)[at + 1 + i] = static_cast<uint8_t>(s[i]);
    return *this;
  }
  ImageBuilder& Packed(bool on) { return Byte(offset::kDictionaryPacked, on ? 1 : 0); }
  ImageBuilder& SectionAt(uint16_t line) {
    const uint8_t k = (*image_)[offset::kStartCount];
    Word(offset::kSectionStarts + 2 * k, line);
    return Byte(offset::kStartCount, static_cast<uint8_t>(k + 1));
  }
  ImageBuilder& Title(std::string_view title) {
    const uint8_t i = (*image_)[offset::kTitleCount];
    String(offset::kSectionTitles + 41 * i, title);
    return Byte(offset::kTitleCount, static_cast<uint8_t>(i + 1));
  }

  Manuscript Get() {
    return Manuscript(std::span<uint8_t, kHeaderSize>(image_->data(), kHeaderSize),
                      std::span<const uint8_t, kTextSize>(image_->data() + kHeaderSize, kTextSize));
  }
  std::vector<uint8_t>& image() { return *image_; }

 private:
  std::unique_ptr<std::vector<uint8_t>> image_;
  std::size_t text_end_ = 0;
  std::size_t lines_ = 0;
};

}  // namespace quire::manuscript::testing

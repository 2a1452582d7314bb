#pragma once
// Manuscript images for the store's tests: a manuscript described as data,
// lines given as their stored bytes, written by the manuscript's own image
// writer when the test first reads it.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manuscript/image_writer.h"
#include "manuscript/manuscript.h"

namespace quire::manuscript::testing {

class ImageBuilder {
 public:
  explicit ImageBuilder(ImageDescription description = {}) : description_(std::move(description)) {}

  // Appends a line of stored bytes; the writer adds the carriage return.
  ImageBuilder& Line(std::string_view bytes) {
    Describe().lines.emplace_back(bytes);
    return *this;
  }
  // Appends `count` lines "line 1", "line 2", ...
  ImageBuilder& Lines(int count) {
    for (int i = 0; i < count; ++i) Line("line " + std::to_string(description_.lines.size() + 1));
    return *this;
  }
  ImageBuilder& Packed(bool on) {
    Describe().DictionaryPacked = on ? 1 : 0;
    return *this;
  }
  ImageBuilder& SectionAt(uint16_t line) {
    Describe().SectionStarts.push_back(line);
    return *this;
  }
  // The next title: title i names section i.
  ImageBuilder& Title(std::string_view title) {
    Describe().SectionTitles.emplace_back(title);
    return *this;
  }

  // The first call writes the image; a description the writer refuses
  // throws std::logic_error with its message, and so does describing more
  // once the image is written.
  Manuscript Get() { return ManuscriptOver(image()); }
  // The written image, for a test that then changes bytes the writer would
  // refuse to write.
  std::vector<uint8_t>& image() {
    if (!image_) {
      auto written = std::make_unique<std::vector<uint8_t>>();
      if (auto fault = WriteImage(description_, *written))
        throw std::logic_error("the image writer refuses the test image: " + fault->message);
      image_ = std::move(written);
    }
    return *image_;
  }

 private:
  ImageDescription& Describe() {
    if (image_) throw std::logic_error("the test image is described after it was written");
    return description_;
  }

  ImageDescription description_;
  // On the heap, so that a Manuscript over it stays valid when the builder moves.
  std::unique_ptr<std::vector<uint8_t>> image_;
};

// Overwrites the 16-bit little-endian word at `at` of a written image: for
// the tests of what the store does with an image no writer makes.
inline void OverwriteWord(std::vector<uint8_t>& image, std::size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace quire::manuscript::testing

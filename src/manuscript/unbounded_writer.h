#pragma once
// The one writer of the unbounded image. quire-bind stores its unbounded
// manuscripts through it and the tests build theirs through it, so every
// such image comes from the same bytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::manuscript {

// An unbounded manuscript's lines, held as the image's text holds them: one
// run of bytes and where each line ends in it, so that a text of any size
// takes little more than its bytes and goes into an image without a copy.
// To the code that fills one it reads as a list of strings.
class UnboundedLines {
 public:
  UnboundedLines() = default;
  UnboundedLines(std::initializer_list<std::string_view> lines);
  UnboundedLines(const std::vector<std::string>& lines);  // NOLINT: a list of strings as well

  void push_back(std::string_view line) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
  }
  void emplace_back(std::string_view line = {}) { push_back(line); }
  void clear() { bytes_.clear(), ends_.clear(); }
  void reserve(std::size_t lines, std::size_t bytes = 0) {
    ends_.reserve(lines);
    bytes_.reserve(bytes);
  }
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  std::string_view Line(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(from, ends_[i] - from);
  }
  // Where line `i` ends in Bytes().
  std::size_t End(std::size_t i) const { return ends_[i]; }
  // Every line, one after the other: the image's text.
  std::string_view Bytes() const { return bytes_; }

  std::string operator[](std::size_t i) const { return std::string(Line(i)); }
  // Line `i`, which may be given new bytes (the rest are moved: for a test).
  class Ref {
   public:
    Ref(UnboundedLines& lines, std::size_t i) : lines_(lines), i_(i) {}
    Ref& operator=(std::string_view line) {
      lines_.Replace(i_, line);
      return *this;
    }
    operator std::string() const { return std::string(lines_.Line(i_)); }  // NOLINT

   private:
    UnboundedLines& lines_;
    std::size_t i_;
  };
  Ref operator[](std::size_t i) { return {*this, i}; }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    Iterator() = default;
    Iterator(const UnboundedLines* lines, std::size_t i) : lines_(lines), i_(i) {}
    std::string_view operator*() const { return lines_->Line(i_); }
    Iterator& operator++() { return ++i_, *this; }
    Iterator operator++(int) { return {lines_, i_++}; }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    const UnboundedLines* lines_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iterator;
  using const_iterator = Iterator;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  friend bool operator==(const UnboundedLines&, const UnboundedLines&) = default;
  friend bool operator==(const UnboundedLines& a, const std::vector<std::string>& b);

 private:
  void Replace(std::size_t i, std::string_view line);

  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// An unbounded manuscript as data. Strings and lines are UTF-8; a line holds
// characters, tabs, the style codes and section marks of
// manuscript/unbounded.h, and no line end.
struct UnboundedDescription {
  struct Section {
    uint64_t FirstLine = 1;  // from 1
    uint8_t Level = 1;       // 1..3
    std::string Title;
  };
  // The screen.
  std::string BarLabel;
  uint8_t LeftMargin = 0;
  uint8_t ColourScheme = 0;
  // The section menu: every section has a title and a level.
  uint8_t MenuStyle = 1;
  std::vector<std::string> MenuHeadings;
  std::vector<Section> Sections;
  // The Info box, and what may be printed or sent to a file.
  std::vector<std::string> InfoLines;
  uint8_t OutputOptions = 3;
  UnboundedLines lines;
};

struct UnboundedFault {
  std::string message;  // the field or line and what is wrong with it
  uint64_t line = 0;    // the line at fault, from 1, where it is one
};

// Writes the image of `d` into `image` (every byte no field, table or line
// uses 0, so equal descriptions give equal images), or leaves `image` as it
// was and says what in `d` no image may hold. What it writes passes
// ValidateUnboundedImage.
std::optional<UnboundedFault> WriteUnboundedImage(const UnboundedDescription& d,
                                                  std::vector<uint8_t>& image);

// The same image in two parts, so that a text of any size is never copied
// into one: its header and tables into `front`, which d.lines.Bytes()
// follow to the image's end.
std::optional<UnboundedFault> WriteUnboundedImageFront(const UnboundedDescription& d,
                                                       std::vector<uint8_t>& front);

}  // namespace quire::manuscript

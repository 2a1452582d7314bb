#pragma once
// Reading a stored line: tokens of the fixed dictionary, style codes, tabs,
// the hidden section mark, literal lines. The text pane walks a line's
// elements; the search, the file writer and the printer take PlainLine.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "manuscript/manuscript.h"

namespace quire::manuscript {

// Entry k is the text of token byte 127 + k.
extern const std::array<std::string_view, 128> TokenDictionary;

enum class ElementKind : uint8_t { Tab, Token, Style, SectionMark, Character };

struct Element {
  ElementKind kind = ElementKind::Character;
  uint8_t byte = 0;       // the stored byte
  std::string_view text;  // Token: the dictionary entry; otherwise empty
  int width = 0;          // screen columns: tab 8, token its length, style and mark 0, character 1
};

// Walks the elements of one line in order.
class LineWalker {
 public:
  LineWalker(const Manuscript& m, int n);
  bool Next(Element& e);  // false at the end of the line
  bool literal() const { return literal_; }
  bool expands_tokens() const { return expand_; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool literal_ = false;
  bool expand_ = false;
};

// The characters of line n: tokens expanded, a tab as eight blanks, style
// codes kept as their bytes when keep_styles is set, the section mark kept,
// cut at 255 characters. Empty for n outside 1..LineCount.
std::string PlainLine(const Manuscript& m, int n, bool keep_styles);

// The same into a caller's buffer, whose capacity is reused: no allocation
// once it has grown to the longest line.
void PlainLine(const Manuscript& m, int n, bool keep_styles, std::string& out);

// The same into a fixed buffer, for a scan over every line: returns the
// length (at most 255). The buffer has room for a whole element past the
// 255th character, so the decoder copies tokens without a bound check.
inline constexpr std::size_t kPlainLineBuffer = kMaxPlainLine + 8;
std::size_t PlainLine(const Manuscript& m, int n, bool keep_styles,
                      std::array<char, kPlainLineBuffer>& buffer);

}  // namespace quire::manuscript

#pragma once
// The characters of a Markdown document as the layout moves them about:
// each with its styles and the place in the input it came from, in lines
// that know what they belong to. The tree holds them (markdown_tree), the
// layout arranges them (markdown_layout), markdown stores them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "bind/rendered.h"

namespace quire::bind::markdown {

// A character's styles, as bits; a line is stored with switches between
// them only where they change. Bit k is style_codes::kStyles[k]
// (style_codes.h); the classic store shows the last four as it can.
constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4;
constexpr uint8_t kCodeStyle = 8, kHeadingStyle = 16, kStrikeStyle = 32, kLinkStyle = 64;
constexpr uint8_t kClassicStyles = kBold | kItalic | kUnderline;

// The styles as the classic store shows them: a heading bold, a
// strikethrough underlined, code and links as the text around them.
constexpr uint8_t ClassicStyle(uint8_t style) {
  return static_cast<uint8_t>((style & kClassicStyles) |
                              ((style & kHeadingStyle) != 0 ? kBold : 0) |
                              ((style & kStrikeStyle) != 0 ? kUnderline : 0));
}

struct Cell {
  char32_t ch;
  uint32_t origin;
  uint8_t style;
};
using Cells = std::vector<Cell>;

// A hard line break inside inline text; it never reaches a stored line.
constexpr char32_t kHardBreak = U'\n';

// What a line belongs to, for the message about lines wider than the width.
enum class From : uint8_t {
  kText,   // wrapped, so only too deep a nesting leaves it wider
  kCode,   // a code or HTML block's line, never wrapped
  kTable,  // a table's line: wider only when the columns cannot shrink enough
};

struct Line {
  Cells cells;
  From from = From::kText;
};
using Lines = std::vector<Line>;

bool IsBlank(const Line& line);

// Appends text the layout makes itself (a bullet, a frame, an indent).
void AppendMade(Cells& out, std::u32string_view text, uint8_t style = 0);

// Appends the characters of UTF-8 `bytes`, which stand at `origin` in the
// input (kNoOrigin: text the parser made itself). A byte that starts no
// valid character stands for U+FFFD, so the storing step can name it.
void AppendUtf8Text(Cells& out, std::string_view bytes, uint32_t origin, uint8_t style);

// The origin of the first character that has one; kNoOrigin for none.
uint32_t FirstOrigin(const Cells& cells);

// The characters with their origins, without their styles.
RichText RichOf(const Cells& cells);

}  // namespace quire::bind::markdown

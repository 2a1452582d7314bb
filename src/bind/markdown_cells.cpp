/*
 * Turns text into cells and cells back into text. Characters the layout makes carry kNoOrigin,
 * while decoded input keeps the byte offset of each character, so both kinds can stand in one
 * line.
 */
#include "bind/markdown_cells.h"

#include <algorithm>
#include <cstddef>

#include "base/utf8.h"

namespace quire::bind::markdown {

// True for a line without cells too; a tab counts as content.
bool IsBlank(const Line& line) {
  return std::all_of(line.cells.begin(), line.cells.end(),
                     [](const Cell& c) { return c.ch == U' '; });
}

void AppendMade(Cells& out, std::u32string_view text, uint8_t style) {
  for (char32_t ch : text) out.push_back({ch, kNoOrigin, style});
}

void AppendUtf8Text(Cells& out, std::string_view bytes, uint32_t origin, uint8_t style) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Taken before DecodeUtf8At moves `i` on: "é!" at origin 10 gives origins 10 and 12.
    const uint32_t at = origin == kNoOrigin ? kNoOrigin : origin + static_cast<uint32_t>(i);
    char32_t ch = base::DecodeUtf8At(bytes, i);
    // No input may switch a style or widen a character unasked.
    if (IsStyleSwitch(ch) || ch == kWidening) ch = base::kReplacementCharacter;
    out.push_back({ch, at, style});
  }
}

uint32_t FirstOrigin(const Cells& cells) {
  for (const Cell& c : cells) {
    if (c.origin != kNoOrigin) return c.origin;
  }
  return kNoOrigin;
}

RichText RichOf(const Cells& cells) {
  RichText out;
  for (const Cell& c : cells) out.Append(c.ch, c.origin);
  return out;
}

}  // namespace quire::bind::markdown

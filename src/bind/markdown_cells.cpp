#include "bind/markdown_cells.h"

#include <algorithm>
#include <cstddef>

namespace quire::bind::markdown {

bool IsBlank(const Line& line) {
  return std::all_of(line.cells.begin(), line.cells.end(),
                     [](const Cell& c) { return c.ch == U' '; });
}

void AppendMade(Cells& out, std::u32string_view text, uint8_t style) {
  for (char32_t ch : text) out.push_back({ch, kNoOrigin, style});
}

void AppendUtf8Text(Cells& out, std::string_view bytes, uint32_t origin, uint8_t style) {
  const auto at = [origin](std::size_t i) {
    return origin == kNoOrigin ? kNoOrigin : origin + static_cast<uint32_t>(i);
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    std::size_t extra = 0;
    char32_t ch = b;
    bool valid = true;
    if (b >= 0xF0 && b < 0xF8) {
      extra = 3, ch = b & 0x07u;
    } else if (b >= 0xE0 && b < 0xF0) {
      extra = 2, ch = b & 0x0Fu;
    } else if (b >= 0xC0 && b < 0xE0) {
      extra = 1, ch = b & 0x1Fu;
    } else if (b >= 0x80) {
      valid = false;  // a continuation byte, or 0xF8..0xFF
    }
    valid = valid && i + extra < bytes.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      ch = (ch << 6) | (c & 0x3Fu);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (ch < kLeast[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back({U'\uFFFD', at(i), style});
      ++i;
      continue;
    }
    // No input may switch a style or widen a character unasked.
    if (IsStyleSwitch(ch) || ch == kWidening) ch = U'\uFFFD';
    out.push_back({ch, at(i), style});
    i += 1 + extra;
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

#include "viewer/unbounded_line.h"

#include <cstdint>

#include "manuscript/unbounded.h"
#include "viewer/style_colours.h"

namespace quire::viewer {

namespace {

namespace ub = manuscript::unbounded;

// The style a code switches and whether it switches it on.
struct StyleSwitch {
  TextStyle style;
  bool on;
};

StyleSwitch SwitchOf(uint8_t code) {
  switch (code) {
    case ub::kBoldOn: return {TextStyle::kBold, true};
    case ub::kBoldOff: return {TextStyle::kBold, false};
    case ub::kItalicOn: return {TextStyle::kItalic, true};
    case ub::kItalicOff: return {TextStyle::kItalic, false};
    case ub::kUnderlineOn: return {TextStyle::kUnderline, true};
    case ub::kUnderlineOff: return {TextStyle::kUnderline, false};
    case ub::kCodeOn: return {TextStyle::kCode, true};
    case ub::kCodeOff: return {TextStyle::kCode, false};
    case ub::kHeadingOn: return {TextStyle::kHeading, true};
    case ub::kHeadingOff: return {TextStyle::kHeading, false};
    case ub::kStrikeOn: return {TextStyle::kStrikethrough, true};
    case ub::kStrikeOff: return {TextStyle::kStrikethrough, false};
    case ub::kLinkOn: return {TextStyle::kLink, true};
    default: return {TextStyle::kLink, false};
  }
}

bool IsCode(uint8_t b) { return ub::IsStyleCode(b) || b == ub::kTabByte || b == ub::kSectionMark; }

}  // namespace

std::vector<console::Cell> UnboundedLineCells(console::Console& console, const Palette& palette,
                                              std::string_view line, int first, int width,
                                              int& columns) {
  std::vector<console::Cell> cells;
  const long last = static_cast<long>(first) + width;  // one past
  StyleSet styles = 0;
  StyleLook look = CombinedLook(palette, styles);
  long column = 0;
  for (std::size_t at = 0; at < line.size();) {
    const auto b = static_cast<uint8_t>(line[at]);
    if (b == ub::kTabByte) {
      const long next = (column / kTabStop + 1) * kTabStop;
      for (long c = std::max<long>(column, first); c < next && c < last; ++c) {
        cells.push_back(console::Cell{U' ', look.attr, look.renditions});
      }
      column = next;
      ++at;
      continue;
    }
    if (IsCode(b)) {
      if (b != ub::kSectionMark) {
        const StyleSwitch s = SwitchOf(b);
        styles = s.on ? (styles | StyleBit(s.style)) : (styles & ~StyleBit(s.style));
        look = CombinedLook(palette, static_cast<StyleSet>(styles));
      }
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !IsCode(static_cast<uint8_t>(line[end]))) ++end;
    const std::string_view run = line.substr(at, end - at);
    // The run's own width, then the part of it inside the window.
    const long run_columns =
        static_cast<long>(console.LayOutUtf8(run, look.attr, look.renditions).size());
    const long from = std::max<long>(first - column, 0);
    const long to = std::min<long>(last - column, run_columns);
    if (to > from) {
      const std::vector<console::Cell> shown = console.LayOutUtf8(
          run, look.attr, look.renditions, static_cast<int>(from), static_cast<int>(to - from));
      cells.insert(cells.end(), shown.begin(), shown.end());
    }
    column += run_columns;
    at = end;
  }
  columns = static_cast<int>(column);
  return cells;
}

}  // namespace quire::viewer

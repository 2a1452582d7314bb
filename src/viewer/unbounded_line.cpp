/*
 * Turns one line of the unbounded store, text bytes mixed with style codes, tabs and section
 * marks, into columns in two ways. One path lays the line out as coloured cells for a window of
 * columns. The other walks it piece by piece without a console, to measure it or to find which
 * columns a range of its plain text covers. Both count columns from 0, split the text at the same
 * codes and use the same tab stops. They have to agree on widths, or a highlight would land beside
 * the text it belongs to.
 */
#include "viewer/unbounded_line.h"

#include <algorithm>
#include <cstdint>

#include "base/unicode.h"
#include "base/utf8.h"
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

// Any code not listed counts as link off, so callers must first rule out tabs, section marks and
// text.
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

// Returns the cells of columns first to first + width - 1. `columns` receives the width of the
// whole line, so the loop runs on past the right edge.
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
      // A tab reaches the next multiple of kTabStop and takes at least one column: from column 5
      // it fills 5 to 7, from column 8 it fills 8 to 15.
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
        // Styles are a set, not a stack: they may end in any order, and one off code ends a style
        // however often it was switched on.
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
    // Both bounds count from the run's start. With a window of columns 10 to 89 and a run of 20
    // columns at column 6, from is 4 and to is 20, so 16 cells show. A run wholly outside the
    // window gives to <= from.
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

// Gives the next tab or grapheme cluster with its place in the plain text and on the row, or false
// at the line's end. Codes yield no piece and advance neither count.
bool UnboundedLineWalker::Next(UnboundedPiece& piece) {
  while (run_at_ >= run_.size()) {
    if (at_ >= line_.size()) return false;
    const auto b = static_cast<uint8_t>(line_[at_]);
    if (b == ub::kTabByte) {
      const int64_t next = (column_ / kTabStop + 1) * kTabStop;
      // A tab is always kTabStop blanks of plain text, however few columns it fills. In "a", tab,
      // "b" the tab has plain positions 1 to 8 but columns 1 to 7, so "b" is at plain position 9
      // and column 8.
      piece = UnboundedPiece{true, plain_, kTabStop, column_, static_cast<int>(next - column_)};
      plain_ += kTabStop;
      column_ = next;
      ++at_;
      return true;
    }
    if (IsCode(b)) {
      ++at_;
      continue;
    }
    // The run up to the next code, decoded as LayOutUtf8 decodes it.
    run_.clear();
    bytes_.clear();
    run_at_ = 0;
    while (at_ < line_.size() && !IsCode(static_cast<uint8_t>(line_[at_]))) {
      const std::size_t start = at_;
      run_.push_back(base::DecodeUtf8At(line_, at_));
      // Runs parallel to run_: the bytes each code point took, since plain positions count bytes,
      // not code points.
      bytes_.push_back(static_cast<uint8_t>(at_ - start));
    }
  }
  const std::size_t end = base::GraphemeEnd(run_, run_at_);
  std::size_t length = 0;
  for (std::size_t i = run_at_; i < end; ++i) length += bytes_[i];
  // As a cell counts its columns: two for a wide cluster, one for the rest
  // (a stand-in, a mark drawn on a blank).
  const std::u32string_view cluster(run_.data() + run_at_, end - run_at_);
  const int columns = base::ClusterWidth(cluster) == 2 ? 2 : 1;
  piece = UnboundedPiece{false, plain_, length, column_, columns};
  plain_ += length;
  column_ += columns;
  run_at_ = end;
  return true;
}

int64_t UnboundedLineColumns(std::string_view line) {
  UnboundedLineWalker walker(line);
  UnboundedPiece piece;
  while (walker.Next(piece)) {
  }
  return walker.column();
}

namespace {

// The cells of a tab that stand for its blanks lo..hi - 1 (of 0..7).
LineColumns TabColumns(const UnboundedPiece& tab, std::size_t lo, std::size_t hi) {
  const int64_t cells = tab.columns;
  const auto blanks = static_cast<int64_t>(hi - lo);
  int64_t first = 0, last = cells - 1;
  // For a tab filling columns 5 to 7, blanks 6 and 7 give columns 6 to 7, blanks 0 and 1 give 5 to
  // 6, and blanks 3 and 4 both fall on column 7. The whole tab gives all three.
  if (lo > 0 && hi == kTabStop) {
    first = cells - std::min(blanks, cells);  // the range begins inside the tab
  } else if (lo == 0 && hi < kTabStop) {
    last = std::min(blanks, cells) - 1;  // it ends inside
  } else if (lo > 0) {
    first = std::min<int64_t>(static_cast<int64_t>(lo), cells - 1);
    last = std::min<int64_t>(static_cast<int64_t>(hi) - 1, cells - 1);
  }
  return {tab.column + first, tab.column + last};
}

}  // namespace

// `first` and `count` are in plain text bytes; the result is inclusive columns from 0, without the
// margin. It is empty when the range touches no piece, as when it starts past the line's end.
std::optional<LineColumns> UnboundedPlainColumns(std::string_view line, std::size_t first,
                                                 std::size_t count) {
  if (count == 0) return std::nullopt;
  const std::size_t end = first + count;
  std::optional<LineColumns> span;
  UnboundedLineWalker walker(line);
  UnboundedPiece piece;
  while (walker.Next(piece) && piece.plain < end) {
    const std::size_t lo = std::max(first, piece.plain) - piece.plain;
    const std::size_t hi = std::min(end, piece.plain + piece.plain_length) - piece.plain;
    if (piece.plain + piece.plain_length <= first || lo >= hi) continue;
    // A cluster touched in any of its bytes counts with its full width, so a wide character is
    // never half covered.
    const LineColumns cells = piece.tab
                                  ? TabColumns(piece, lo, hi)
                                  : LineColumns{piece.column, piece.column + piece.columns - 1};
    if (!span) span = cells;
    span->last = cells.last;
  }
  return span;
}

}  // namespace quire::viewer

// Unicode text in cells: grapheme clusters laid out by the columns they
// take, cut to a window of columns, and the halves of wide characters kept
// together whatever writes over them.

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "console/console.h"

namespace quire::console {

namespace {

constexpr char32_t kStandIn = base::kReplacementCharacter;

// One cluster as cells show it: a control as the stand-in, a cluster that
// begins with a character of no columns (a nonspacing mark, a joiner) on a
// blank, since a terminal would join it to whatever stands before it.
std::u32string ShownCluster(std::u32string_view cluster) {
  if (base::ClusterWidth(cluster) < 0) return std::u32string(1, kStandIn);
  std::u32string shown(cluster);
  const char32_t first = cluster.front();
  if (base::CharWidth(first) == 0 && !base::IsSpacingMark(first)) shown.insert(shown.begin(), U' ');
  return shown;
}

}  // namespace

std::vector<Cell> Console::LayOutText(std::u32string_view text, uint8_t attr, uint8_t rendition,
                                      int first, int width) {
  std::vector<Cell> cells;
  const long last = width < 0 ? -1 : static_cast<long>(first) + width;  // one past
  const Cell blank{U' ', attr, rendition};
  long column = 0;
  for (std::size_t at = 0; at < text.size() && (last < 0 || column < last);) {
    const std::size_t end = base::CellClusterEnd(text, at);
    const std::u32string shown = ShownCluster(text.substr(at, end - at));
    at = end;
    Cell cell{shown.front(), attr, rendition};
    if (shown.size() > 1) cell.cluster = state_.clusters.Intern(shown);
    const int columns = CellWidth(cell, &state_.clusters);
    const long next = column + columns;
    if (next <= first) {
      column = next;
      continue;
    }
    if (column < first || (last >= 0 && next > last)) {
      // Cut by an edge of the window: the columns inside it are blank.
      for (long c = std::max<long>(column, first); c < next && (last < 0 || c < last); ++c) {
        cells.push_back(blank);
      }
    } else {
      cells.push_back(cell);
      if (columns == 2) cells.push_back(Cell{kWideRight, attr, rendition});
    }
    column = next;
  }
  return cells;
}

std::vector<Cell> Console::LayOutUtf8(std::string_view text, uint8_t attr, uint8_t rendition,
                                      int first, int width) {
  std::u32string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) decoded.push_back(base::DecodeUtf8At(text, at));
  return LayOutText(decoded, attr, rendition, first, width);
}

std::u32string Console::CellTextAt(int x, int y) const {
  return CellText(CellAt(x, y), &state_.clusters);
}

void Console::MendRow(int y) {
  if (y < 1 || y > state_.rows) return;
  Cell* row = &state_.cells[static_cast<std::size_t>(y - 1) * kColumns];
  bool mended = false;
  auto blank = [&](Cell& cell) {
    cell = Cell{U' ', cell.attr, cell.rendition};
    mended = true;
  };
  for (int c = 0; c < kColumns; ++c) {
    if (row[c].ch == kWideRight) {
      if (c == 0 || CellWidth(row[c - 1], &state_.clusters) != 2) blank(row[c]);
    } else if (CellWidth(row[c], &state_.clusters) == 2 &&
               (c == kColumns - 1 || row[c + 1].ch != kWideRight)) {
      blank(row[c]);
    }
  }
  if (mended) MarkDirty(y);
}

void Console::MendRows(int y1, int y2) {
  for (int y = std::max(y1, 1); y <= std::min(y2, state_.rows); ++y) MendRow(y);
}

}  // namespace quire::console

// The cluster table and what a cell shows: shared by the console, which
// lays text out, and the terminals, which present it.

#include "base/unicode.h"
#include "console/terminal.h"

namespace quire::console {

uint16_t ClusterTable::Intern(std::u32string_view cluster) {
  std::u32string key(cluster);
  if (const auto it = numbers_.find(key); it != numbers_.end()) return it->second;
  if (clusters_.size() >= 0xFFFF) return 0;
  clusters_.push_back(key);
  const auto number = static_cast<uint16_t>(clusters_.size());
  numbers_.emplace(std::move(key), number);
  return number;
}

std::u32string_view ClusterTable::At(uint16_t number) const {
  if (number == 0 || number > clusters_.size()) return {};
  return clusters_[number - 1U];
}

std::u32string CellText(const Cell& cell, const ClusterTable* clusters) {
  if (cell.cluster != 0 && clusters != nullptr) {
    if (const std::u32string_view text = clusters->At(cell.cluster); !text.empty()) {
      return std::u32string(text);
    }
  }
  return std::u32string(1, cell.ch);
}

int CellWidth(const Cell& cell, const ClusterTable* clusters) {
  if (cell.ch == kWideRight) return 0;
  // Below the first wide block (Hangul jamo) and alone: one column, with
  // no look-up, as nearly every cell is.
  if (cell.cluster == 0 && cell.ch < 0x1100) return 1;
  const int width = cell.cluster != 0 && clusters != nullptr
                        ? base::ClusterWidth(clusters->At(cell.cluster))
                        : base::ClusterWidth(std::u32string_view(&cell.ch, 1));
  return width == 2 ? 2 : 1;
}

}  // namespace quire::console

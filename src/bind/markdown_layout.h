#pragma once
// The blocks of a Markdown tree laid out in columns: paragraphs wrapped at
// their blanks, quotes behind a bar, list items behind their markers, code
// as written, tables framed with their columns fitted to the width.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bind/markdown_cells.h"
#include "bind/markdown_tree.h"

namespace quire::bind::markdown {

// Inline text wrapped to `width` at its blanks and hard breaks, a word
// longer than the width broken where an address's parts meet, else cut,
// but not inside a number where that can be helped; no blank line at
// either end or doubled.
Lines Wrap(const Cells& text, std::size_t width);

// What laying out finds worth telling the author.
struct LayoutNotes {
  std::size_t too_wide_tables = 0;
  uint32_t first_too_wide_table = kNoOrigin;
};

class Layout {
 public:
  Layout(std::size_t width, LayoutNotes& notes);

  // The lines of one block at `width`.
  Lines Block(const Node& n, std::size_t width);

 private:
  Lines Blocks(const std::vector<Node>& blocks, std::size_t width, bool blank_between);
  Lines Literal(const Node& n);
  Lines Quote(const Node& n, std::size_t width);
  Lines List(const Node& n, std::size_t width);
  Lines UnindentedItem(const Node& item, std::u32string_view marker, std::size_t width, bool tight);
  Lines Table(const Node& n, std::size_t width);
  struct ColumnNeeds;
  // Each column as wide as its widest cell, or, when that makes the table
  // wider than `width`, fitted to it, never narrower than a number in it;
  // a table that cannot fit even so is noted.
  std::vector<std::size_t> ColumnWidths(const Node& n, std::size_t width, const ColumnNeeds& needs);
  // Whether a quote's bar or a list's marker `indent` columns wide leaves
  // the text inside it the narrowest width there is room for; past that
  // depth, deeper blocks stand in the column of the one around them.
  bool Indents(std::size_t width, std::size_t indent) const {
    return width >= indent + std::max<std::size_t>(narrowest_, 1);
  }

  std::size_t narrowest_;
  LayoutNotes& notes_;
};

}  // namespace quire::bind::markdown

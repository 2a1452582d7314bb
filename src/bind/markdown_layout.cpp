#include "bind/markdown_layout.h"

#include <algorithm>
#include <string>

#include "bind/input_text.h"

namespace quire::bind::markdown {

namespace {

// However deep lists and quotes nest, their text keeps this many columns
// (or half the width, on a narrow screen).
constexpr std::size_t kNarrowest = 20;
// A table column keeps this many (or its content's width, if less) before
// every column has to give up more.
constexpr std::size_t kNarrowestColumn = 8;

// Drops blank lines at the start and the end and all but one of a run.
void TidyBlankLines(Lines& lines) {
  Lines out;
  for (Line& line : lines) {
    if (IsBlank(line) && (out.empty() || IsBlank(out.back()))) continue;
    out.push_back(std::move(line));
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  lines = std::move(out);
}

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

// Whether a line ending before `k` would split a number: a run of digits,
// with a '.' or ',' between two of them (1,234.5), as `text` holds it
// from `from` to `to`.
bool SplitsNumber(const Cells& text, std::size_t from, std::size_t to, std::size_t k) {
  const auto digit = [&](std::size_t i) { return i >= from && i < to && IsDigit(text[i].ch); };
  const auto mark = [&](std::size_t i) { return text[i].ch == U'.' || text[i].ch == U','; };
  if (k <= from || k >= to) return false;
  return (digit(k - 1) && digit(k)) || (digit(k - 1) && mark(k) && digit(k + 1)) ||
         (k >= from + 2 && digit(k - 2) && mark(k - 1) && digit(k));
}

// Where the first line of a word too long for `width` ends, the word being
// `text` from `from` to `to`: after the last '/', '?', '&' or '=' that
// leaves the line no wider, where the parts of an address meet; else at
// the width, but before a number that would be split there, and never
// between a character and the columns it widens to. A number wider than
// the width itself is cut: a table's column is as wide as its widest
// number, so only prose can hold one.
std::size_t WordBreak(const Cells& text, std::size_t from, std::size_t to, std::size_t width) {
  const std::size_t limit = from + width;
  for (std::size_t k = limit; k > from; --k) {
    const char32_t ch = text[k - 1].ch;
    if (ch == U'/' || ch == U'?' || ch == U'&' || ch == U'=') return k;
  }
  std::size_t k = limit;
  while (k > from + 1 && SplitsNumber(text, from, to, k)) --k;
  if (SplitsNumber(text, from, to, k)) k = limit;
  while (k > from + 1 && text[k].ch == kWidening) --k;
  return k;
}

// One run of inline text without a hard break, wrapped at its blanks.
void WrapRun(const Cells& text, std::size_t from, std::size_t to, std::size_t width, Lines& out) {
  Cells line;
  std::size_t pos = from;
  while (pos < to) {
    const std::size_t blanks = pos;
    while (pos < to && text[pos].ch == U' ') ++pos;
    const std::size_t word = pos;
    while (pos < to && text[pos].ch != U' ') ++pos;
    if (word == pos) break;
    if (!line.empty() && line.size() + (pos - blanks) <= width) {
      line.insert(line.end(), text.begin() + static_cast<std::ptrdiff_t>(blanks),
                  text.begin() + static_cast<std::ptrdiff_t>(pos));
      continue;
    }
    if (!line.empty()) out.push_back({std::move(line)});
    line.clear();
    // A word longer than the width is broken: the reader has no other way
    // to show it whole than scrolling sideways, which prose should not need.
    std::size_t piece = word;
    while (pos - piece > width) {
      const std::size_t end = WordBreak(text, piece, pos, width);
      out.push_back({Cells(text.begin() + static_cast<std::ptrdiff_t>(piece),
                           text.begin() + static_cast<std::ptrdiff_t>(end))});
      piece = end;
    }
    line.assign(text.begin() + static_cast<std::ptrdiff_t>(piece),
                text.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  out.push_back({std::move(line)});
}

}  // namespace

Lines Wrap(const Cells& text, std::size_t width) {
  Lines out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i].ch == kHardBreak) {
      WrapRun(text, from, i, width, out);
      from = i + 1;
    }
  }
  TidyBlankLines(out);
  return out;
}

namespace {

// The longest run between hard breaks: the width text needs to stand
// unwrapped.
std::size_t NaturalWidth(const Cells& text) {
  std::size_t widest = 0, run = 0;
  for (const Cell& c : text) {
    run = c.ch == kHardBreak ? 0 : run + 1;
    widest = std::max(widest, run);
  }
  return widest;
}

Cells WithStyle(Cells text, uint8_t style) {
  for (Cell& c : text) c.style |= style;
  return text;
}

// Puts `prefix` before the line, in place: a line deep in a list gets one
// for each level, and a copy each time would cost more than the rest.
void Prefix(std::u32string_view prefix, Line& line) {
  Cells made;
  AppendMade(made, prefix);
  line.cells.insert(line.cells.begin(), made.begin(), made.end());
}

}  // namespace

Layout::Layout(std::size_t width, LayoutNotes& notes)
    : narrowest_(std::min(kNarrowest, width / 2)), notes_(notes) {}

Lines Layout::Block(const Node& n, std::size_t width) {
  switch (n.kind) {
    case Kind::kParagraph: return Wrap(n.text, width);
    case Kind::kHeading: return Wrap(WithStyle(n.text, kHeadingStyle), width);
    case Kind::kCode: return Literal(n);
    case Kind::kRule: {
      Line rule;
      AppendMade(rule.cells, std::u32string(width, U'─'));
      return {rule};
    }
    case Kind::kQuote: return Quote(n, width);
    case Kind::kBulletList:
    case Kind::kOrderedList: return List(n, width);
    case Kind::kTable: return Table(n, width);
    case Kind::kDocument:
    case Kind::kItem: return Blocks(n.children, width, true);
    // An HTML block becomes the nodes of what it holds once it is read;
    // rows and cells are laid out by their table.
    case Kind::kHtml:
    case Kind::kRow:
    case Kind::kCell: break;
  }
  return {};
}

Lines Layout::Blocks(const std::vector<Node>& blocks, std::size_t width, bool blank_between) {
  Lines out;
  for (const Node& child : blocks) {
    Lines lines = Block(child, width);
    if (lines.empty()) continue;
    if (blank_between && !out.empty()) out.push_back({});
    for (Line& line : lines) out.push_back(std::move(line));
  }
  return out;
}

// A code block: each line as written, in the code style, two columns in, a tab
// going to the next stop of eight counted from the start of the code line,
// as the author's editor and the reader's own tabs place it.
Lines Layout::Literal(const Node& n) {
  constexpr std::u32string_view kIndent = U"  ";
  constexpr auto kStop = static_cast<std::size_t>(kTabStop);
  Lines out;
  Line line{{}, From::kCode};
  AppendMade(line.cells, kIndent);
  for (const Cell& c : n.text) {
    if (c.ch == U'\n') {
      out.push_back(std::move(line));
      line = Line{{}, From::kCode};
      AppendMade(line.cells, kIndent);
    } else if (c.ch == U'\t') {
      const std::size_t column = line.cells.size() - kIndent.size();
      line.cells.insert(line.cells.end(), kStop - column % kStop,
                        Cell{U' ', c.origin, static_cast<uint8_t>(c.style | kCodeStyle)});
    } else if (c.ch != U'\r') {
      line.cells.push_back({c.ch, c.origin, static_cast<uint8_t>(c.style | kCodeStyle)});
    }
  }
  out.push_back(std::move(line));
  TidyBlankLines(out);
  return out;
}

// Nested so deep that its bar would leave the text too few columns, a
// quote takes the column of the one around it.
Lines Layout::Quote(const Node& n, std::size_t width) {
  if (!Indents(width, 2)) return Blocks(n.children, width, true);
  Lines out = Blocks(n.children, width - 2, true);
  for (Line& line : out) Prefix(U"│ ", line);
  return out;
}

namespace {

// An item's marker: its bullet or its number, right-aligned to
// `number_width`, and its task box.
std::u32string Marker(const Node& list, std::size_t i, std::size_t number_width) {
  std::u32string marker;
  if (list.kind == Kind::kOrderedList) {
    const std::string number = std::to_string(list.start + i);
    marker.append(number_width - number.size(), U' ');
    if (list.delimiter == ']') marker.push_back(U'[');
    for (char d : number) marker.push_back(static_cast<char32_t>(d));
    marker.push_back(static_cast<char32_t>(list.delimiter));
    marker.push_back(U' ');
  } else {
    marker = U"• ";
  }
  const char task = list.children[i].task;
  if (task != 0) marker += task == ' ' ? U"[ ] " : U"[x] ";
  return marker;
}

}  // namespace

Lines Layout::List(const Node& n, std::size_t width) {
  // Numbers stand right-aligned, so that the text of every item starts in
  // one column.
  std::size_t number_width = 0;
  if (n.kind == Kind::kOrderedList) {
    const std::size_t last = n.start + (n.children.empty() ? 0 : n.children.size() - 1);
    number_width = std::to_string(last).size();
  }
  Lines out;
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const std::u32string marker = Marker(n, i, number_width);
    if (!n.tight && !out.empty()) out.push_back({});
    if (!Indents(width, marker.size())) {
      for (Line& line : UnindentedItem(n.children[i], marker, width, n.tight)) {
        out.push_back(std::move(line));
      }
      continue;
    }
    const std::u32string indent(marker.size(), U' ');
    Lines lines = Blocks(n.children[i].children, width - marker.size(), !n.tight);
    if (lines.empty()) lines.push_back({});
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k == 0 || !IsBlank(lines[k])) {
        Prefix(k == 0 ? std::u32string_view(marker) : indent, lines[k]);
      } else {
        lines[k] = Line{};
      }
      out.push_back(std::move(lines[k]));
    }
  }
  return out;
}

// Nested so deep that an indent would leave the text too few columns, an
// item keeps its marker and the column of the list around it: the marker
// opens its first paragraph, or the first line of what it holds where that
// leaves room, or stands on a line of its own.
Lines Layout::UnindentedItem(const Node& item, std::u32string_view marker, std::size_t width,
                             bool tight) {
  const bool paragraph = !item.children.empty() && item.children[0].kind == Kind::kParagraph;
  Lines out;
  for (std::size_t k = 0; k < item.children.size(); ++k) {
    Lines lines;
    if (k == 0 && paragraph) {
      Node lead;
      lead.kind = Kind::kParagraph;
      AppendMade(lead.text, marker);
      lead.text.insert(lead.text.end(), item.children[0].text.begin(), item.children[0].text.end());
      lines = Block(lead, width);
    } else {
      lines = Block(item.children[k], width);
    }
    if (lines.empty()) continue;
    if (!tight && !out.empty()) out.push_back({});
    for (Line& line : lines) out.push_back(std::move(line));
  }
  if (!paragraph) {
    if (!out.empty() && out[0].cells.size() + marker.size() <= width) {
      Prefix(marker, out[0]);
    } else {
      Line alone;
      AppendMade(alone.cells, marker);
      out.insert(out.begin(), std::move(alone));
    }
  }
  return out;
}

namespace {

std::size_t Sum(const std::vector<std::size_t>& widths) {
  std::size_t sum = 0;
  for (std::size_t w : widths) sum += w;
  return sum;
}

// Each column's width when all of them give up columns down to `floor`:
// its content's width if less, and never less than `least`.
std::vector<std::size_t> Floors(const std::vector<std::size_t>& natural,
                                const std::vector<std::size_t>& least, std::size_t floor) {
  std::vector<std::size_t> floors;
  for (std::size_t c = 0; c < natural.size(); ++c) {
    floors.push_back(std::max(least[c], std::min(natural[c], floor)));
  }
  return floors;
}

// Column widths for a table that must fit `room` columns of content: the
// widest columns give up columns first, down to kNarrowestColumn, then all
// of them down to one, none below its `least`.
std::vector<std::size_t> FitColumns(const std::vector<std::size_t>& natural,
                                    const std::vector<std::size_t>& least, std::size_t room) {
  std::vector<std::size_t> floors = Floors(natural, least, kNarrowestColumn);
  if (Sum(floors) > room) floors = Floors(natural, least, 1);
  if (Sum(floors) > room) return floors;
  const auto sum_for = [&](std::size_t cap) {
    std::size_t sum = 0;
    for (std::size_t c = 0; c < natural.size(); ++c) {
      sum += std::min(natural[c], std::max(cap, floors[c]));
    }
    return sum;
  };
  // The largest cap on every column's width that fits, then what room is
  // left handed out to the capped columns from the left.
  std::size_t low = 0, high = *std::max_element(natural.begin(), natural.end());
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (sum_for(mid) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < natural.size(); ++c) {
    widths.push_back(std::min(natural[c], std::max(low, floors[c])));
  }
  std::size_t left = room - sum_for(low);
  for (std::size_t c = 0; c < widths.size() && left > 0; ++c) {
    if (widths[c] < natural[c]) ++widths[c], --left;
  }
  return widths;
}

// The widest number in `text`, which a line must not split.
std::size_t WidestNumber(const Cells& text) {
  std::size_t widest = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i].ch)) continue;
    std::size_t end = i + 1;
    while (end < text.size() && SplitsNumber(text, 0, text.size(), end)) ++end;
    widest = std::max(widest, end - i);
    i = end - 1;
  }
  return widest;
}

// Whether `text` holds the text the tree made, `made`, at `i`.
bool MadeAt(const Cells& text, std::size_t i, std::u32string_view made) {
  if (i + made.size() > text.size()) return false;
  for (std::size_t k = 0; k < made.size(); ++k) {
    if (text[i + k].ch != made[k] || text[i + k].origin != kNoOrigin) return false;
  }
  return true;
}

// A cell's images, "[image: alt]" each, if they are all it holds (a
// badge's link is the image's own, and its address, which the tree puts
// after it, tells a reader of a table nothing): each without its link's
// address, one blank between them. Empty when the cell holds more.
Cells ImagesAlone(const Cells& text) {
  Cells out;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && (text[i].ch == U' ' || text[i].ch == kHardBreak)) ++i;
  };
  // Moves past the next `made`; false when there is none.
  const auto skip_past = [&](std::u32string_view made) {
    while (i < text.size() && !MadeAt(text, i, made)) ++i;
    if (i == text.size()) return false;
    i += made.size();
    return true;
  };
  constexpr std::u32string_view kNoAlt = U"[image]";
  for (skip_blanks(); i < text.size(); skip_blanks()) {
    const std::size_t from = i;
    if (MadeAt(text, i, kNoAlt)) {
      i += kNoAlt.size();
    } else if (!MadeAt(text, i, U"[image: ") || !skip_past(U"]")) {
      return {};
    }
    if (!out.empty()) AppendMade(out, U" ");
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
               text.begin() + static_cast<std::ptrdiff_t>(i));
    if (MadeAt(text, i, U" <") && !skip_past(U">")) return {};
  }
  return out;
}

// A table's columns: each one's width for its content, and how its cells
// align.
struct TableColumns {
  std::vector<std::size_t> widths;
  std::vector<MD_ALIGN> align;
};

// A rule across the table: `left`, then `middle` between the columns and
// `right` at the end.
Line TableRule(const TableColumns& columns, char32_t left, char32_t middle, char32_t right) {
  Line line{{}, From::kTable};
  for (std::size_t c = 0; c < columns.widths.size(); ++c) {
    line.cells.push_back({c == 0 ? left : middle, kNoOrigin, 0});
    AppendMade(line.cells, std::u32string(columns.widths[c] + 2, U'─'));
  }
  line.cells.push_back({right, kNoOrigin, 0});
  return line;
}

// The lines of one row, `texts` being what it shows of each cell: each
// wrapped to its column, side by side between the bars, a header's in bold.
Lines TableRow(const std::vector<Cells>& texts, bool header, const TableColumns& columns) {
  const std::size_t count = columns.widths.size();
  std::vector<Lines> cells(count);
  std::size_t height = 1;
  for (std::size_t c = 0; c < texts.size(); ++c) {
    cells[c] = Wrap(header ? WithStyle(texts[c], kBold) : texts[c], columns.widths[c]);
    height = std::max(height, cells[c].size());
  }
  Lines lines(height, Line{{}, From::kTable});
  const Cells empty;
  for (std::size_t k = 0; k < height; ++k) {
    Cells& out = lines[k].cells;
    for (std::size_t c = 0; c < count; ++c) {
      AppendMade(out, U"│ ");
      const Cells& text = k < cells[c].size() ? cells[c][k].cells : empty;
      const std::size_t width = columns.widths[c];
      const std::size_t pad = width > text.size() ? width - text.size() : 0;
      const std::size_t before = columns.align[c] == MD_ALIGN_RIGHT    ? pad
                                 : columns.align[c] == MD_ALIGN_CENTER ? pad / 2
                                                                       : 0;
      AppendMade(out, std::u32string(before, U' '));
      out.insert(out.end(), text.begin(), text.end());
      AppendMade(out, std::u32string(pad - before + 1, U' '));
    }
    AppendMade(out, U"│");
  }
  return lines;
}

}  // namespace

// What a table needs of each column: the width of its widest cell
// unwrapped, that of its widest number, which stands whole, and that of
// its widest cell of images on one line (0 for none).
struct Layout::ColumnNeeds {
  std::vector<std::size_t> natural, numbers, images;
};

std::vector<std::size_t> Layout::ColumnWidths(const Node& n, std::size_t width,
                                              const ColumnNeeds& needs) {
  // Each column takes its content and a blank either side, and one more
  // column for the frame on the left of each and on the right of the last.
  const std::size_t frame = 3 * needs.natural.size() + 1;
  if (frame + Sum(needs.natural) <= width) return needs.natural;
  const std::size_t room = width > frame ? width - frame : 0;
  std::vector<std::size_t> widths = FitColumns(needs.natural, needs.numbers, room);
  // A cell of images keeps them on one line where that leaves every other
  // column its narrowest width.
  std::vector<std::size_t> images = needs.numbers;
  for (std::size_t c = 0; c < images.size(); ++c) images[c] = std::max(images[c], needs.images[c]);
  if (images != needs.numbers && Sum(Floors(needs.natural, images, kNarrowestColumn)) <= room) {
    widths = FitColumns(needs.natural, images, room);
  }
  if (frame + Sum(widths) > width) {
    if (notes_.too_wide_tables++ == 0) notes_.first_too_wide_table = FirstOrigin(n);
  }
  return widths;
}

Lines Layout::Table(const Node& n, std::size_t width) {
  std::size_t count = 0;
  for (const Node& row : n.children) count = std::max(count, row.children.size());
  if (count == 0) return {};
  // What each cell shows, by row: its text, or its images alone.
  std::vector<std::vector<Cells>> texts;
  ColumnNeeds needs{std::vector<std::size_t>(count, 1), std::vector<std::size_t>(count, 0),
                    std::vector<std::size_t>(count, 0)};
  TableColumns columns{{}, std::vector<MD_ALIGN>(count, MD_ALIGN_DEFAULT)};
  for (const Node& row : n.children) {
    texts.emplace_back();
    for (std::size_t c = 0; c < row.children.size(); ++c) {
      Cells images = ImagesAlone(row.children[c].text);
      const bool only_images = !images.empty();
      texts.back().push_back(only_images ? std::move(images) : row.children[c].text);
      const Cells& shown = texts.back().back();
      needs.natural[c] = std::max(needs.natural[c], NaturalWidth(shown));
      needs.numbers[c] = std::max(needs.numbers[c], WidestNumber(shown));
      if (only_images) needs.images[c] = std::max(needs.images[c], NaturalWidth(shown));
      if (row.header) columns.align[c] = row.children[c].align;
    }
  }
  columns.widths = ColumnWidths(n, width, needs);

  // Once a row takes more than one line, a rule between the rows shows
  // where each one ends.
  std::vector<Lines> rows;
  bool tall_rows = false;
  for (std::size_t r = 0; r < n.children.size(); ++r) {
    rows.push_back(TableRow(texts[r], n.children[r].header, columns));
    tall_rows = tall_rows || (rows.back().size() > 1 && !n.children[r].header);
  }
  Lines out{TableRule(columns, U'┌', U'┬', U'┐')};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0 && (n.children[r - 1].header || tall_rows)) {
      out.push_back(TableRule(columns, U'├', U'┼', U'┤'));
    }
    for (Line& line : rows[r]) out.push_back(std::move(line));
  }
  out.push_back(TableRule(columns, U'└', U'┴', U'┘'));
  return out;
}

}  // namespace quire::bind::markdown

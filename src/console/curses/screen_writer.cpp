#include "console/curses/screen_writer.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "console/curses/terminfo_entry.h"

namespace quire::console::curses {

namespace {

constexpr char32_t kUnknown = 0xFFFFFFFF;
constexpr std::string_view kCsi = "\033[";

// The parameters of an SGR written as CSI params m, or none.
std::optional<std::string> SgrParameters(std::string_view sequence) {
  if (!sequence.starts_with(kCsi) || !sequence.ends_with('m') || sequence.size() < 4) {
    return std::nullopt;
  }
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return std::nullopt;
  return std::string(params);
}

bool Plain(const Pen& p) {
  return !p.bold && !p.blink && !p.reverse && !p.underline && !p.italic && !p.strikethrough;
}

// No cursor move takes more bytes than this (cup to row 255, column 80 and
// its like).
constexpr std::size_t kLongestMove = 12;

// A run of blanks this long or longer is erased rather than written.
constexpr int kMinErase = 8;

}  // namespace

std::optional<char> LineDrawingLetter(const Capabilities& caps, char vt100) {
  if (caps.smacs.empty()) return std::nullopt;
  for (std::size_t i = 0; i + 1 < caps.acsc.size(); i += 2) {
    if (caps.acsc[i] == vt100) return caps.acsc[i + 1];
  }
  return std::nullopt;
}

ScreenWriter::ScreenWriter(Capabilities caps, int columns, int rows)
    : caps_(std::move(caps)), columns_(columns), rows_(rows) {
  ecma_cup_ = caps_.cup == "\033[%i%p1%d;%p2%dH";
  // Combined only where every part is a plain CSI ... m; the reset may
  // carry a charset switch besides, which the line-drawing state follows.
  const int colours = std::min(caps_.colors, 16);
  bool ecma = caps_.sgr0 == "\033[m" || caps_.sgr0 == "\033[0m" || caps_.sgr0 == "\033(B\033[m" ||
              caps_.sgr0 == "\033[m\017" || caps_.sgr0 == "\033(B\033[0m" ||
              caps_.sgr0 == "\033[0m\017";
  for (const std::string* s :
       {&caps_.bold, &caps_.blink, &caps_.rev, &caps_.smul, &caps_.sitm, &caps_.smxx}) {
    if (!s->empty() && !SgrParameters(*s)) ecma = false;
  }
  if (!caps_.op.empty() && caps_.op != "\033[39;49m") ecma = false;
  for (int i = 0; i < colours && ecma; ++i) {
    const auto fg = SgrParameters(Param(caps_.setaf, i));
    const auto bg = SgrParameters(Param(caps_.setab, i));
    if (!fg || !bg) {
      ecma = false;
      break;
    }
    fg_params_.push_back(*fg);
    bg_params_.push_back(*bg);
  }
  ecma_sgr_ = ecma;
  // No move along a row is shorter than the shortest of these.
  shortest_move_ = kLongestMove;
  for (const std::string& move : {caps_.cuf1, Param(caps_.cuf, 1), Param(caps_.hpa, 0),
                                  ecma_cup_ ? std::string(kCsi) + "H" : Param(caps_.cup, 0, 0)}) {
    if (!move.empty()) shortest_move_ = std::min(shortest_move_, move.size());
  }
  Resize(columns, rows);
}

const std::string& ScreenWriter::Param(const std::string& capability, int a, int b) const {
  // One parameter, as the moves and erases have it: a table per capability.
  if (b == 0 && a >= 0 && a < ExpandedCache::kDirect) {
    auto table =
        std::find_if(expanded_.direct.begin(), expanded_.direct.end(),
                     [&](const ExpandedCache::Direct& d) { return d.capability == &capability; });
    if (table == expanded_.direct.end()) {
      table = expanded_.direct.insert(expanded_.direct.end(),
                                      ExpandedCache::Direct{&capability, {}, {}});
      table->values.resize(ExpandedCache::kDirect);
      table->known.resize(ExpandedCache::kDirect);
    }
    const auto i = static_cast<std::size_t>(a);
    if (!table->known[i]) {
      table->values[i] = Expand(capability, a);
      table->known[i] = true;
    }
    return table->values[i];
  }
  const ExpandedKey key{&capability, a, b};
  auto it = expanded_.map.find(key);
  if (it == expanded_.map.end()) it = expanded_.map.emplace(key, Expand(capability, a, b)).first;
  return it->second;
}

void ScreenWriter::Resize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  row_at_.resize(static_cast<std::size_t>(rows_));
  for (int r = 0; r < rows_; ++r) row_at_[static_cast<std::size_t>(r)] = r;
  shown_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_),
                OutCell{kUnknown, false, {}});
  in_sync_.assign(static_cast<std::size_t>(rows_), false);
  Invalidate();
}

void ScreenWriter::Invalidate() {
  cleared_ = false;
  std::fill(in_sync_.begin(), in_sync_.end(), false);
  pending_.clear();
  pen_.reset();
  row_ = column_ = -1;
  cursor_visible_ = -1;
}

void ScreenWriter::CursorHidden() { cursor_visible_ = 0; }

void ScreenWriter::Scroll(int top, int bottom, int lines) {
  if (lines == 0) return;
  pending_.push_back({top, bottom, lines});
}

// --- Cursor ---------------------------------------------------------------

ScreenWriter::Way ScreenWriter::WayTo(int row, int column) const {
  if (row == row_ && column == column_) return {};
  // Each way is one or two pieces; only the shortest is kept.
  Way best;
  if (ecma_cup_) {
    std::size_t n = 0;
    cup_[n++] = '\033';
    cup_[n++] = '[';
    char* const stop = cup_.data() + cup_.size() - 1;
    if (row > 0 || column > 0)
      n = static_cast<std::size_t>(std::to_chars(cup_.data() + n, stop, row + 1).ptr - cup_.data());
    if (column > 0) {
      cup_[n++] = ';';
      n = static_cast<std::size_t>(std::to_chars(cup_.data() + n, stop, column + 1).ptr -
                                   cup_.data());
    }
    cup_[n++] = 'H';
    best.first = std::string_view(cup_.data(), n);
  } else {
    best.first = Param(caps_.cup, row, column);
  }
  auto consider = [&](std::string_view first, std::string_view second = {}) {
    if (first.empty() || first.size() + second.size() >= best.size()) return;
    best = {first, second};
  };
  constexpr std::string_view kFeeds = "\n\n\n";
  if (row == 0 && column == 0) consider(caps_.home);
  if (row_ < 0) return best;
  const bool known_column = column_ >= 0;
  const bool past_end = column_ >= columns_;
  if (row == row_) {
    if (column == 0) consider(caps_.cr);
    if (!caps_.hpa.empty()) consider(Param(caps_.hpa, column));
    if (known_column && !past_end && column > column_) {
      consider(column == column_ + 1 && !caps_.cuf1.empty() ? caps_.cuf1
                                                            : Param(caps_.cuf, column - column_));
    }
    if (known_column && !past_end && column < column_ && column_ - column <= 4 &&
        !caps_.cub1.empty() &&
        caps_.cub1.size() * static_cast<std::size_t>(column_ - column) < best.size()) {
      back_.clear();
      for (int i = column; i < column_; ++i) back_ += caps_.cub1;
      consider(back_);
    }
    if (!known_column && column > 0 && !caps_.cr.empty()) {
      consider(caps_.cr,
               column == 1 && !caps_.cuf1.empty() ? caps_.cuf1 : Param(caps_.cuf, column));
    }
  }
  // Line feeds: only down, so never from the bottom row, where one would
  // scroll.
  if (row > row_ && row - row_ <= 2 && column == 0 && !caps_.cr.empty()) {
    consider(caps_.cr, kFeeds.substr(0, static_cast<std::size_t>(row - row_)));
  }
  // Line feeds, then the column set absolutely: right whether or not a line
  // feed also returns the carriage.
  if (row > row_ && row - row_ <= 3 && column > 0 && !past_end && !caps_.hpa.empty()) {
    consider(kFeeds.substr(0, static_cast<std::size_t>(row - row_)), Param(caps_.hpa, column));
  }
  if (known_column && !past_end && column == column_ && !caps_.vpa.empty())
    consider(Param(caps_.vpa, row));
  return best;
}

std::string ScreenWriter::Move(int row, int column) const {
  const Way way = WayTo(row, column);
  std::string bytes(way.first);
  bytes += way.second;
  return bytes;
}

void ScreenWriter::GoTo(int row, int column) {
  if (row == row_ && column == column_) return;
  const Way way = WayTo(row, column);
  out_ += way.first;
  out_ += way.second;
  row_ = row;
  column_ = column;
}

// --- Pen ------------------------------------------------------------------

std::string ScreenWriter::Transition(const std::optional<Pen>& from_pen, const Pen& to_pen) const {
  // Italic and strikethrough the entry lacks are no change to the terminal.
  const auto shown = [&](Pen pen) {
    pen.italic = pen.italic && !caps_.sitm.empty();
    pen.strikethrough = pen.strikethrough && !caps_.smxx.empty();
    return pen;
  };
  const std::optional<Pen> from = from_pen ? std::optional<Pen>(shown(*from_pen)) : std::nullopt;
  const Pen to = shown(to_pen);
  if (from && *from == to) return {};
  const bool off =
      from && ((from->bold && !to.bold) || (from->blink && !to.blink) ||
               (from->reverse && !to.reverse) || (from->underline && !to.underline) ||
               (from->italic && !to.italic) || (from->strikethrough && !to.strikethrough));
  if (ecma_sgr_) {
    auto set_params = [&](std::vector<std::string>& params, const Pen& base, bool all) {
      const struct {
        bool Pen::*flag;
        const std::string* capability;
      } renditions[] = {{&Pen::bold, &caps_.bold},   {&Pen::blink, &caps_.blink},
                        {&Pen::reverse, &caps_.rev}, {&Pen::underline, &caps_.smul},
                        {&Pen::italic, &caps_.sitm}, {&Pen::strikethrough, &caps_.smxx}};
      for (const auto& r : renditions) {
        if (to.*r.flag && (all || !(base.*r.flag)) && !r.capability->empty()) {
          params.push_back(*SgrParameters(*r.capability));
        }
      }
      if (to.fg != base.fg || (all && to.fg >= 0)) {
        params.push_back(to.fg < 0 ? "39" : fg_params_[static_cast<std::size_t>(to.fg)]);
      }
      if (to.bg != base.bg || (all && to.bg >= 0)) {
        params.push_back(to.bg < 0 ? "49" : bg_params_[static_cast<std::size_t>(to.bg)]);
      }
    };
    auto sequence = [](const std::vector<std::string>& params) {
      std::string s(kCsi);
      for (std::size_t i = 0; i < params.size(); ++i) s += (i > 0 ? ";" : "") + params[i];
      return s + "m";
    };
    std::vector<std::string> reset = {"0"};
    set_params(reset, Pen{}, true);
    std::string best = sequence(reset);
    if (from && !off) {
      std::vector<std::string> changed;
      set_params(changed, *from, false);
      if (caps_.op.empty() && ((from->fg >= 0 && to.fg < 0) || (from->bg >= 0 && to.bg < 0))) {
        return best;
      }
      std::string s = sequence(changed);
      if (s.size() < best.size()) best = s;
    }
    return best;
  }
  // The entry's own sequences, one for each thing that is set.
  std::string s;
  Pen base = from.value_or(Pen{});
  if (!from || off || (from->fg >= 0 && to.fg < 0) || (from->bg >= 0 && to.bg < 0)) {
    s += caps_.sgr0;
    if (from && (from->fg >= 0 || from->bg >= 0)) s += caps_.op;
    base = Pen{};
  }
  if (to.bold && !base.bold) s += caps_.bold;
  if (to.blink && !base.blink) s += caps_.blink;
  if (to.reverse && !base.reverse) s += caps_.rev;
  if (to.underline && !base.underline) s += caps_.smul;
  if (to.italic && !base.italic) s += caps_.sitm;
  if (to.strikethrough && !base.strikethrough) s += caps_.smxx;
  if (to.fg >= 0 && to.fg != base.fg) s += Param(caps_.setaf, to.fg);
  if (to.bg >= 0 && to.bg != base.bg) s += Param(caps_.setab, to.bg);
  return s;
}

namespace {

// A pen in 16 bits, and one more for "unknown", as a key of the
// transitions worked out.
uint64_t PenKey(const std::optional<Pen>& pen) {
  if (!pen) return 1u << 16;
  return static_cast<uint64_t>((pen->fg + 1) & 0x1F) |
         (static_cast<uint64_t>((pen->bg + 1) & 0x1F) << 5) | (pen->bold ? 1u << 10 : 0u) |
         (pen->blink ? 1u << 11 : 0u) | (pen->reverse ? 1u << 12 : 0u) |
         (pen->underline ? 1u << 13 : 0u) | (pen->italic ? 1u << 14 : 0u) |
         (pen->strikethrough ? 1u << 15 : 0u);
}

}  // namespace

void ScreenWriter::SetPen(const Pen& pen) {
  if (pen_ && *pen_ == pen) return;
  // Worked out once for each pair of pens: a screen has only a few.
  const uint64_t key = (PenKey(pen_) << 17) | PenKey(pen);
  auto it = expanded_.transitions.find(key);
  if (it == expanded_.transitions.end())
    it = expanded_.transitions.emplace(key, Transition(pen_, pen)).first;
  const std::string& sequence = it->second;
  // The entry's own reset may leave the line-drawing set (it carries rmacs).
  if (!ecma_sgr_ && !caps_.rmacs.empty() && sequence.starts_with(caps_.sgr0) &&
      caps_.sgr0.find(caps_.rmacs) != std::string::npos) {
    line_drawing_ = false;
  }
  out_ += sequence;
  pen_ = pen;
}

void ScreenWriter::SetLineDrawing(bool on) {
  if (on == line_drawing_) return;
  out_ += on ? caps_.smacs : caps_.rmacs;
  line_drawing_ = on;
}

void ScreenWriter::PutGlyph(const OutCell& cell) {
  if (!pen_ || !(*pen_ == cell.pen)) SetPen(cell.pen);
  if (cell.line_drawing != line_drawing_) SetLineDrawing(cell.line_drawing);
  AppendGlyph(cell);
}

void ScreenWriter::AppendGlyph(const OutCell& cell) {
  if (cell.glyph < 0x80 && cell.cluster == 0) {
    if (cell.width != 0) out_ += static_cast<char>(cell.glyph);
    return;
  }
  const std::u32string_view cluster = cell.cluster != 0 && target_ != nullptr
                                          ? target_->Cluster(cell.cluster)
                                          : std::u32string_view{};
  if (cluster.empty()) {
    base::AppendUtf8(out_, cell.glyph);
    return;
  }
  for (const char32_t ch : cluster) base::AppendUtf8(out_, ch);
}

bool ScreenWriter::WidthVaries(const OutCell& cell) const {
  if (cell.glyph < 0x300 && cell.cluster == 0) return false;
  if (cell.cluster != 0 && target_ != nullptr) {
    return base::WidthVaries(target_->Cluster(cell.cluster));
  }
  return base::WidthVaries(std::u32string_view(&cell.glyph, 1));
}

// --- Erasing and scrolling ------------------------------------------------

// An erased cell: a blank in the pen's colours where the terminal erases
// in them, else in its default ones.
OutCell ScreenWriter::ErasedCell() const {
  OutCell blank;
  if (caps_.bce && pen_) blank.pen = {pen_->fg, pen_->bg};
  return blank;
}

// Rows move in the picture by their place in row_at_, so a scroll moves no
// cells: the rows that come in are the ones that went out, blanked.
void ScreenWriter::DeleteLines(int row, int count, int bottom) {
  count = std::min(count, bottom - row + 1);
  if (count <= 0) return;
  std::rotate(row_at_.begin() + row, row_at_.begin() + row + count, row_at_.begin() + bottom + 1);
  std::rotate(in_sync_.begin() + row, in_sync_.begin() + row + count,
              in_sync_.begin() + bottom + 1);
  BlankRows(bottom - count + 1, bottom);
}

void ScreenWriter::InsertLines(int row, int count, int bottom) {
  count = std::min(count, bottom - row + 1);
  if (count <= 0) return;
  std::rotate(row_at_.begin() + row, row_at_.begin() + bottom + 1 - count,
              row_at_.begin() + bottom + 1);
  std::rotate(in_sync_.begin() + row, in_sync_.begin() + bottom + 1 - count,
              in_sync_.begin() + bottom + 1);
  BlankRows(row, row + count - 1);
}

void ScreenWriter::BlankRows(int top, int bottom) {
  const OutCell blank = ErasedCell();
  for (int r = top; r <= bottom; ++r) {
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(At(r, 0)), columns_, blank);
    in_sync_[static_cast<std::size_t>(r)] = false;
  }
}

// The rows that come in are blank in the pen at the time: where the
// terminal erases in its colours, those the first new row ends in.
Pen ScreenWriter::ErasePen(const OutCell* first_new) const {
  if (!caps_.bce) return {};
  const OutCell& end = first_new[columns_ - 1];
  if (end.glyph == U' ' && !end.line_drawing && Plain(end.pen)) return end.pen;
  if (pen_) return {pen_->fg, pen_->bg};
  return {};
}

std::string ScreenWriter::Lines(const std::string& one, const std::string& many, int n) const {
  if (n == 1 && !one.empty()) return one;
  if (!many.empty()) return Param(many, n);
  std::string s;
  if (!one.empty()) {
    for (int i = 0; i < n; ++i) s += one;
  }
  return s;
}

// Deleted and inserted lines: rows beyond the region move out and back.
int ScreenWriter::ScrollByLines(int top, int bottom, int n, bool up) {
  std::string& by_lines = scroll_by_lines_;
  by_lines.clear();
  const std::string del = Lines(caps_.dl1, caps_.dl, n);
  const std::string ins = Lines(caps_.il1, caps_.il, n);
  if (del.empty() || ins.empty()) return -1;
  const int last = rows_ - 1;
  const int saved_row = row_, saved_column = column_;
  auto at = [&](int row) {
    const Way way = WayTo(row, 0);
    by_lines += way.first;
    by_lines += way.second;
    row_ = row;
    column_ = -1;
  };
  if (up) {
    at(top);
    by_lines += del;
    if (bottom < last) {
      at(bottom - n + 1);
      by_lines += ins;
    }
  } else {
    if (bottom < last) {
      at(bottom - n + 1);
      by_lines += del;
    }
    at(top);
    by_lines += ins;
  }
  const int lines_row = row_;
  row_ = saved_row;
  column_ = saved_column;
  return lines_row;
}

// A scroll region and line feeds at its edge; the region is put back.
void ScreenWriter::ScrollByRegion(int top, int bottom, int n, bool up) {
  std::string& by_region = scroll_by_region_;
  by_region.clear();
  const std::string feed = up ? Lines(caps_.ind, caps_.indn, n) : Lines(caps_.ri, caps_.rin, n);
  if (caps_.csr.empty() || feed.empty()) return;
  const int last = rows_ - 1;
  const bool whole = top == 0 && bottom == last;
  if (!whole) by_region += Param(caps_.csr, top, bottom);
  // Setting the region may home the cursor: addressed absolutely.
  const int saved_row = row_, saved_column = column_;
  if (!whole) row_ = column_ = -1;
  const Way way = WayTo(up ? bottom : top, 0);
  by_region += way.first;
  by_region += way.second;
  by_region += feed;
  if (!whole) by_region += Param(caps_.csr, 0, last);
  row_ = saved_row;
  column_ = saved_column;
}

void ScreenWriter::ApplyScroll(const PendingScroll& scroll, Target& target) {
  const int top = std::max(scroll.top, 0);
  const int bottom = std::min(scroll.bottom, rows_ - 1);
  const int n = std::abs(scroll.lines);
  const bool up = scroll.lines < 0;
  if (bottom - top + 1 <= n) {
    ForgetRows(top, bottom);
    return;
  }
  const int first_new = up ? bottom - n + 1 : top;
  const Pen erase_pen = ErasePen(caps_.bce ? target.Row(first_new) : nullptr);
  const int lines_row = ScrollByLines(top, bottom, n, up);
  ScrollByRegion(top, bottom, n, up);
  const std::string& by_lines = scroll_by_lines_;
  const std::string& by_region = scroll_by_region_;
  if (by_lines.empty() && by_region.empty()) {
    ForgetRows(top, bottom);
    return;
  }
  // Without back-colour erase the new rows' colours are the terminal's
  // choice: they are written out whole anyway, so the pen is not reset for
  // them, and they are unknown.
  if (caps_.bce) SetPen(erase_pen);
  const int last = rows_ - 1;
  if (!by_lines.empty() && (by_region.empty() || by_lines.size() <= by_region.size())) {
    out_ += by_lines;
    if (up) {
      DeleteLines(top, n, last);
      if (bottom < last) InsertLines(bottom - n + 1, n, last);
    } else {
      if (bottom < last) DeleteLines(bottom - n + 1, n, last);
      InsertLines(top, n, last);
    }
    row_ = lines_row;
    column_ = -1;
  } else {
    out_ += by_region;
    if (up) {
      DeleteLines(top, n, bottom);
    } else {
      InsertLines(top, n, bottom);
    }
    row_ = column_ = -1;
  }
  if (!caps_.bce && !(pen_ && *pen_ == Pen{})) ForgetRows(first_new, first_new + n - 1);
}

// Roughly the bytes that bring a row showing `from` to `to`: the cells
// that differ, a cursor move before each run of them, and an erase for a
// blank end. Colours are left out: either way the same ones are set.
std::size_t ScreenWriter::RowCost(const OutCell* from, const OutCell* to) const {
  constexpr std::size_t kMoveBytes = 6;
  int end = columns_;
  if (!caps_.el.empty()) {
    while (end > 0 && Erasable(to[end - 1])) --end;
  }
  std::size_t cost = 0;
  if (end < columns_ && !std::equal(to + end, to + columns_, from + end)) {
    cost += kMoveBytes + caps_.el.size();
  }
  // A move to the first cell that differs; past right cells, a move or
  // writing them again, whichever is shorter, as the writer does.
  bool moved = false;
  for (int c = 0; c < end;) {
    if (!(from[c] == to[c])) {
      if (!moved) cost += kMoveBytes;
      moved = true;
      cost += base::Utf8Size(to[c].glyph);
      ++c;
      continue;
    }
    int next = c;
    std::size_t again = 0;
    for (; next < end && from[next] == to[next]; ++next) again += base::Utf8Size(to[next].glyph);
    if (next == end) break;
    if (moved) cost += std::min(again, kMoveBytes);
    c = next;
  }
  return cost;
}

bool ScreenWriter::ScrollPays(const PendingScroll& scroll, Target& target) const {
  const int top = std::max(scroll.top, 0);
  const int bottom = std::min(scroll.bottom, rows_ - 1);
  const int n = std::abs(scroll.lines);
  if (bottom - top + 1 <= n) return false;
  const bool up = scroll.lines < 0;
  // Rows that moved and are not new on the next screen would each be
  // written again in full without the scroll: where they are most of the
  // region (a line's scroll), the scroll pays without a look at any row.
  int kept = 0;
  for (int r = top; r <= bottom; ++r) {
    const int from = up ? r + n : r - n;
    if (from >= top && from <= bottom && !target.Changed(r)) ++kept;
  }
  if (2 * kept >= bottom - top + 1) return true;
  constexpr std::size_t kScrollBytes = 24;  // a region, a move and the feed, the region back
  std::size_t overwrite = 0;
  std::size_t scrolled = kScrollBytes;
  std::vector<OutCell> blank(static_cast<std::size_t>(columns_));
  const std::vector<OutCell> unknown(static_cast<std::size_t>(columns_),
                                     OutCell{kUnknown, false, {}});
  for (int r = top; r <= bottom; ++r) {
    const OutCell* row = target.Row(r);
    overwrite += RowCost(&shown_[At(r, 0)], row);
    const int from = up ? r + n : r - n;
    if (from >= top && from <= bottom) {
      scrolled += RowCost(&shown_[At(from, 0)], row);
    } else if (!caps_.bce && !(pen_ && *pen_ == Pen{})) {
      // Rows that come in in colours the terminal chooses are written whole.
      scrolled += RowCost(unknown.data(), row);
    } else {
      OutCell erased;
      if (caps_.bce && Erasable(row[columns_ - 1])) erased.pen = row[columns_ - 1].pen;
      std::fill(blank.begin(), blank.end(), erased);
      scrolled += RowCost(blank.data(), row);
    }
  }
  return scrolled < overwrite;
}

void ScreenWriter::ForgetRows(int top, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = 0; c < columns_; ++c) shown_[At(r, c)].glyph = kUnknown;
    in_sync_[static_cast<std::size_t>(r)] = false;
  }
}

// --- Rows -----------------------------------------------------------------

bool ScreenWriter::HasGapToErase(int row, const OutCell* target, int from) const {
  // Erasing first pays only where it spares writing a stretch of blanks
  // over what the row showed there, with more to write behind it: a gap
  // shorter than a cursor move over it is cheaper written.
  constexpr int kGap = 4;
  int run = 0;
  for (int c = from; c < columns_; ++c) {
    if (Erasable(target[c]) && target[c] == target[from]) {
      if (!(shown_[At(row, c)] == target[c])) ++run;
      continue;
    }
    if (run >= kGap) return true;
    run = 0;
  }
  return false;
}

void ScreenWriter::WriteRow(int row, const OutCell* target) {
  // Where the row has a blank in a colour el erases in, erasing from the
  // first such changed cell to the end first and then writing what is left
  // may be shorter (a bar's blanks before its last words): both are tried
  // where such a gap is to be written.
  int first_blank = 0;
  while (first_blank < columns_ &&
         (shown_[At(row, first_blank)] == target[first_blank] || !Erasable(target[first_blank]))) {
    ++first_blank;
  }
  if (caps_.el.empty() || first_blank == columns_ || !HasGapToErase(row, target, first_blank)) {
    WriteCells(row, target);
    return;
  }
  struct Saved {
    std::size_t length;
    std::optional<Pen> pen;
    bool line_drawing;
    int row, column;
  };
  OutCell* shown_row = &shown_[At(row, 0)];
  const auto columns = static_cast<std::size_t>(columns_);
  auto save = [&](std::vector<OutCell>& cells) {
    cells.assign(shown_row, shown_row + columns);
    return Saved{out_.size(), pen_, line_drawing_, row_, column_};
  };
  auto restore = [&](const Saved& saved, const std::vector<OutCell>& cells) {
    std::copy(cells.begin(), cells.end(), shown_row);
    pen_ = saved.pen;
    line_drawing_ = saved.line_drawing;
    row_ = saved.row;
    column_ = saved.column;
  };
  const Saved before = save(row_before_);
  WriteCells(row, target);
  const Saved written = save(row_written_);
  written_bytes_.assign(out_, before.length);
  out_.resize(before.length);
  restore(before, row_before_);
  GoTo(row, first_blank);
  SetPen(target[first_blank].pen);
  out_ += caps_.el;
  std::fill(shown_row + first_blank, shown_row + columns_, ErasedCell());
  WriteCells(row, target);
  if (out_.size() - before.length >= written_bytes_.size()) {
    out_.resize(before.length);
    out_ += written_bytes_;
    restore(written, row_written_);
  }
}

void ScreenWriter::WriteCells(int row, const OutCell* target) {
  // Writing the last cell of a terminal that wraps at once would scroll.
  const int width = row == rows_ - 1 && caps_.am && !caps_.xenl ? columns_ - 1 : columns_;
  int c = 0;
  while (c < width) {
    if (shown_[At(row, c)] == target[c]) {
      int next = c;
      while (next < width && shown_[At(row, next)] == target[next]) ++next;
      if (next == width) return;
      PassRightCells(row, target, c, next);
      c = next;
    } else if (target[c].glyph != U' ') {
      c = WriteText(row, target, c, width);
    } else {
      c = WriteBlanks(row, target, c, width);
    }
  }
}

void ScreenWriter::PassRightCells(int row, const OutCell* target, int c, int next) {
  // A few right cells in the pen in force are written again where that is
  // shorter than moving over them (after a line's end, the blanks a line
  // starts with). The moves are asked for only where the cells are not
  // already shorter than any move can be: most stretches are a letter or
  // two.
  if (!pen_) return;
  const bool at_start = row == row_ && c == column_;
  std::size_t bytes = at_start ? 0 : WayTo(row, c).size();
  bool same_pen = true;
  for (int i = c; i < next && same_pen && bytes <= kLongestMove; ++i) {
    const OutCell& cell = target[i];
    if (WidthVaries(cell)) return;
    same_pen = cell.pen == *pen_ && cell.line_drawing == line_drawing_;
    bytes += base::Utf8Size(cell.glyph);
  }
  // A wide glyph goes out whole or not at all.
  if (target[c].width == 0 || target[next - 1].width == 2) return;
  if (same_pen && ((at_start && bytes < shortest_move_) ||
                   (bytes <= kLongestMove && bytes < WayTo(row, next).size()))) {
    GoTo(row, c);
    for (int i = c; i < next; ++i) AppendGlyph(target[i]);
    column_ = next;
  }
}

int ScreenWriter::WriteText(int row, const OutCell* target, int c, int width) {
  // Every changed cell up to the next blank or right cell goes out at
  // once; only blanks can be erased instead.
  int end = c;
  while (end < width && target[end].glyph != U' ' && !(shown_[At(row, end)] == target[end])) ++end;
  // A wide glyph goes out with its right half, right or not; one whose
  // right half falls beyond what may be written is left out. A right half
  // alone is never sent: it has no glyph of its own.
  if (end < width && end > c && target[end].width == 0) ++end;
  if (end > c && target[end - 1].width == 2) --end;
  if (end == c) return c + 1;
  GoTo(row, c);
  // After a glyph whose width terminals disagree on, the cursor is placed
  // anew, so that the rest of the row keeps its columns either way.
  bool placed = true;
  for (int i = c; i < end;) {
    const OutCell& first = target[i];
    if (!placed) {
      column_ = -1;
      GoTo(row, i);
      placed = true;
    }
    if (!pen_ || !(*pen_ == first.pen)) SetPen(first.pen);
    if (first.line_drawing != line_drawing_) SetLineDrawing(first.line_drawing);
    for (; i < end && target[i].pen == first.pen && target[i].line_drawing == first.line_drawing;
         ++i) {
      AppendGlyph(target[i]);
      if (WidthVaries(target[i])) {
        placed = false;
        if (target[i].width == 2 && i + 1 < end) AppendGlyph(target[++i]);
        ++i;
        break;
      }
    }
  }
  std::copy(target + c, target + end, shown_.begin() + static_cast<std::ptrdiff_t>(At(row, c)));
  column_ = placed ? end : -1;
  // A terminal that drew that glyph wider wrote over the cell after it.
  if (!placed && end < width) shown_[At(row, end)].glyph = kUnknown;
  if (end == columns_ && caps_.am && !caps_.xenl) row_ = column_ = -1;
  return end;
}

int ScreenWriter::WriteBlanks(int row, const OutCell* target, int c, int width) {
  const OutCell& cell = target[c];
  int end = c;
  while (end < width && target[end] == cell) ++end;
  // The rest of the row in one blank: erased.
  if (end == columns_ && Erasable(cell) && !caps_.el.empty() &&
      static_cast<std::size_t>(end - c) > caps_.el.size()) {
    GoTo(row, c);
    SetPen(cell.pen);
    out_ += caps_.el;
    for (int i = c; i < columns_; ++i) shown_[At(row, i)] = ErasedCell();
    return columns_;
  }
  while (end > c + 1 && shown_[At(row, end - 1)] == target[end - 1]) --end;
  const int n = end - c;
  GoTo(row, c);
  if (n >= kMinErase && Erasable(cell) && !caps_.ech.empty() && end < width) {
    const std::string erase = Param(caps_.ech, n);
    SetPen(cell.pen);
    if (erase.size() + WayTo(row, end).size() < static_cast<std::size_t>(n)) {
      out_ += erase;
      for (int i = c; i < end; ++i) shown_[At(row, i)] = ErasedCell();
      return end;
    }
  }
  // No rep: emulators that name it in their entry do not all repeat.
  for (int i = c; i < end; ++i) PutGlyph(target[i]);
  for (int i = c; i < end; ++i) shown_[At(row, i)] = target[i];
  column_ = end;
  if (end == columns_ && caps_.am && !caps_.xenl) row_ = column_ = -1;
  return end;
}

// A whole screen in a vector, every row of it to be looked at.
class ScreenWriter::VectorTarget : public ScreenWriter::Target {
 public:
  VectorTarget(const std::vector<OutCell>& cells, int columns, const ClusterTable* clusters)
      : cells_(cells), columns_(columns), clusters_(clusters) {}
  bool Changed(int) const override { return true; }
  const OutCell* Row(int row) override {
    return cells_.data() + static_cast<std::size_t>(row) * columns_;
  }
  std::u32string_view Cluster(uint16_t number) const override {
    return clusters_ != nullptr ? clusters_->At(number) : std::u32string_view{};
  }

 private:
  const std::vector<OutCell>& cells_;
  std::size_t columns_;
  const ClusterTable* clusters_;
};

const std::string& ScreenWriter::Render(const std::vector<OutCell>& target, int cursor_row,
                                        int cursor_column, bool cursor_visible,
                                        const ClusterTable* clusters) {
  if (target.size() != shown_.size()) {
    out_.clear();
    return out_;
  }
  VectorTarget whole(target, columns_, clusters);
  return Render(whole, cursor_row, cursor_column, cursor_visible);
}

void ScreenWriter::Clear(Target& target) {
  // Cleared in the colours most blanks have, where the terminal erases in
  // them. Every row is looked at: all of them are to be written.
  Pen clear_pen;
  std::map<std::pair<int, int>, int> counts;
  int most = 0;
  bool line_drawing = false;
  for (int r = 0; r < rows_; ++r) {
    const OutCell* row = target.Row(r);
    for (int c = 0; c < columns_; ++c) {
      line_drawing = line_drawing || row[c].line_drawing;
      if (!caps_.bce || !Erasable(row[c])) continue;
      const int count = ++counts[{row[c].pen.fg, row[c].pen.bg}];
      if (count > most) {
        most = count;
        clear_pen = row[c].pen;
      }
    }
  }
  if (!caps_.enacs.empty() && line_drawing) out_ += caps_.enacs;
  SetPen(clear_pen);
  SetLineDrawing(false);
  pending_.clear();
  std::fill(in_sync_.begin(), in_sync_.end(), false);
  if (caps_.clear.empty()) {
    // Nothing to clear with: every cell is written.
    std::fill(shown_.begin(), shown_.end(), OutCell{kUnknown, false, {}});
  } else {
    out_ += caps_.clear;
    std::fill(shown_.begin(), shown_.end(), ErasedCell());
    row_ = column_ = 0;
  }
  cleared_ = true;
}

void ScreenWriter::FindChanges(Target& target) {
  changes_.resize(static_cast<std::size_t>(rows_));
  for (int r = 0; r < rows_; ++r) {
    RowChange& change = changes_[static_cast<std::size_t>(r)];
    change = {columns_, nullptr, true};
    if (in_sync_[static_cast<std::size_t>(r)] && !target.Changed(r)) continue;
    const OutCell* row = target.Row(r);
    int c = 0;
    while (c < columns_ && shown_[At(r, c)] == row[c]) ++c;
    if (c == columns_) {
      in_sync_[static_cast<std::size_t>(r)] = true;
      continue;
    }
    change.first = c;
    change.cells = row;
  }
}

void ScreenWriter::WriteChangedRows(bool pen_only) {
  // Rows in the pen in force go first, so that it need not be set and set
  // back: each time the first that starts in the pen left by the last,
  // else the first.
  for (;;) {
    int pick = -1;
    for (int r = 0; r < rows_; ++r) {
      const RowChange& change = changes_[static_cast<std::size_t>(r)];
      if (change.cells == nullptr || !change.eligible) continue;
      if (pen_ && change.cells[change.first].pen == *pen_) {
        pick = r;
        break;
      }
      if (pick < 0 && !pen_only) pick = r;
    }
    if (pick < 0) return;
    RowChange& change = changes_[static_cast<std::size_t>(pick)];
    const OutCell* row = change.cells;
    WriteRow(pick, row);
    change.cells = nullptr;
    in_sync_[static_cast<std::size_t>(pick)] =
        std::equal(row, row + columns_, shown_.begin() + static_cast<std::ptrdiff_t>(At(pick, 0)));
  }
}

const std::string& ScreenWriter::Render(Target& target, int cursor_row, int cursor_column,
                                        bool cursor_visible) {
  out_.clear();  // its room is kept from one render to the next
  target_ = &target;
  if (!cursor_visible && cursor_visible_ != 0) {
    out_ += caps_.civis;
    cursor_visible_ = 0;
  }
  if (!cleared_) Clear(target);
  // Before any scroll, those rows no scroll moves that start in the pen in
  // force; then the rest. Only rows that may have changed, or that the
  // terminal does not show as they were, are looked at.
  if (!pending_.empty()) {
    FindChanges(target);
    for (int r = 0; r < rows_; ++r) {
      changes_[static_cast<std::size_t>(r)].eligible = std::none_of(
          pending_.begin(), pending_.end(),
          [&](const PendingScroll& scroll) { return r >= scroll.top && r <= scroll.bottom; });
    }
    WriteChangedRows(true);
  }
  // A single scroll is made only where it saves bytes; without it the rows
  // it would have moved are to be written where they now stand.
  for (const PendingScroll& scroll : pending_) {
    if (pending_.size() > 1 || ScrollPays(scroll, target)) {
      ApplyScroll(scroll, target);
      continue;
    }
    for (int r = std::max(scroll.top, 0); r <= std::min(scroll.bottom, rows_ - 1); ++r) {
      in_sync_[static_cast<std::size_t>(r)] = false;
    }
  }
  pending_.clear();
  FindChanges(target);
  WriteChangedRows(false);
  if (cursor_visible) {
    GoTo(std::clamp(cursor_row, 0, rows_ - 1), std::clamp(cursor_column, 0, columns_ - 1));
    if (cursor_visible_ != 1) {
      out_ += caps_.cnorm;
      cursor_visible_ = 1;
    }
  }
  target_ = nullptr;
  return out_;
}

std::string ScreenWriter::Leave() {
  out_.clear();
  if (line_drawing_) out_ += caps_.rmacs;
  out_ += caps_.sgr0;
  if (cursor_visible_ != 1) out_ += caps_.cnorm;
  GoTo(rows_ - 1, 0);
  std::fill(shown_.begin(), shown_.end(), OutCell{kUnknown, false, {}});
  Invalidate();
  line_drawing_ = false;
  return std::move(out_);
}

}  // namespace quire::console::curses

// Bytes written to the terminal per key: the reader against Debian's less on
// the same text, in pseudo-terminals of 80x25, and both against the least
// that the screen change could cost on that terminal type.
//
//   terminal_bytes [--repeats N] [--term TYPE]... [--reader PATH] [--text PATH]
//
// Each program is started anew for every repeat and given the same keys, as
// the terminal type's entry spells them (both programs turn the keypad's
// transmit mode on); a key's bytes are all that arrive until the output has
// been quiet for a while. The median of the repeats is printed.
//
// The minimum is a model, not a search: from the reader's screen before and
// after the key (libvterm's cells), the cheapest of scrolling the rows that
// moved (delete and insert lines, or a scroll region and line feeds) and not
// scrolling, plus, for every row still different, the shortest cursor move
// to each changed run, its glyphs (UTF-8) or the right cells between runs
// written again, one combined SGR wherever the colours or renditions change
// (each row's first is free, as if the rows could be taken in the order of
// their colours), erase to the end of the line, erase or repeat characters
// where the entry has them and a blank may be erased in its colours (the
// default colours, or any with back-colour erase). Clearing the screen
// first is one more way. The start-up also counts entering the alternate
// screen, the keypad mode and hiding the cursor.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/curses/terminfo_entry.h"
#include "pty_terminal.h"

namespace {

using quire::e2e::Colour;
using quire::e2e::Millis;
using quire::e2e::PtyOptions;
using quire::e2e::PtyTerminal;
using quire::e2e::ScreenCell;

constexpr int kWidth = 80;
constexpr int kHeight = 25;

// --- The terminal type's entry ---------------------------------------------

struct Entry {
  std::map<std::string, std::string, std::less<>> strings;  // without padding
  bool bce = false;

  const std::string* Find(std::string_view name) const {
    auto it = strings.find(name);
    return it == strings.end() || it->second.empty() ? nullptr : &it->second;
  }
  std::string Param(std::string_view name, int a, int b = 0) const {
    const std::string* s = Find(name);
    return s == nullptr ? std::string() : quire::console::curses::Expand(*s, a, b);
  }
  // A repeated character's cost: the character and rep's parameters.
  std::optional<std::size_t> RepCost(int count) const {
    if (Find("rep") == nullptr) return std::nullopt;
    return Param("rep", 'x', count).size();
  }
};

Entry ReadEntry(const std::string& type) {
  Entry entry;
  const auto terminfo = quire::console::curses::TerminfoEntry::FromDatabase(type);
  if (terminfo == nullptr) {
    std::fprintf(stderr, "terminal_bytes: no terminfo entry for %s\n", type.c_str());
    std::exit(1);
  }
  for (const char* name :
       {"cup",   "hpa",   "vpa",  "cuf",   "cuf1",  "cud",   "cud1", "cr",  "csr",  "ind",
        "indn",  "ri",    "rin",  "il",    "il1",   "dl",    "dl1",  "el",  "ech",  "rep",
        "clear", "smcup", "smkx", "civis", "kcud1", "kcuu1", "knp",  "kpp", "kend", "khome"}) {
    entry.strings[name] = terminfo->String(name);
  }
  entry.bce = terminfo->Flag("bce");
  return entry;
}

// --- Screens ------------------------------------------------------------------

struct Pen {
  Colour fg, bg;
  bool bold = false, underline = false, italic = false, blink = false, reverse = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct Glyph {
  char32_t ch = U' ';
  Pen pen;
  // What shows: a blank's letter colour does not, unless underlined or
  // reversed.
  friend bool operator==(const Glyph& a, const Glyph& b) {
    if (a.ch != b.ch) return false;
    if (a.ch == U' ' && !a.pen.underline && !a.pen.reverse) {
      Pen pa = a.pen, pb = b.pen;
      pa.fg = pb.fg = Colour::Default();
      pa.bold = pb.bold = false;
      pa.italic = pb.italic = false;
      pa.blink = pb.blink = false;
      return pa == pb;
    }
    return a.pen == b.pen;
  }
};

using Row = std::vector<Glyph>;
using Screen = std::vector<Row>;

Screen Capture(const PtyTerminal& t) {
  Screen screen(kHeight, Row(kWidth));
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const ScreenCell cell = t.CellAt(c + 1, r + 1);
      Glyph& g = screen[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      g.ch = cell.glyph == 0 ? U' ' : cell.glyph;
      g.pen = {cell.foreground, cell.background, cell.bold,   cell.underline,
               cell.italic,     cell.blink,      cell.reverse};
    }
  }
  return screen;
}

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The ECMA-48 parameters that set one colour.
std::string ColourParameter(const Colour& c, bool foreground) {
  if (c.kind == Colour::Kind::kDefault) return foreground ? "39" : "49";
  if (c.kind == Colour::Kind::kIndexed) {
    if (c.index < 8) return std::to_string((foreground ? 30 : 40) + c.index);
    if (c.index < 16) return std::to_string((foreground ? 90 : 100) + c.index - 8);
    return (foreground ? "38;5;" : "48;5;") + std::to_string(c.index);
  }
  return (foreground ? "38;2;" : "48;2;") + std::to_string(c.red) + ";" + std::to_string(c.green) +
         ";" + std::to_string(c.blue);
}

// The shortest single SGR from one pen to another: either only what
// changed, or a reset and all that is set.
std::size_t SgrCost(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  auto length = [](const std::vector<std::string>& params) {
    std::size_t n = 3 + (params.empty() ? 0 : params.size() - 1);
    for (const std::string& p : params) n += p.size();
    return n;
  };
  std::vector<std::string> changed, reset = {"0"};
  const struct {
    bool Pen::*flag;
    const char* on;
    const char* off;
  } flags[] = {{&Pen::bold, "1", "22"},
               {&Pen::underline, "4", "24"},
               {&Pen::italic, "3", "23"},
               {&Pen::blink, "5", "25"},
               {&Pen::reverse, "7", "27"}};
  for (const auto& f : flags) {
    if (from.*f.flag != to.*f.flag) changed.push_back(to.*f.flag ? f.on : f.off);
    if (to.*f.flag) reset.push_back(f.on);
  }
  if (!(from.fg == to.fg)) changed.push_back(ColourParameter(to.fg, true));
  if (!(from.bg == to.bg)) changed.push_back(ColourParameter(to.bg, false));
  if (to.fg.kind != Colour::Kind::kDefault) reset.push_back(ColourParameter(to.fg, true));
  if (to.bg.kind != Colour::Kind::kDefault) reset.push_back(ColourParameter(to.bg, false));
  return std::min(length(changed), length(reset));
}

bool Plain(const Pen& p) { return !p.bold && !p.underline && !p.italic && !p.blink && !p.reverse; }

// Whether an erase with pen `p` leaves a blank that shows `g`.
bool Erasable(const Entry& e, const Glyph& g) {
  return g.ch == U' ' && Plain(g.pen) &&
         (e.bce ||
          (g.pen.fg.kind == Colour::Kind::kDefault && g.pen.bg.kind == Colour::Kind::kDefault));
}

// --- The minimum ------------------------------------------------------------

struct Cursor {
  int row = -1;  // 0-based; -1: unknown
  int column = 0;
};

// The shortest move the entry allows from `from` to (row, column), 0-based.
// A standard cup may leave out a column of 1 (and both, at home).
std::size_t MoveCost(const Entry& e, Cursor from, int row, int column) {
  if (from.row == row && from.column == column) return 0;
  std::size_t best = e.Param("cup", row, column).size();
  if (const std::string* cup = e.Find("cup"); cup != nullptr && *cup == "\033[%i%p1%d;%p2%dH") {
    best = column == 0 ? (row == 0 ? 3 : 3 + std::to_string(row + 1).size()) : best;
  }
  if (from.row < 0) return best;
  if (from.column == kWidth) {
    // Past the last column (am with xenl): a carriage return still knows
    // where it goes.
    if (from.row == row && e.Find("hpa")) best = std::min(best, e.Param("hpa", column).size());
    if (column == 0 && (row == from.row || row == from.row + 1)) {
      best = std::min<std::size_t>(best, row == from.row ? 1 : 2);
    }
    return best;
  }
  if (from.row == row) {
    if (e.Find("hpa")) best = std::min(best, e.Param("hpa", column).size());
    if (column == 0) best = std::min<std::size_t>(best, 1);  // cr
    if (column > from.column && e.Find("cuf")) {
      best = std::min(best, e.Param("cuf", column - from.column).size());
    }
  }
  if (from.column == column && e.Find("vpa")) best = std::min(best, e.Param("vpa", row).size());
  if (row == from.row + 1 && column == 0) best = std::min<std::size_t>(best, 2);            // cr lf
  if (row == from.row + 1 && column == from.column) best = std::min<std::size_t>(best, 1);  // lf
  return best;
}

// What writing `target` over `shown` on one row costs; moves the cursor.
std::size_t RowCost(const Entry& e, const Row& shown, const Row& target, int row, Cursor& cursor) {
  std::size_t cost = 0;
  int c = 0;
  const Pen* pen = nullptr;  // the first pen is free
  while (c < kWidth) {
    const auto at = [&](int i) { return static_cast<std::size_t>(i); };
    if (shown[at(c)] == target[at(c)]) {
      // Right cells before the next wrong one: moved over, or written again
      // where that is shorter.
      int next = c;
      while (next < kWidth && shown[at(next)] == target[at(next)]) ++next;
      if (next == kWidth) break;
      if (cursor.row == row && cursor.column == c && pen != nullptr) {
        std::size_t rewrite = 0;
        const Pen* p = pen;
        for (int i = c; i < next; ++i) {
          rewrite += SgrCost(*p, target[at(i)].pen) + Utf8Length(target[at(i)].ch);
          p = &target[at(i)].pen;
        }
        if (rewrite <= MoveCost(e, cursor, row, next)) {
          cost += rewrite;
          pen = p;
          cursor = {row, next};
        }
      }
      c = next;
      continue;
    }
    // The end of the row in one erasable blank: erase to its end.
    int blank_end = c;
    while (blank_end < kWidth && target[at(blank_end)] == target[at(c)]) ++blank_end;
    const bool erasable = Erasable(e, target[at(c)]);
    const int run = blank_end - c;
    // Skipping a stretch of right cells: a move, or rewriting them.
    cost += MoveCost(e, cursor, row, c);
    cursor = {row, c};
    if (pen == nullptr || !(*pen == target[at(c)].pen)) {
      if (pen != nullptr) cost += SgrCost(*pen, target[at(c)].pen);
      pen = &target[at(c)].pen;
    }
    if (erasable && blank_end == kWidth && e.Find("el") && run > 3) {
      cost += e.Find("el")->size();
      return cost;
    }
    // Else the run need not cover the right cells at its end.
    while (blank_end > c + 1 && shown[at(blank_end - 1)] == target[at(blank_end - 1)]) --blank_end;
    const int written_run = blank_end - c;
    std::size_t written = static_cast<std::size_t>(written_run) * Utf8Length(target[at(c)].ch);
    if (const auto rep = e.RepCost(written_run); rep && *rep < written) written = *rep;
    if (erasable && e.Find("ech") && blank_end < kWidth) {
      const std::size_t erase =
          e.Param("ech", written_run).size() + e.Param("cuf", written_run).size();
      written = std::min(written, erase);
    }
    cost += written;
    c = blank_end;
    cursor = {row, c};
  }
  return cost;
}

std::size_t WriteCost(const Entry& e, const Screen& shown, const Screen& target, Cursor cursor) {
  std::size_t cost = 0;
  for (int r = 0; r < kHeight; ++r) {
    const auto i = static_cast<std::size_t>(r);
    if (shown[i] != target[i]) cost += RowCost(e, shown[i], target[i], r, cursor);
  }
  return cost;
}

bool BlankRow(const Row& row) {
  return std::all_of(row.begin(), row.end(), [](const Glyph& g) { return g.ch == U' '; });
}

// The cheapest way the entry has to move rows top..bottom (0-based) by
// `lines` (positive: up, as a Down key moves the text).
std::size_t ScrollCost(const Entry& e, int top, int bottom, int lines) {
  const int n = std::abs(lines);
  std::size_t best = SIZE_MAX;
  auto repeat = [&](std::string_view one, std::string_view many) -> std::optional<std::size_t> {
    std::optional<std::size_t> c;
    if (e.Find(many)) c = e.Param(many, n).size();
    if (const std::string* s = e.Find(one)) c = std::min(c.value_or(SIZE_MAX), s->size() * n);
    return c;
  };
  // Delete lines at one end of the region, insert as many at the other.
  const auto del = repeat("dl1", "dl");
  const auto ins = repeat("il1", "il");
  if (del && ins) {
    const int del_row = lines > 0 ? top : bottom - n + 1;
    const int ins_row = lines > 0 ? bottom - n + 1 : top;
    std::size_t c = MoveCost(e, {}, del_row, 0) + *del;
    if (bottom < kHeight - 1 || lines < 0) c += MoveCost(e, {}, ins_row, 0) + *ins;
    best = std::min(best, c);
  }
  // A scroll region, line feeds or reverse ones at its edge, the region reset.
  if (e.Find("csr")) {
    const auto feed = lines > 0 ? repeat("ind", "indn") : repeat("ri", "rin");
    if (feed) {
      std::size_t c = MoveCost(e, {}, lines > 0 ? bottom : top, 0) + *feed;
      if (top != 0 || bottom != kHeight - 1) {
        c += e.Param("csr", top, bottom).size() + e.Param("csr", 0, kHeight - 1).size();
      }
      best = std::min(best, c);
    }
  }
  return best;
}

std::size_t MinimumBytes(const Entry& e, const Screen& before, const Screen& after) {
  std::size_t best = WriteCost(e, before, after, {});
  // Clearing the screen first, in the colours of most of the blanks where
  // the terminal erases in them.
  if (const std::string* clear = e.Find("clear")) {
    std::map<std::string, std::pair<int, Pen>> blanks;
    for (const Row& row : after) {
      for (const Glyph& g : row) {
        if (g.ch != U' ' || !Plain(g.pen) || !Erasable(e, g)) continue;
        auto& [count, pen] =
            blanks[ColourParameter(g.pen.fg, true) + ";" + ColourParameter(g.pen.bg, false)];
        ++count;
        pen = g.pen;
      }
    }
    Pen pen;
    int most = 0;
    for (const auto& [key, entry] : blanks) {
      if (entry.first > most) most = entry.first, pen = entry.second;
    }
    const Screen cleared(kHeight, Row(kWidth, Glyph{U' ', pen}));
    best = std::min(best, clear->size() + WriteCost(e, cleared, after, {0, 0}));
  }
  // The shift that keeps the most rows of text, as one region.
  for (int s = -(kHeight - 2); s <= kHeight - 2; ++s) {
    if (s == 0) continue;
    int first = -1, last = -1;
    for (int r = 0; r < kHeight; ++r) {
      const int from = r + s;
      if (from < 0 || from >= kHeight) continue;
      const auto ri = static_cast<std::size_t>(r), fi = static_cast<std::size_t>(from);
      const bool kept = after[ri] == before[fi] && !BlankRow(after[ri]) && after[ri] != before[ri];
      if (kept && first < 0) first = r;
      if (kept) last = r;
    }
    if (first < 0) continue;
    const int top = s > 0 ? first : first + s;
    const int bottom = s > 0 ? last + s : last;
    Screen shown = before;
    for (int r = top; r <= bottom; ++r) {
      const int from = r + s;
      const auto ri = static_cast<std::size_t>(r);
      if (from >= top && from <= bottom) {
        shown[ri] = before[static_cast<std::size_t>(from)];
      } else {
        // A new line is blank, in the colours of the row to come where the
        // terminal erases in the current ones.
        Glyph blank;
        if (e.bce) blank.pen = {after[ri].back().pen.fg, after[ri].back().pen.bg};
        shown[ri] = Row(kWidth, blank);
      }
    }
    const std::size_t scroll = ScrollCost(e, top, bottom, s);
    if (scroll == SIZE_MAX) continue;
    best = std::min(best, scroll + WriteCost(e, shown, after, {}));
  }
  return best;
}

// --- Sessions -----------------------------------------------------------------

struct Step {
  std::string name;
  std::string bytes;  // what the terminal sends for the key; empty: the start-up
};

struct Session {
  std::vector<std::size_t> bytes;  // per step
  std::vector<Screen> screens;     // after each step, the blank screen first
};

Session Run(const std::vector<std::string>& argv, const std::string& type,
            const std::vector<Step>& steps) {
  PtyOptions options;
  options.argv = argv;
  options.columns = kWidth;
  options.rows = kHeight;
  options.term = type;
  options.environment = {{"ESCDELAY", "25"}, {"LESS", ""},          {"LESSOPEN", ""},
                         {"LESSCLOSE", ""},  {"LESSHISTFILE", "-"}, {"LESSKEYIN", "/dev/null"}};
  PtyTerminal t(options);
  Session session;
  session.screens.push_back(Screen(kHeight, Row(kWidth)));
  std::size_t seen = 0;
  for (const Step& step : steps) {
    if (step.bytes.empty()) {
      t.Settle(Millis(400), Millis(8000));
    } else {
      t.Send(step.bytes);
      t.Settle(Millis(200), Millis(5000));
    }
    session.bytes.push_back(t.BytesWritten() - seen);
    seen = t.BytesWritten();
    session.screens.push_back(Capture(t));
  }
  t.Send("q");
  (void)t.Wait(Millis(2000));
  return session;
}

std::size_t Median(std::vector<std::size_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Ratio(std::size_t a, std::size_t b) {
  if (b == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(a) / static_cast<double>(b));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  std::vector<std::string> types;
  std::string reader = QUIRE_BENCH_READER;
  std::string text = QUIRE_BENCH_TEXT;
  std::string less = "/usr/bin/less";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--repeats" && has_value) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--term" && has_value) {
      types.emplace_back(argv[++i]);
    } else if (arg == "--reader" && has_value) {
      reader = argv[++i];
    } else if (arg == "--text" && has_value) {
      text = argv[++i];
    } else if (arg == "--less" && has_value) {
      less = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: terminal_bytes [--repeats N] [--term TYPE]... [--reader PATH] "
                   "[--text PATH] [--less PATH]\n");
      return 2;
    }
  }
  if (types.empty()) types = {"xterm-256color", "tmux-256color", "linux"};
  const bool with_less = std::filesystem::exists(less);
  if (!with_less)
    std::fprintf(stderr, "terminal_bytes: no %s; the less column stays empty\n", less.c_str());
  // less shows the file's name in its prompt: it gets the name alone, in
  // the file's own folder, as someone would type it, so that the length of
  // the build tree's path does not count in its bytes.
  std::error_code error;
  const std::filesystem::path text_path = std::filesystem::absolute(text, error);
  reader = std::filesystem::absolute(reader, error).string();
  if (with_less) less = std::filesystem::absolute(less, error).string();
  std::filesystem::current_path(text_path.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "terminal_bytes: cannot go to the folder of %s: %s\n", text.c_str(),
                 error.message().c_str());
    return 1;
  }
  const std::string text_name = text_path.filename().string();

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
  std::printf("Bytes per key, %dx%d, ESCDELAY=25, median of %d, %s\n\n", kWidth, kHeight, repeats,
              date);
  std::printf("| TERM | key | less | quire | quire/less | minimum | quire/minimum |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const std::string& type : types) {
    const Entry entry = ReadEntry(type);
    std::vector<Step> steps = {{"start-up", ""}};
    for (const auto& [name, cap] : {std::pair{"Down", "kcud1"},
                                    {"Up", "kcuu1"},
                                    {"PgDn", "knp"},
                                    {"PgUp", "kpp"},
                                    {"End", "kend"},
                                    {"Home", "khome"}}) {
      if (const std::string* bytes = entry.Find(cap)) steps.push_back({name, *bytes});
    }
    std::vector<std::vector<std::size_t>> quire_bytes(steps.size()), less_bytes(steps.size());
    std::vector<Screen> screens;
    for (int run = 0; run < repeats; ++run) {
      Session q = Run({reader}, type, steps);
      for (std::size_t k = 0; k < steps.size(); ++k) quire_bytes[k].push_back(q.bytes[k]);
      if (screens.empty()) screens = q.screens;
      if (with_less) {
        Session l = Run({less, text_name}, type, steps);
        for (std::size_t k = 0; k < steps.size(); ++k) less_bytes[k].push_back(l.bytes[k]);
      }
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
      std::size_t minimum = MinimumBytes(entry, screens[k], screens[k + 1]);
      if (k == 0) {
        for (const char* mode : {"smcup", "smkx", "civis"}) {
          if (const std::string* s = entry.Find(mode)) minimum += s->size();
        }
      }
      const std::size_t q = Median(quire_bytes[k]);
      const std::string l = with_less ? std::to_string(Median(less_bytes[k])) : "-";
      std::printf("| %s | %s | %s | %zu | %s | %zu | %s |\n", k == 0 ? type.c_str() : "",
                  steps[k].name.c_str(), l.c_str(), q,
                  with_less ? Ratio(q, Median(less_bytes[k])).c_str() : "-", minimum,
                  Ratio(q, minimum).c_str());
    }
  }
  return 0;
}

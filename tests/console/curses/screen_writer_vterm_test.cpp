// The screen writer against a terminal: long seeded runs of screens and
// scrolls, its bytes fed to libvterm, every cell compared with the screen
// it was to show. What the tables pin byte for byte, this holds for the
// sequences no table lists: that the writer's picture of the terminal
// never parts from the terminal's.

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>
#include <vector>

#include "console/curses/screen_writer.h"
#include "console/curses/terminal_caps.h"
#include "entry_of.h"

namespace quire::console::curses {
namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 10;

struct RunCase {
  const char* type;
  int colours;  // 0: renditions only
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.type; }

class ScreenWriterVtermTest : public ::testing::TestWithParam<RunCase> {};

// One writer and one libvterm terminal live through the whole run, so an error in the writer's
// record of the terminal can surface many steps after it arose. The vector `screen` is the model:
// each step changes it, renders it, feeds the bytes to the terminal and compares all 800 cells.
TEST_P(ScreenWriterVtermTest, TheTerminalShowsEveryScreen) {
  const RunCase& run = GetParam();
  const Capabilities caps = EntryOf(run.type);
  ScreenWriter writer(caps, kWidth, kHeight);
  VTerm* vt = vterm_new(kHeight, kWidth);
  // Without UTF-8 the multi-byte letters in `words` would be read as several characters each.
  vterm_set_utf8(vt, 1);
  VTermScreen* vts = vterm_obtain_screen(vt);
  vterm_screen_reset(vts, 1);

  // The seed is fixed, and the standard defines mt19937's output exactly. Taking a remainder,
  // rather than using a library distribution whose results vary, keeps the same run everywhere and
  // makes a reported step number reproducible.
  std::mt19937 random(20261223);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Pen> pens;
  if (run.colours > 0) {
    // -1 stands for the terminal's default colour. The remainder keeps its sign in C++, so -1 % 8
    // is still -1, and the other numbers are below 8 and pass unchanged with 8 or 16 colours.
    for (const auto& [fg, bg] : {std::pair{0, 7}, {7, 0}, {3, 4}, {7, 4}, {-1, -1}, {1, 0}}) {
      pens.push_back(
          Pen{static_cast<int8_t>(fg % run.colours), static_cast<int8_t>(bg % run.colours)});
    }
    Pen bold = pens[1];
    bold.bold = true;
    pens.push_back(bold);
  } else {
    Pen reverse, underline, bold;
    reverse.reverse = true;
    underline.underline = true;
    bold.bold = true;
    pens = {Pen{}, reverse, underline, bold};
  }
  // Empty where the entry offers no letter for the horizontal line; scribble then draws letters
  // only.
  const std::optional<char> hline = LineDrawingLetter(caps, 'q');
  const std::u32string words = U"abcdefghijklmnopqrstuvwxyz é€│";

  std::vector<OutCell> screen(static_cast<std::size_t>(kWidth * kHeight),
                              OutCell{U' ', false, pens[1 % pens.size()]});
  auto at = [&](int r, int c) -> OutCell& {
    return screen[static_cast<std::size_t>(r * kWidth + c)];
  };
  // Replaces a whole row: blanks in one pen, then words of 1 to 9 cells with gaps of 0 to 11, a
  // quarter of them given a freshly picked pen. The gaps leave runs of blanks, inside the row and
  // often at its end, which a writer may erase or jump over instead of sending.
  auto scribble = [&](int r) {
    const Pen pen = pens[static_cast<std::size_t>(pick(static_cast<int>(pens.size())))];
    for (int c = 0; c < kWidth; ++c) at(r, c) = OutCell{U' ', false, pen};
    int c = pick(8);
    while (c < kWidth - 1 && pick(6) != 0) {
      const Pen word_pen =
          pick(4) == 0 ? pens[static_cast<std::size_t>(pick(static_cast<int>(pens.size())))] : pen;
      // A word stops at the right edge. The gap added after it may carry c past the width, which
      // only ends the outer loop.
      for (int n = 1 + pick(9); n > 0 && c < kWidth; --n, ++c) {
        if (hline && pick(12) == 0) {
          at(r, c) = OutCell{static_cast<unsigned char>(*hline), true, word_pen};
        } else {
          at(r, c) = OutCell{words[static_cast<std::size_t>(pick(static_cast<int>(words.size())))],
                             false, word_pen};
        }
      }
      c += pick(12);
    }
  };
  for (int r = 0; r < kHeight; ++r) scribble(r);

  // The rows changed since the last Render, as the console marks them:
  // those written, and those that came in with a scroll.
  std::vector<bool> changed(kHeight, true);
  // Holds references to the model and its change flags, so both must outlive it; Row hands out a
  // pointer straight into the model's cells.
  class DirtyRows : public ScreenWriter::Target {
   public:
    DirtyRows(const std::vector<OutCell>& cells, const std::vector<bool>& changed)
        : cells_(cells), changed_(changed) {}
    bool Changed(int row) const override { return changed_[static_cast<std::size_t>(row)]; }
    const OutCell* Row(int row) override {
      return cells_.data() + static_cast<std::size_t>(row * kWidth);
    }

   private:
    const std::vector<OutCell>& cells_;
    const std::vector<bool>& changed_;
  };
  auto write = [&](int r) {
    scribble(r);
    changed[static_cast<std::size_t>(r)] = true;
  };

  for (int step = 0; step < 400; ++step) {
    // Half the steps scroll, a sixth rewrite every row, and a third rewrite one to three rows,
    // possibly the same one twice.
    const int what = pick(6);
    if (what <= 2) {
      // A scroll of a region, mostly by one line, the new lines written.
      const int top = pick(3);
      const int bottom = kHeight - 1 - pick(3);
      // n is at most bottom - top, so at least one row of the region survives the scroll. With top
      // 2 and bottom 7 the region has six rows and moves by five at most.
      const int n = pick(3) == 0 ? 1 + pick(bottom - top) : 1;
      const int shift = pick(2) == 0 ? n : -n;
      if (shift > 0) {
        // Rows moving down are copied from the bottom up, so each is read before it is
        // overwritten: for rows 0 to 9 and n = 1, row 9 takes row 8 first, row 1 takes row 0 last,
        // and row 0 is then written anew.
        for (int r = bottom; r >= top + n; --r) {
          for (int c = 0; c < kWidth; ++c) at(r, c) = at(r - n, c);
        }
        for (int r = top; r < top + n; ++r) write(r);
      } else {
        // Moving up needs the opposite order, top row first, for the same reason.
        for (int r = top; r <= bottom - n; ++r) {
          for (int c = 0; c < kWidth; ++c) at(r, c) = at(r + n, c);
        }
        for (int r = bottom - n + 1; r <= bottom; ++r) write(r);
      }
      // The hint comes before Render and has the sign of the model's move, positive for down. Rows
      // that merely moved are not marked changed, so the writer has to account for them from this
      // call.
      writer.Scroll(top, bottom, shift);
      // Now and then the moved rows are drawn again as they were, as a
      // page move draws them.
      if (pick(2) == 0) {
        for (int r = top; r <= bottom; ++r) changed[static_cast<std::size_t>(r)] = true;
      }
    } else if (what == 3) {
      for (int r = 0; r < kHeight; ++r) write(r);
    } else {
      for (int n = 1 + pick(3); n > 0; --n) write(pick(kHeight));
    }
    const bool visible = pick(3) == 0;
    const int cursor_row = pick(kHeight), cursor_column = pick(kWidth);
    std::string bytes;
    // Both forms of Render take turns on the same writer, so each must leave its state fit for the
    // other.
    if (step % 2 == 0) {
      DirtyRows target(screen, changed);
      bytes = writer.Render(target, cursor_row, cursor_column, visible);
    } else {
      bytes = writer.Render(screen, cursor_row, cursor_column, visible);
    }
    // The flags cover one step only; clearing them here lets the next step mark just its own rows.
    std::fill(changed.begin(), changed.end(), false);
    vterm_input_write(vt, bytes.data(), bytes.size());

    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(vts, VTermPos{r, c}, &cell);
        const OutCell& want = at(r, c);
        // libvterm reports an erased or untouched cell as 0, which looks the same as a written
        // space.
        char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        char32_t want_glyph = want.glyph;
        // The model stores the terminal's letter for the line, while libvterm reports the
        // character that letter draws.
        if (want.line_drawing) want_glyph = U'─';
        // Gives colours in the pens' numbering: -1 for the default, otherwise the palette index. A
        // direct RGB colour becomes -2, which no pen holds, so it fails the comparison.
        auto colour = [](const VTermColor& v, bool fg) -> int {
          if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&v) : VTERM_COLOR_IS_DEFAULT_BG(&v)) return -1;
          return VTERM_COLOR_IS_INDEXED(&v) ? v.indexed.idx : -2;
        };
        // What shows: a blank's letter colour does not, unless reversed
        // or underlined.
        const bool blank = want_glyph == U' ' && !want.pen.reverse && !want.pen.underline;
        const bool same = glyph == want_glyph && colour(cell.bg, false) == want.pen.bg &&
                          (blank || (colour(cell.fg, true) == want.pen.fg &&
                                     (cell.attrs.bold != 0) == want.pen.bold &&
                                     (cell.attrs.blink != 0) == want.pen.blink)) &&
                          (cell.attrs.reverse != 0) == want.pen.reverse &&
                          (cell.attrs.underline != 0) == want.pen.underline;
        ASSERT_TRUE(same) << run.type << " step " << step << " row " << r << " column " << c
                          << ": shows U+" << std::hex << static_cast<uint32_t>(glyph) << " fg "
                          << std::dec << colour(cell.fg, true) << " bg " << colour(cell.bg, false)
                          << ", wants U+" << std::hex << static_cast<uint32_t>(want_glyph) << " fg "
                          << std::dec << int{want.pen.fg} << " bg " << int{want.pen.bg}
                          << " (reverse " << cell.attrs.reverse << "/" << want.pen.reverse
                          << ", underline " << cell.attrs.underline << "/" << want.pen.underline
                          << ", bold " << cell.attrs.bold << "/" << want.pen.bold << ")";
      }
    }
    // A hidden cursor may be left anywhere, so its place is checked only when it was asked to
    // show.
    if (visible) {
      VTermPos cursor;
      vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
      ASSERT_EQ(cursor.row, cursor_row) << run.type << " step " << step;
      ASSERT_EQ(cursor.col, cursor_column) << run.type << " step " << step;
    }
  }
  vterm_free(vt);
}

INSTANTIATE_TEST_SUITE_P(Types, ScreenWriterVtermTest,
                         ::testing::Values(RunCase{"xterm-256color", 16},
                                           RunCase{"tmux-256color", 16}, RunCase{"linux", 8},
                                           RunCase{"xterm-color", 8}, RunCase{"vt100", 0}),
                         [](const auto& param_info) {
                           // Test names may not contain a hyphen, so xterm-256color becomes
                           // xterm_256color.
                           std::string name = param_info.param.type;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quire::console::curses

#include "console/curses/screen_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/curses/terminal_caps.h"
#include "entry_of.h"

namespace quire::console::curses {
namespace {

constexpr int kWidth = 80;
constexpr Pen kBar = {0, 7};   // black on light grey
constexpr Pen kText = {7, 0};  // light grey on black

struct Screen {
  explicit Screen(int height, Pen pen = kText)
      : rows(height), cells(static_cast<std::size_t>(kWidth * height), OutCell{U' ', false, pen}) {}
  Screen& Put(int row, int column, std::string_view text, Pen pen, bool line_drawing = false) {
    for (char c : text) {
      cells[static_cast<std::size_t>(row * kWidth + column++)] =
          OutCell{static_cast<unsigned char>(c), line_drawing, pen};
    }
    return *this;
  }
  Screen& Fill(int row, Pen pen) {
    for (int c = 0; c < kWidth; ++c) cells[static_cast<std::size_t>(row * kWidth + c)].pen = pen;
    return *this;
  }
  int rows;
  std::vector<OutCell> cells;
};

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Two screens in a row, the second after an optional scroll hint; the bytes
// of the second (of the first where `first_only`).
struct WriterCase {
  const char* name;
  std::string type;
  Screen first;
  std::optional<Screen> second;
  int scroll_top = 0, scroll_bottom = -1, scroll_lines = 0;
  std::string bytes;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name << " on " << c.type; }

std::string Visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 033) {
      out += "\\E";
    } else if (c < 0x20) {
      out += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

class ScreenWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ScreenWriterTest, SendsTheseBytes) {
  const WriterCase& c = GetParam();
  ScreenWriter writer(EntryOf(c.type), kWidth, c.first.rows);
  std::string bytes = writer.Render(c.first.cells, 0, 0, false);
  if (c.second) {
    if (c.scroll_lines != 0) writer.Scroll(c.scroll_top, c.scroll_bottom, c.scroll_lines);
    bytes = writer.Render(c.second->cells, 0, 0, false);
  }
  EXPECT_EQ(Visible(bytes), Visible(c.bytes));
}

// A bar over text: the clear takes the colours most blanks have where the
// terminal erases in them; the bar's blanks are erased with el there and
// written out where it does not.
Screen BarOverText() { return Screen(3).Fill(0, kBar).Put(0, 0, "Hi", kBar); }

// A bar, three rows of text, a bar; then the text one line on.
Screen Pager(std::string_view a, std::string_view b, std::string_view c, std::string_view count) {
  return Screen(5)
      .Fill(0, kBar)
      .Put(0, 0, "T", kBar)
      .Put(1, 0, a, kText)
      .Put(2, 0, b, kText)
      .Put(3, 0, c, kText)
      .Fill(4, kBar)
      .Put(4, 0, count, kBar);
}

const Pen kReverse = [] {
  Pen p;
  p.reverse = true;
  return p;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenWriterTest,
    ::testing::Values(
        WriterCase{"first screen", "xterm-256color", BarOverText(), std::nullopt, 0, -1, 0,
                   "\033[?25l\033[0;37;40m\033[H\033[2J\033[30;47mHi\033[K"},
        WriterCase{"first screen", "linux", BarOverText(), std::nullopt, 0, -1, 0,
                   "\033[?25l\033[?1c\033[0;37;40m\033[H\033[J\033[30;47mHi\033[K"},
        WriterCase{"first screen", "tmux-256color", BarOverText(), std::nullopt, 0, -1, 0,
                   "\033[?25l\033[0m\033[H\033[J\033[30;47mHi" + Blanks(78) + "\r\n\033[37;40m" +
                       Blanks(80) + "\r\n" + Blanks(80)},
        WriterCase{"renditions", "vt100",
                   Screen(3, Pen{}).Fill(0, kReverse).Put(0, 0, "Hi", kReverse), std::nullopt, 0,
                   -1, 0, "\033[0m\033[H\033[J\033[7mHi" + Blanks(78)},
        WriterCase{"line drawing", "xterm-256color",
                   Screen(2, Pen{}).Put(0, 0, "q", Pen{}, true).Put(0, 1, "x", Pen{}), std::nullopt,
                   0, -1, 0, "\033[?25l\033[0m\033[H\033[2J\033(0q\033(Bx"},
        WriterCase{"line drawing", "tmux-256color",
                   Screen(2, Pen{}).Put(0, 0, "q", Pen{}, true).Put(0, 1, "x", Pen{}), std::nullopt,
                   0, -1, 0, "\033[?25l\033(B\033)0\033[0m\033[H\033[J\016q\017x"},
        WriterCase{"the same screen again", "xterm-256color", Pager("one", "two", "three", "L1"),
                   Pager("one", "two", "three", "L1"), 0, -1, 0, ""},
        // The bar's figure first, in the pen left on; then one SGR, the
        // lines deleted and inserted, the new line.
        WriterCase{"one line on", "xterm-256color", Pager("one", "two", "three", "L1"),
                   Pager("two", "three", "four", "L2"), 1, 3, -1,
                   "\b2\033[37;40m\033[2H\033[M\r\n\n\033[L\rfour"},
        WriterCase{"one line on", "linux", Pager("one", "two", "three", "L1"),
                   Pager("two", "three", "four", "L2"), 1, 3, -1,
                   "\b2\033[37;40m\033[2H\033[M\r\n\n\033[L\rfour"},
        // No back-colour erase: a line that came in would be in colours
        // the terminal chooses and be written out whole, so the short rows
        // are written over where they stand; the first screen left the
        // text's pen on, so the bar's figure comes last.
        WriterCase{"one line on", "tmux-256color", Pager("one", "two", "three", "L1"),
                   Pager("two", "three", "four", "L2"), 1, 3, -1,
                   "\033[2Htwo\r\nthree\r\nfour \n\033[2G\033[30;47m2"},
        // The entry's own sequences where they are not all ECMA-48 (op is
        // a plain reset here), one for each thing set.
        WriterCase{"first screen", "xterm-color", BarOverText(), std::nullopt, 0, -1, 0,
                   "\033[m\033[H\033[2J\033[30m\033[47mHi" + Blanks(78) + "\r\n\033[37m\033[40m" +
                       Blanks(80) + "\r\n" + Blanks(80)},
        WriterCase{"renditions off", "vt100", Screen(2, Pen{}).Put(0, 0, "A", kReverse),
                   Screen(2, Pen{}).Put(0, 0, "A", Pen{}), 0, -1, 0, "\r\033[0mA"},
        // Words far apart where a row was full: erased from the first blank
        // on, then the words, rather than erasing each gap.
        WriterCase{"a row erased first", "xterm-256color",
                   Screen(1, kBar).Put(0, 0, std::string(80, 'x'), kBar),
                   Screen(1, kBar).Put(0, 0, "a", kBar).Put(0, 40, "b", kBar).Put(0, 79, "c", kBar),
                   0, -1, 0, "\033[2G\033[K\ra\033[41Gb\033[80Gc"},
        // A line down and a column: a line feed, then the column set
        // absolutely, one byte under the cursor address.
        WriterCase{"a line down, far along", "xterm-256color", Screen(3).Put(0, 0, "ab", kText),
                   Screen(3).Put(0, 0, "ab", kText).Put(1, 20, "cd", kText), 0, -1, 0,
                   "\n\033[21Gcd"},
        WriterCase{"one line back", "xterm-256color", Pager("two", "three", "four", "L2"),
                   Pager("one", "two", "three", "L1"), 1, 3, 1,
                   "\b1\033[37;40m\033[4H\033[M\033[2H\033[L\rone"}));

}  // namespace
}  // namespace quire::console::curses

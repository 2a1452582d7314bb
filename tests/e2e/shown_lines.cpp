/*
 * Polls the terminal until its text rows and the bottom bar's counter match rows built once from
 * the caller's lines, and on timeout reads the screen again to report the first row that differs.
 */
#include "shown_lines.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace quire::e2e {

namespace {

std::string WithoutTrailingBlanks(std::string s) {
  // For an empty or all-blank string the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The line as a row of `columns` cells shows it, one cell a character.
std::string CutToColumns(const std::string& line, int columns) {
  const std::u32string chars = Utf32(line);
  // Cutting the decoded characters, not the bytes, keeps a multi-byte UTF-8 character whole at the
  // edge.
  return WithoutTrailingBlanks(
      Utf8(std::u32string_view(chars).substr(0, static_cast<std::size_t>(columns))));
}

// The number behind "L:" in the bottom bar, blanks before it skipped; -1
// when there is none.
int64_t CounterOf(const std::string& bar) {
  std::size_t at = bar.find("L:");
  if (at == std::string::npos) return -1;
  at = bar.find_first_not_of(' ', at + 2);
  int64_t value = -1;
  for (; at < bar.size() && bar[at] >= '0' && bar[at] <= '9'; ++at)
    value = std::max<int64_t>(value, 0) * 10 + (bar[at] - '0');
  return value;
}

}  // namespace

::testing::AssertionResult ShowsLinesFrom(PtyTerminal& t, int64_t first, int64_t count,
                                          const TextLine& line, Millis limit) {
  const int text_rows = t.Rows() - 2;
  std::vector<std::string> want;
  for (int64_t n = first; n < first + text_rows; ++n) {
    // Rows past the end of the text must be blank.
    want.push_back(n <= count ? CutToColumns(line(n), t.Columns()) : "");
  }
  // With 25 rows, first 1 and count 80 this is 1 + 23 - 1 = 23.
  const int64_t last = std::min(first + text_rows - 1, count);
  // Rows count from 1, so 0 is free to mean that all match.
  const auto differing_row = [&]() -> int {
    for (int r = 0; r < text_rows; ++r) {
      if (WithoutTrailingBlanks(t.RowText(r + 2)) != want[static_cast<std::size_t>(r)]) {
        return r + 2;
      }
    }
    return CounterOf(t.RowText(t.Rows())) == last ? 0 : t.Rows();
  };
  if (t.WaitFor([&] { return differing_row() == 0; }, limit)) {
    return ::testing::AssertionSuccess();
  }
  const int row = differing_row();
  auto failure = ::testing::AssertionFailure() << "from line " << first << ", row " << row;
  if (row == t.Rows()) {
    failure << ": the bar's counter is not " << last << "\n";
  } else {
    failure << " shows\n  \"" << WithoutTrailingBlanks(t.RowText(row)) << "\"\nfor line "
            << first + row - 2 << "\n  \"" << want[static_cast<std::size_t>(row - 2)] << "\"\n";
  }
  return failure << "the screen:\n" << t.ScreenText();
}

}  // namespace quire::e2e

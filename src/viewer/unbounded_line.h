#pragma once
// A line of the unbounded store as the text pane lays it out: its UTF-8
// characters in the cells their widths take, a tab to the next stop of
// eight, each stretch in the look of the styles in force (CombinedLook),
// the section mark as nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "viewer/colour_schemes.h"

namespace quire::viewer {

inline constexpr int kTabStop = 8;

// The cells that show columns first..first+width-1 of `line` (its stored
// bytes) laid out from column 0; a wide character cut by either edge shows
// as a blank. `columns` gets the columns the whole line takes.
std::vector<console::Cell> UnboundedLineCells(console::Console& console, const Palette& palette,
                                              std::string_view line, int first, int width,
                                              int& columns);

// A tab or a grapheme cluster of a line as UnboundedLineCells lays it out
// (clusters never reach across a code): where its bytes stand in the line's
// plain text (manuscript::PlainLine's: a tab there is eight blanks) and the
// columns it takes, counted from 0 at the line's start.
struct UnboundedPiece {
  bool tab = false;
  std::size_t plain = 0;
  std::size_t plain_length = 0;
  int64_t column = 0;
  int columns = 0;
};

// The pieces of a line (its stored bytes) in order; codes take none.
class UnboundedLineWalker {
 public:
  explicit UnboundedLineWalker(std::string_view line) : line_(line) {}
  bool Next(UnboundedPiece& piece);
  // The columns of the pieces walked so far: the whole line's at the end.
  int64_t column() const { return column_; }

 private:
  std::string_view line_;
  std::size_t at_ = 0;          // the first byte of the line not yet in a run
  std::size_t plain_ = 0;       // where the next piece starts in the plain text
  int64_t column_ = 0;          // where it starts on the row
  std::u32string run_;          // the characters between two codes, decoded
  std::vector<uint8_t> bytes_;  // the UTF-8 length of each of them
  std::size_t run_at_ = 0;      // the next cluster's first character in run_
};

// The columns the whole line takes.
int64_t UnboundedLineColumns(std::string_view line);

// Columns from the line's start, both ends included.
struct LineColumns {
  int64_t first = 0;
  int64_t last = 0;
  friend bool operator==(const LineColumns&, const LineColumns&) = default;
};

// The cells that show plain bytes first..first+count-1 of `line`: those of
// every cluster they touch; nothing when none takes a cell. A tab takes
// fewer cells than its eight blanks short of a stop, so of a tab only
// partly in the range it gives the cells counted from the side the range
// comes in from, as many as it has blanks in the range.
std::optional<LineColumns> UnboundedPlainColumns(std::string_view line, std::size_t first,
                                                 std::size_t count);

}  // namespace quire::viewer

#pragma once
// The viewer core: the view over the manuscript, the palette, the text pane
// between the two bars, and the bars themselves. The dialogs, the search and
// the output commands draw through it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"
#include "viewer/colour_schemes.h"

namespace quire::viewer {

// Row 1 is the top bar, rows 2..ScreenRows-1 the text rows (line n on row
// n - TopLine + 1), row ScreenRows the bottom bar.
struct ViewState {
  uint8_t ScreenRows = 25;
  // Wide enough for an unbounded manuscript's count.
  int64_t LineCount = 0;
  int64_t TopLine = 0;      // lines above the first text row
  int64_t CurrentLine = 1;  // the line on the first text row: always TopLine + 1
  // Display columns hidden at the left edge: 0..193 over the classic
  // store, as far as its lines reach over the unbounded one.
  int64_t ColumnOffset = 0;

  int TextRows() const { return ScreenRows - 2; }
  int PageStep() const { return ScreenRows - 3; }
  int64_t LastLineOnScreen() const { return TopLine + ScreenRows - 2; }
};

// The sideways limit: single-column moves stop at 186, eight-column moves
// reach 193.
inline constexpr uint8_t kMaxColumnOffset = 193;
inline constexpr uint8_t kMaxColumnStep = 185;  // the last offset a move right starts from

// Columns of a stretch of a line before any sideways scroll (its virtual
// columns, see LayoutLine): where its first and its last cell stand.
struct ColumnSpan {
  int64_t first = 0;
  int64_t last = 0;
  friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

// Columns kept free beside a stretch that the view scrolls sideways to show.
inline constexpr int kSidewaysContext = 8;

// The ColumnOffset nearest to `offset` that shows `span` whole, with
// kSidewaysContext columns on either side of it; for a stretch too wide for
// that, the one that shows its start. Kept within 0..kMaxColumnOffset, so a
// stretch further right than the view can go shows only in part.
uint8_t ColumnOffsetToShow(ColumnSpan span, uint8_t offset);
// The same kept within 0..`highest`.
int64_t ColumnOffsetToShow(ColumnSpan span, int64_t offset, int64_t highest);

// Where the top bar's label and section title stand. The title ("§-" and
// the title, all titles padded to one width) keeps its place, centred
// between columns 23 and 64 and cut to those 42 columns; the label runs
// from column 1 to the column before a blank that keeps it off the title,
// so with both long the label keeps at least columns 1..21. Whatever is
// cut ends in an ellipsis.
struct TopBarFields {
  int label_columns = 0;  // from column 1
  int title_start = 0;    // 0: no title
  int title_columns = 0;
};
inline constexpr int kTopBarTextColumns = 64;  // label and title; the hint follows
inline constexpr int kTitleFieldLeft = 23;
// `title_length` is that of the title text with its "§-", 0 without titles.
TopBarFields TopBarLayout(int title_length);

// `text` in `columns` cells: whole when it fits, else its start and an
// ellipsis.
std::u32string CutWithEllipsis(std::string_view cp437_text, int columns);

// The cells of UTF-8 `text` in at most `columns` cells: whole when it fits,
// else its start, cut by columns (a wide character that would straddle the
// cut is left out), and an ellipsis.
std::vector<console::Cell> FitUtf8(console::Console& console, std::string_view text, uint8_t attr,
                                   int columns);

// The section of the unbounded manuscript that `line` is in: the last one
// that starts at or above it, 0 for a line before the first section.
uint64_t UnboundedSectionAt(const manuscript::UnboundedManuscript& m, int64_t line);

// Display kinds, as the blink control understands them.
inline constexpr uint8_t kMonochrome = 1;
inline constexpr uint8_t kCga = 2;
inline constexpr uint8_t kEgaOrVga = 3;

struct ViewerState {
  ViewState view;
  Palette palette;
  uint8_t AdapterKind = kEgaOrVga;
  uint8_t SavedAttr = 0x07;  // OutputAttr as found at start-up
  std::string MarginString;  // LeftMargin blanks
  // The common length of the section titles; over an unbounded manuscript
  // the columns of the widest (UnboundedTitleWidth).
  uint8_t TitleWidth = 0;
};

// The columns of the widest section title of `m`, as far as the top bar's
// field can show it (its 42 columns less the "§-").
uint8_t UnboundedTitleWidth(console::Console& console, const manuscript::UnboundedManuscript& m);

// A line of the unbounded manuscript that failed its checks as it was read:
// the reader ends through its normal exit path and names the fault.
struct DamagedLine {
  std::string fault;
};

enum class ScrollDirection { kDown, kUp };

// The moves of the view that keys ask for.
enum class ViewMove : uint8_t {
  kLineUp,
  kLineDown,
  kColumnLeft,
  kColumnRight,
  kTabLeft,
  kTabRight,
  kPageDown,
  kPageUp,
  kHome,
  kEnd,
};

class Viewer {
 public:
  Viewer(console::Console& console, manuscript::Manuscript& manuscript);

  console::Console& console() { return console_; }
  manuscript::Manuscript& manuscript() { return manuscript_; }
  ViewerState& state() { return state_; }
  const ViewerState& state() const { return state_; }
  ViewState& view() { return state_.view; }
  Palette& palette() { return state_.palette; }

  // Shows `m` instead of the classic manuscript from now on: the text
  // pane, the moves and the bars work over its lines. `m` outlives the
  // viewer.
  void ShowUnbounded(const manuscript::UnboundedManuscript& m);
  const manuscript::UnboundedManuscript* unbounded() const { return unbounded_; }

  // Text pane. A line of the unbounded manuscript that fails its checks
  // when it is read throws DamagedLine.
  void RenderLine(int64_t n, uint8_t row);
  void RedrawText();
  // Re-colours the cells of row `row` that show characters first..first +
  // count - 1 (from 0) of line n's plain text: nothing for characters that
  // are scrolled out of view, lie beyond column 80 or take no cell.
  void HighlightPlainRange(uint16_t n, uint8_t row, int first, int count, uint8_t attr);
  // The virtual columns of the same characters, nothing when none takes a
  // cell.
  std::optional<ColumnSpan> PlainRangeColumns(uint16_t n, int first, int count) const;
  // Whether every one of them that takes a cell shows at the current
  // ColumnOffset.
  bool PlainRangeShown(uint16_t n, int first, int count) const;
  // Scrolls sideways, if they do not all show, just far enough that they
  // do (ColumnOffsetToShow). Nothing is redrawn; callers redraw.
  void ScrollToShowPlainRange(uint16_t n, int first, int count);
  // The same three over the unbounded manuscript, for bytes first..first +
  // count - 1 of line n's plain text (manuscript::PlainLine's, a tab eight
  // blanks): the cells of every cluster they touch (UnboundedPlainColumns).
  void HighlightUnboundedRange(int64_t n, uint8_t row, std::size_t first, std::size_t count,
                               uint8_t attr);
  std::optional<ColumnSpan> UnboundedRangeColumns(int64_t n, std::size_t first,
                                                  std::size_t count) const;
  void ScrollToShowUnboundedRange(int64_t n, std::size_t first, std::size_t count);

  // Bars.
  void DrawBars();
  void DrawPosition();
  // The length of the top bar's title text, "§-" and the padded title; 0
  // for a manuscript without titles.
  int TitleTextLength() const;
  // The columns the bottom bar's line number takes: five, or as many as
  // the last line number of an unbounded manuscript has digits.
  int LineNumberColumns() const;
  void CentreWriteAttr(int left, int right, int row, uint8_t attr, std::string_view text);
  void ClearBottomRow();
  // Blanks the whole bottom row in `attr`: every question, field, message
  // and progress text there starts so, in its own colour, so that nothing
  // of the bar it covers shows beside it.
  void ClearBottomRow(uint8_t attr);

  // Moves. Move makes one within its limits and redraws what it changes:
  // a line up or down scrolls the text rows by one and draws the line that
  // comes in; sideways by a column or by eight while the offset is below
  // SidewaysLimit; a page down stops short of the end (End reaches the last
  // page), a page up stops at the first line.
  void Move(ViewMove move);
  void StepDown();
  void ScrollText(ScrollDirection direction);
  void MoveTo(int64_t current_line);  // CurrentLine and TopLine together
  // The offset a move right stops at, and that a move by eight starts from
  // last: 186 over the classic store (so eight-column moves reach 193);
  // over the unbounded one the offset that brings the end of the widest
  // line on the screen to column 80, found from the lines shown, since the
  // widest line of the whole text would take reading all of it.
  int64_t SidewaysLimit() const;

  // Colour cycling (Alt-C): steps the header's scheme and repaints; false
  // on a monochrome display, where nothing changes.
  bool CycleColours();
  // "Colour scheme N" over the whole bottom row in the bar colour, for the
  // scheme in force; DrawBars takes it away.
  void DrawSchemeNotice();

 private:
  void StepUp();
  void ScrollTextBy(int lines);
  // The view from `current_line` on, redrawn; the lines it keeps on the
  // screen scroll there.
  void ShowFrom(int64_t current_line);
  void ShiftSideways(int columns);

  void RenderUnboundedLine(int64_t n, uint8_t row);
  // Line n's stored bytes; a line that fails its checks throws DamagedLine.
  std::string_view UnboundedLine(int64_t n) const;
  // The top bar's title of the unbounded section the view is in.
  void DrawUnboundedTitle();

  console::Console& console_;
  manuscript::Manuscript& manuscript_;
  const manuscript::UnboundedManuscript* unbounded_ = nullptr;
  ViewerState state_;
};

}  // namespace quire::viewer

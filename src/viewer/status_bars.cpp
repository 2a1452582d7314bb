// The top bar (label, section title, Info and Menu hints) and the bottom bar
// (line counter, percentage, the keys on offer), and the notice that names
// a colour scheme just chosen.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "viewer/viewer.h"

namespace quire::viewer {

namespace {

constexpr char kUpArrow = 24;
constexpr char kDownArrow = 25;

// The bottom bar's line number, as wide as a classic manuscript's needs.
constexpr int kLineNumberColumns = 5;
// The keys that move, as the bottom bar names them in at most `columns`
// (padded to them): shorter forms for the room a long line number leaves.
constexpr int kMoveKeysColumns = 19;
std::string MoveKeysHint(int columns) {
  const std::string arrows{kUpArrow, '/', kDownArrow};
  const std::string forms[] = {arrows + ", PgUp/Dn,Hm,End", arrows + ",PgUp/Dn,Hm,End",
                               std::string{kUpArrow, kDownArrow} + ",PgUp/Dn,Hm,End",
                               std::string{kUpArrow, kDownArrow} + ",PgUp/Dn,End"};
  for (const std::string& form : forms) {
    if (static_cast<int>(form.size()) <= columns) {
      return form +
             std::string(static_cast<std::size_t>(columns - static_cast<int>(form.size())), ' ');
    }
  }
  return std::string(static_cast<std::size_t>(std::max(columns, 0)), ' ');
}
constexpr char kSectionSign = 21;
constexpr char32_t kEllipsis = U'\u2026';
constexpr int kTitleFieldRight = 64;

// The output commands on the bottom bar, by OutputOptions, each 19 columns.
std::string OutputCommandsText(uint8_t options) {
  std::string s;
  switch (options) {
    case 1: s = "<P>rint, "; break;
    case 2: s = "<T>o file,"; break;
    case 3: s = "<P>rint, <T>o file,"; break;
    default: break;
  }
  s.resize(19, ' ');
  return s;
}

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void PutUtf8WithEllipsis(console::Console& console, int x, int y, uint8_t attr,
                         std::string_view text, int columns) {
  console.PutCells(x, y, FitUtf8(console, text, attr, columns));
}

}  // namespace

std::vector<console::Cell> FitUtf8(console::Console& console, std::string_view text, uint8_t attr,
                                   int columns) {
  if (columns <= 0) return {};
  std::vector<console::Cell> cells = console.LayOutUtf8(text, attr, 0, 0, columns + 1);
  if (static_cast<int>(cells.size()) > columns) {
    cells = console.LayOutUtf8(text, attr, 0, 0, columns - 1);
    while (!cells.empty() && cells.back().ch == U' ') cells.pop_back();
    cells.push_back(console::Cell{kEllipsis, attr, 0});
  }
  return cells;
}

uint8_t UnboundedTitleWidth(console::Console& console, const manuscript::UnboundedManuscript& m) {
  const int most = kTitleFieldRight - kTitleFieldLeft + 1 - 2;
  int widest = 0;
  // Titles are laid out no further than the field: once one fills it, no
  // other can be wider, and the rest of a long table is not read.
  for (uint64_t k = 1; k <= m.SectionCount() && widest < most; ++k) {
    const auto columns =
        static_cast<int>(console.LayOutUtf8(m.Section(k).Title, 0, 0, 0, most).size());
    widest = std::max(widest, columns);
  }
  return static_cast<uint8_t>(widest);
}

TopBarFields TopBarLayout(int title_length) {
  TopBarFields f;
  if (title_length <= 0) {
    f.label_columns = kTopBarTextColumns;
    return f;
  }
  const int field = kTitleFieldRight - kTitleFieldLeft + 1;
  f.title_columns = std::min(title_length, field);
  f.title_start = kTitleFieldLeft + (field - f.title_columns) / 2;
  f.label_columns = f.title_start - 2;  // one blank between them
  return f;
}

std::u32string CutWithEllipsis(std::string_view cp437_text, int columns) {
  std::u32string out;
  if (columns <= 0) return out;
  const bool cut = static_cast<int>(cp437_text.size()) > columns;
  std::size_t kept = cut ? static_cast<std::size_t>(columns - 1) : cp437_text.size();
  // "Information…", not "Information …".
  while (cut && kept > 0 && cp437_text[kept - 1] == ' ') --kept;
  for (std::size_t i = 0; i < kept; ++i) {
    out += base::Cp437ToUnicode(static_cast<uint8_t>(cp437_text[i]));
  }
  if (cut) out += kEllipsis;
  return out;
}

int Viewer::TitleTextLength() const {
  // Unbounded titles are not padded, but the field is as wide as the
  // widest of them (TitleWidth, in columns), so the label's columns stay
  // put as the sections change.
  const bool titles =
      unbounded_ != nullptr ? unbounded_->SectionCount() >= 1 : manuscript_.TitleCount() >= 1;
  return titles ? 2 + state_.TitleWidth : 0;
}

void Viewer::DrawBars() {
  const uint8_t bar = state_.palette.BarColour;
  const TopBarFields fields = TopBarLayout(TitleTextLength());
  console_.PutString(1, 1, bar, console::Console::StringOfChar(' ', kTopBarTextColumns));
  if (unbounded_ != nullptr) {
    PutUtf8WithEllipsis(console_, 1, 1, bar, WithoutTrailingBlanks(unbounded_->BarLabel()),
                        fields.label_columns);
  } else {
    console_.PutText(
        1, 1, bar,
        CutWithEllipsis(WithoutTrailingBlanks(manuscript_.BarLabel()), fields.label_columns));
  }
  const bool menu =
      unbounded_ != nullptr ? unbounded_->SectionCount() > 1 : manuscript_.TitleCount() >= 1;
  console_.PutString(kTopBarTextColumns + 1, 1, bar,
                     menu ? " <I>nfo, <M>enu " : "         <I>nfo ");

  // A line number longer than five digits takes its columns from the keys'
  // hint, which is written shorter to make room.
  const int more = LineNumberColumns() - kLineNumberColumns;
  std::string bottom = " L: ";
  bottom += console::Console::StringOfChar(' ', 10 + more);
  bottom += MoveKeysHint(kMoveKeysColumns - more);
  bottom += ", <F>ind, <R>epeat, ";
  bottom += OutputCommandsText(unbounded_ != nullptr ? unbounded_->OutputOptions()
                                                     : manuscript_.OutputOptions());
  bottom += " <Q>uit ";
  CentreWriteAttr(1, console::kColumns, state_.view.ScreenRows, bar, bottom);

  DrawPosition();
}

int Viewer::LineNumberColumns() const {
  if (unbounded_ == nullptr) return kLineNumberColumns;
  int digits = 1;
  for (uint64_t n = unbounded_->LineCount(); n >= 10; n /= 10) ++digits;
  return std::max(digits, kLineNumberColumns);
}

void Viewer::DrawPosition() {
  const ViewState& v = state_.view;
  const uint8_t bar = state_.palette.BarColour;
  const int64_t last = std::min(v.LastLineOnScreen(), v.LineCount);
  // A manuscript without lines cannot be bound, but one met anyway shows
  // 100 % rather than dividing by zero.
  const long percent =
      v.LineCount == 0
          ? 100
          : std::lround(static_cast<double>(last) / static_cast<double>(v.LineCount) * 100.0);
  // "%5d%4ld%%", put together by hand: this runs after every key.
  char counter[32];
  std::fill(std::begin(counter), std::end(counter), ' ');
  // `value` right-aligned in `width` columns from `start`; where it ends.
  const auto put = [&](long value, int start, int width) {
    char digits[24];
    const char* stop = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(stop - digits);
    char* at = counter + start + std::max(width - length, 0);
    std::copy(static_cast<const char*>(digits), stop, at);
    return static_cast<int>(at - counter) + length;
  };
  int end = put(percent, put(last, 0, LineNumberColumns()), 4);
  counter[end++] = '%';
  console_.PutString(4, v.ScreenRows, bar,
                     std::string_view(counter, static_cast<std::size_t>(end)));

  if (unbounded_ != nullptr) return DrawUnboundedTitle();
  const int n = manuscript_.TitleCount();
  if (n == 0) return;
  int k = n;
  for (int i = 1; i <= n - 1; ++i) {
    if (manuscript_.SectionStart(i + 1) > v.CurrentLine) {
      k = i;
      break;
    }
  }
  std::string title(1, kSectionSign);
  title += '-';
  title += manuscript_.SectionTitle(k);
  // Titles share one width, so each covers the one before it; the blanks
  // that pad it are kept, but never count as text to be cut for.
  const TopBarFields fields = TopBarLayout(TitleTextLength());
  std::u32string shown = CutWithEllipsis(WithoutTrailingBlanks(title), fields.title_columns);
  shown.resize(static_cast<std::size_t>(fields.title_columns), U' ');
  console_.PutText(fields.title_start, 1, bar, shown);
}

uint64_t UnboundedSectionAt(const manuscript::UnboundedManuscript& m, int64_t line) {
  // The table lists the sections in the order of their lines.
  const uint64_t n = m.SectionCount();
  const auto current = static_cast<uint64_t>(std::max<int64_t>(line, 0));
  if (n == 0 || m.Section(1).FirstLine > current) return 0;
  uint64_t low = 1, high = n;
  while (low < high) {
    const uint64_t mid = low + (high - low + 1) / 2;
    if (m.Section(mid).FirstLine <= current) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

void Viewer::DrawUnboundedTitle() {
  const uint64_t n = unbounded_->SectionCount();
  if (n == 0) return;
  const uint8_t bar = state_.palette.BarColour;
  const TopBarFields fields = TopBarLayout(TitleTextLength());
  console_.PutString(fields.title_start, 1, bar,
                     console::Console::StringOfChar(' ', fields.title_columns));
  // The section of the first text row; before the first, none.
  const uint64_t k = UnboundedSectionAt(*unbounded_, state_.view.CurrentLine);
  if (k == 0) return;
  const std::string title = "\u00A7-" + std::string(unbounded_->Section(k).Title);
  PutUtf8WithEllipsis(console_, fields.title_start, 1, bar, title, fields.title_columns);
}

void Viewer::DrawSchemeNotice() {
  const int row = state_.view.ScreenRows;
  const uint8_t bar = state_.palette.BarColour;
  ClearBottomRow(bar);
  CentreWriteAttr(1, console::kColumns, row, bar,
                  "Colour scheme " + std::to_string(manuscript_.ColourScheme()));
}

void Viewer::CentreWriteAttr(int left, int right, int row, uint8_t attr, std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  const int start = length >= width ? left : left + (width - length) / 2;
  console_.PutString(start, row, attr, text);
}

void Viewer::ClearBottomRow() { ClearBottomRow(state_.palette.NormalColour); }

void Viewer::ClearBottomRow(uint8_t attr) {
  console_.PutString(1, state_.view.ScreenRows, attr,
                     console::Console::StringOfChar(' ', console::kColumns));
}

}  // namespace quire::viewer

#include "dialogs/section_menu.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/unicode.h"
#include "console/keys.h"
#include "manuscript/sections.h"

namespace quire::dialogs {

namespace {

// Every character a title can hold: titles name things like "man-db
// 2.7.0" or "path.basename". Only Enter, Esc and the editing keys are not
// letters, so those are the ways out, and the frame names them.
constexpr std::string_view kMenuKeys =
    " Enter reads the section \xFA Esc goes to the text \xFA F1 help ";

constexpr char32_t kEllipsis = U'\u2026';

// The list's titles stand a blank inside the frame; each level below the
// first indents its titles two columns more.
constexpr int kListLeft = 3;
constexpr int kListRight = console::kColumns - 2;
constexpr int kListIndent = 2;
// Where the list runs past the frame, arrows on its right edge say which
// way, beside the first and the last row shown.
constexpr char kMoreAbove = 24;  // an up arrow in code page 437
constexpr char kMoreBelow = 25;
constexpr char kFrameSide = '\xB3';

// The columns one cell's cluster of a title takes (base::CellClusterEnd),
// as the console lays it out: two for a wide character, none for a mark on
// the one before; a control character, shown as U+FFFD, one.
int ClusterColumns(std::u32string_view cluster) {
  const int width = base::ClusterWidth(cluster);
  return width < 0 ? 1 : width;
}

// A title comes from whatever store the caller reads; a control character
// in it would reach a UTF-8 terminal as a control, so it shows as the
// replacement character instead.
char32_t ShownChar(char32_t ch) {
  const bool control = ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
  return control ? base::kReplacementCharacter : ch;
}

}  // namespace

MenuEntry Cp437MenuEntry(std::string_view cp437_title) {
  MenuEntry e;
  for (const char c : cp437_title) e.title += base::Cp437ToUnicode(static_cast<uint8_t>(c));
  return e;
}

int TitleColumns(std::u32string_view title) {
  int columns = 0;
  for (std::size_t at = 0; at < title.size();) {
    const std::size_t end = base::CellClusterEnd(title, at);
    columns += ClusterColumns(title.substr(at, end - at));
    at = end;
  }
  return columns;
}

std::u32string FitTitle(std::u32string_view title, int columns) {
  const bool cut = TitleColumns(title) > columns;
  if (cut && columns <= 0) return {};
  std::size_t kept = title.size();
  if (cut) {
    // Whole clusters: a wide character that would straddle the cut, or a
    // letter without its mark, is left out.
    kept = 0;
    for (int used = 0; kept < title.size();) {
      const std::size_t end = base::CellClusterEnd(title, kept);
      used += ClusterColumns(title.substr(kept, end - kept));
      if (used > columns - 1) break;
      kept = end;
    }
    // "Information…", not "Information …".
    while (kept > 0 && title[kept - 1] == U' ') --kept;
  }
  std::u32string out;
  out.reserve(kept + 1);
  for (std::size_t i = 0; i < kept; ++i) out += ShownChar(title[i]);
  if (cut) out += kEllipsis;
  return out;
}

int MenuLayout::ColumnOf(int k) const {
  if (k <= count[0]) return 0;
  if (k <= count[0] + count[1]) return 1;
  return 2;
}

int MenuLayout::RowOf(int k) const {
  const int c = ColumnOf(k);
  int before = 0;
  for (int i = 0; i < c; ++i) before += count[i];
  return base + (k - before);
}

MenuLayout ComputeMenuLayout(int n, int w, int screen_rows) {
  MenuLayout l;
  if (manuscript::MenuColumnCount(n) == 1) {
    l.columns = 1;
    l.count = {n, 0, 0};
    l.start = {41 - w / 2, 0, 0};
    l.base = 13 - n / 2 - (n < 9 ? 1 : 0);
  } else if (manuscript::MenuColumnCount(n) == 2) {
    l.columns = 2;
    const int c1 = n - n / 2;
    l.count = {c1, n - c1, 0};
    l.start = {21 - w / 2, 61 - w / 2, 0};
    l.base = 13 - c1 / 2;
  } else {
    l.columns = 3;
    const int c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
    const int r = n - c1;
    l.count = {c1, r - r / 2, r / 2};
    l.start = {17 - w / 2, 41 - w / 2, 65 - w / 2};
    l.base = 13 - c1 / 2;
  }
  // Rows laid out for 25 screen rows reach row 23 with 19 entries a column,
  // which on 24 rows is the prompt's: such a column moves up just enough.
  l.base = std::min(l.base, screen_rows - 2 - l.count[0]);
  return l;
}

int GridTitleWidth(const std::vector<MenuEntry>& entries) {
  const int n = static_cast<int>(entries.size());
  const int columns = manuscript::MenuColumnCount(n);
  if (columns == 3) return manuscript::kThreeColumnTitleWidth;
  const int room = columns == 1 ? console::kColumns - 2 : manuscript::kTwoColumnTitleWidth;
  int widest = 0;
  for (const MenuEntry& e : entries) widest = std::max(widest, TitleColumns(e.title));
  return std::min(widest, room);
}

// Left and Right keep the row and wrap between the first and last columns;
// where the row does not exist in the target column they land on its last
// entry.
int MenuLeft(const MenuLayout& l, int n, int k) {
  switch (l.columns) {
    case 2: return k > l.c1() ? k - l.c1() : std::min(k + l.c1(), n);
    case 3:
      if (k > l.c12()) return k - l.c12() + l.c1();
      if (k > l.c1()) return k - l.c1();
      return std::min(k + l.c12(), n);
    default: return k;
  }
}

int MenuRight(const MenuLayout& l, int n, int k) {
  switch (l.columns) {
    case 2: return MenuLeft(l, n, k);
    case 3:
      if (k <= l.c1()) return std::min(k + l.c1(), l.c12());
      if (k <= l.c12()) return std::min(k - l.c1() + l.c12(), n);
      return k - l.c12();
    default: return k;
  }
}

namespace {

// How many leading characters of `title` agree with the typed prefix, case
// folded. The prefix is typed in code page 437, so a character the code page
// lacks agrees with none.
std::size_t Agreement(std::u32string_view title, std::string_view prefix) {
  const std::size_t limit = std::min(prefix.size(), title.size());
  std::size_t agree = 0;
  while (agree < limit) {
    const std::optional<uint8_t> code = base::UnicodeToCp437(title[agree]);
    if (!code ||
        console::FoldCase(*code) != console::FoldCase(static_cast<uint8_t>(prefix[agree]))) {
      break;
    }
    ++agree;
  }
  return agree;
}

// The entry of the longest agreement, the first among equals in the order
// of `first`, first + 1, ... wrapping around; `current` when none agrees.
int LongestAgreement(const std::vector<MenuEntry>& entries, std::string_view prefix, int current,
                     int first) {
  const int n = static_cast<int>(entries.size());
  int best = current;
  std::size_t best_length = 0;
  for (int i = 0; i < n; ++i) {
    const int k = (first - 1 + i) % n + 1;
    const std::size_t agree = Agreement(entries[static_cast<std::size_t>(k - 1)].title, prefix);
    if (agree > best_length) {
      best_length = agree;
      best = k;
    }
  }
  return best;
}

}  // namespace

int BestPrefixMatch(const std::vector<MenuEntry>& entries, std::string_view prefix, int current) {
  return LongestAgreement(entries, prefix, current, 1);
}

int NextPrefixMatch(const std::vector<MenuEntry>& entries, std::string_view prefix, int current) {
  if (entries.empty()) return current;
  const int n = static_cast<int>(entries.size());
  const int first = prefix.size() <= 1 ? current % n + 1 : current;
  return LongestAgreement(entries, prefix, current, first);
}

ListLayout ComputeListLayout(int screen_rows, int heading_count) {
  ListLayout l;
  // A blank row under the headings, the first of which stands on the
  // frame's top edge, and one above the prompt's row.
  l.top = std::max(heading_count, 1) + 2;
  l.rows = std::max(screen_rows - 3 - l.top + 1, 1);
  return l;
}

int ListFirstShown(int n, int rows, int k, int first) {
  first = std::clamp(first, 1, std::max(n - rows + 1, 1));
  if (k < first) return k;
  if (k > first + rows - 1) return k - rows + 1;
  return first;
}

SectionMenu::SectionMenu(viewer::Viewer& viewer, Prompts& prompts, HelpScreen& help)
    : viewer_(viewer), prompts_(prompts), help_(help), console_(viewer.console()) {}

void SectionMenu::ChooseColours() {
  using console::Console;
  if (!console_.IsColourDisplay()) {
    state_.MenuColour = Console::MakeAttr(15, 0);
    state_.MenuHighlight = Console::MakeAttr(0, 7);
    return;
  }
  manuscript::Manuscript& m = viewer_.manuscript();
  if (m.MenuStyle() < 1 || m.MenuStyle() > 3) m.SetMenuStyle(1);
  const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded();
  switch (unbounded != nullptr ? unbounded->MenuStyle() : m.MenuStyle()) {
    case 2:
      state_.MenuColour = Console::MakeAttr(7, 0);
      state_.MenuHighlight = Console::MakeAttr(0, 3);
      break;
    case 3:
      state_.MenuColour = Console::MakeAttr(15, 4);
      state_.MenuHighlight = Console::MakeAttr(0, 7);
      break;
    default:
      state_.MenuColour = Console::MakeAttr(15, 1);
      state_.MenuHighlight = Console::MakeAttr(0, 3);
      break;
  }
}

std::optional<int> SectionMenu::ShowSectionMenu(const std::vector<MenuEntry>& entries) {
  console_.SetBrightBackground(viewer_.state().AdapterKind);
  ChooseColours();
  const uint8_t colour = state_.MenuColour;
  console_.PaintRect(1, 1, console::kColumns, viewer_.view().ScreenRows, colour & 0x0F, colour >> 4,
                     ' ');
  ChooseSection(entries);
  if (prompts_.PromptExitKey() == kCancelled) return std::nullopt;
  return state_.MenuChoice;
}

void SectionMenu::ChooseSection(const std::vector<MenuEntry>& entries) {
  if (entries.empty()) {
    prompts_.SetPromptExitKey(kCancelled);
    return;
  }
  state_.MenuChoice = std::clamp<int>(state_.MenuChoice, 1, static_cast<int>(entries.size()));
  state_.TypedPrefix.clear();
  DrawFrame();
  console_.NormalCursor();
  console_.SetOutputAttr(state_.MenuColour);
  console_.CursorTo(18, viewer_.view().ScreenRows - 1);
  prompts_.WriteAtCursor("Use arrow keys or type letters: ");
  if (entries.size() <= static_cast<std::size_t>(kMaxGridEntries)) {
    ChooseInGrid(entries);
  } else {
    ChooseInList(entries);
  }
  console_.HideCursor();
}

void SectionMenu::ShowHelp(HelpTopic topic) {
  help_.ShowHelp(topic);
  console_.SetOutputAttr(state_.MenuColour);  // for the letters echoed behind the prompt
}

bool SectionMenu::LeavesMenu(const console::Key& key) {
  if (key.extended || (key.code != console::kEnter && key.code != console::kEsc)) return false;
  prompts_.SetPromptExitKey(key.code == console::kEsc ? kCancelled : 0);
  return true;
}

int SectionMenu::TypedKey(const console::Key& key, const std::vector<MenuEntry>& entries, bool list,
                          int k) {
  const uint8_t code = key.code;
  if (key.character != 0 || code == 126 || code == 127) {
    console_.Beep();  // no title can hold it
  } else if (console::Console::IsFieldChar(code)) {
    if (state_.TypedPrefix.size() < kMaxTypedPrefix) {
      const char ch = static_cast<char>(code);
      prompts_.WriteAtCursor(std::string_view(&ch, 1));
      state_.TypedPrefix += ch;
      k = list ? NextPrefixMatch(entries, state_.TypedPrefix, k)
               : BestPrefixMatch(entries, state_.TypedPrefix, k);
    }
  } else if (code == console::kBackspace) {
    EraseLetter();
  }
  return k;
}

// Up to 56 entries: the columns, each entry redrawn in place as the
// highlight leaves and reaches it.
void SectionMenu::ChooseInGrid(const std::vector<MenuEntry>& entries) {
  const int n = static_cast<int>(entries.size());
  const int width = GridTitleWidth(entries);
  const MenuLayout layout = ComputeMenuLayout(n, width, viewer_.view().ScreenRows);
  for (int k = 1; k <= n; ++k) DrawEntry(entries, layout, k, width, state_.MenuColour);
  DrawEntry(entries, layout, state_.MenuChoice, width, state_.MenuHighlight);
  for (;;) {
    const console::Key key = console_.ReadKey();
    if (key.extended && key.code == console::kF1) {
      ShowHelp(HelpTopic::kMenu);
      continue;
    }
    int k = state_.MenuChoice;
    DrawEntry(entries, layout, k, width, state_.MenuColour);
    if (key.extended) {
      switch (key.code) {
        case console::kUp: k = k > 1 ? k - 1 : n; break;
        case console::kDown: k = k < n ? k + 1 : 1; break;
        case console::kHome: k = 1; break;
        case console::kEnd: k = n; break;
        case console::kLeft: k = MenuLeft(layout, n, k); break;
        case console::kRight: k = MenuRight(layout, n, k); break;
        default: break;
      }
    } else {
      k = TypedKey(key, entries, false, k);
    }
    state_.MenuChoice = k;
    DrawEntry(entries, layout, k, width, state_.MenuHighlight);
    if (LeavesMenu(key)) return;
  }
}

// More entries: a list of one title a row that scrolls to keep the
// highlight in view, the pages a list's height long.
void SectionMenu::ChooseInList(const std::vector<MenuEntry>& entries) {
  const int n = static_cast<int>(entries.size());
  const ListLayout layout = ComputeListLayout(viewer_.view().ScreenRows, HeadingsShown());
  const int page = layout.rows;
  int& first = state_.ListFirst;
  first = ListFirstShown(n, page, state_.MenuChoice, first);
  DrawList(entries, layout);
  for (;;) {
    const console::Key key = console_.ReadKey();
    if (key.extended && key.code == console::kF1) {
      ShowHelp(HelpTopic::kMenuList);
      continue;
    }
    int k = state_.MenuChoice;
    if (key.extended) {
      switch (key.code) {
        case console::kUp: k = k > 1 ? k - 1 : n; break;
        case console::kDown: k = k < n ? k + 1 : 1; break;
        case console::kHome: k = 1; break;
        case console::kEnd: k = n; break;
        case console::kPgUp:
          k = std::max(k - page, 1);
          first -= page;
          break;
        case console::kPgDn:
          k = std::min(k + page, n);
          first += page;
          break;
        default: break;
      }
    } else {
      k = TypedKey(key, entries, true, k);
    }
    state_.MenuChoice = k;
    first = ListFirstShown(n, page, k, first);
    DrawList(entries, layout);
    if (LeavesMenu(key)) return;
  }
}

void SectionMenu::DrawEntry(const std::vector<MenuEntry>& entries, const MenuLayout& layout, int k,
                            int width, uint8_t attr) {
  console_.PutText(layout.ColumnStartOf(k), layout.RowOf(k), attr,
                   FitTitle(entries[static_cast<std::size_t>(k - 1)].title, width));
}

// The rows shown, the highlighted one as a bar across the list, and the
// arrows on the frame where entries lie beyond them.
void SectionMenu::DrawList(const std::vector<MenuEntry>& entries, const ListLayout& layout) {
  const int n = static_cast<int>(entries.size());
  const int first = state_.ListFirst;
  const int width = kListRight - kListLeft + 1;
  for (int row = 0; row < layout.rows; ++row) {
    const int k = first + row;
    std::u32string text;
    if (k <= n) {
      const MenuEntry& e = entries[static_cast<std::size_t>(k - 1)];
      const int indent = kListIndent * (std::clamp<int>(e.level, 1, 3) - 1);
      text.assign(static_cast<std::size_t>(indent), U' ');
      text += FitTitle(e.title, width - indent);
    }
    // Blanks to the row's end, by columns: a wide character takes two.
    text.append(static_cast<std::size_t>(std::max(width - TitleColumns(text), 0)), U' ');
    const uint8_t attr = k == state_.MenuChoice ? state_.MenuHighlight : state_.MenuColour;
    console_.PutText(kListLeft, layout.top + row, attr, text);
  }
  const int last_row = layout.top + layout.rows - 1;
  const char above = first > 1 ? kMoreAbove : kFrameSide;
  const char below = first + layout.rows - 1 < n ? kMoreBelow : kFrameSide;
  console_.PutString(console::kColumns, layout.top, state_.MenuColour, std::string(1, above));
  console_.PutString(console::kColumns, last_row, state_.MenuColour, std::string(1, below));
}

// The frame on the screen's edge, the headings, and the keys that leave the
// menu on its bottom edge.
void SectionMenu::DrawFrame() {
  const manuscript::Manuscript& m = viewer_.manuscript();
  const int rows = viewer_.view().ScreenRows;
  const uint8_t colour = state_.MenuColour;
  const int fg = colour & 0x0F, bg = colour >> 4;
  console_.DrawBox(1, 1, console::kColumns, rows, fg, bg, 1);
  const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded();
  for (int k = 1; k <= HeadingsShown(); ++k) {
    if (unbounded == nullptr) {
      console_.CentreColoured(1, console::kColumns, k, 14, bg, m.MenuHeading(k));
      continue;
    }
    // Centred by the columns it takes, cut to the row.
    const std::vector<console::Cell> cells =
        viewer::FitUtf8(console_, unbounded->MenuHeading(static_cast<uint64_t>(k)),
                        console::Console::MakeAttr(14, bg), console::kColumns);
    console_.PutCells(1 + (console::kColumns - static_cast<int>(cells.size())) / 2, k, cells);
  }
  console_.CentreColoured(1, console::kColumns, rows, fg, bg, kMenuKeys);
}

// The menu has rows for as many headings as the classic header holds; an
// unbounded header's further ones are not shown.
int SectionMenu::HeadingsShown() const {
  const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded();
  const uint64_t count =
      unbounded != nullptr ? unbounded->HeadingCount() : viewer_.manuscript().HeadingCount();
  return static_cast<int>(std::min<uint64_t>(count, manuscript::kMaxHeadings));
}

void SectionMenu::EraseLetter() {
  if (state_.TypedPrefix.empty()) return;
  state_.TypedPrefix.pop_back();
  console_.CursorTo(console_.CursorX() - 1, console_.CursorY());
  prompts_.WriteAtCursor(" ");
  console_.CursorTo(console_.CursorX() - 1, console_.CursorY());
}

}  // namespace quire::dialogs

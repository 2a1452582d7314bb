#include "dialogs/section_menu.h"

#include <algorithm>

#include "console/keys.h"
#include "manuscript/sections.h"

namespace quire::dialogs {

namespace {

// Every character a title can hold: titles name things like "man-db
// 2.7.0" or "path.basename". Only Enter, Esc and the editing keys are not
// letters, so those are the ways out, and the frame names them.
constexpr std::string_view kMenuKeys =
    " Enter reads the section \xFA Esc goes to the text \xFA F1 help ";

}  // namespace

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

int BestPrefixMatch(const manuscript::Manuscript& m, std::string_view prefix, int current) {
  int best = current;
  std::size_t best_length = 0;
  for (int k = 1; k <= m.TitleCount(); ++k) {
    const std::string title = m.SectionTitle(k);
    const std::size_t limit = std::min(prefix.size(), title.size());
    std::size_t agree = 0;
    while (agree < limit && console::FoldCase(static_cast<uint8_t>(prefix[agree])) ==
                                console::FoldCase(static_cast<uint8_t>(title[agree]))) {
      ++agree;
    }
    if (agree > best_length) {
      best_length = agree;
      best = k;
    }
  }
  return best;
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
  switch (m.MenuStyle()) {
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

void SectionMenu::ShowSectionMenu() {
  console_.SetBrightBackground(viewer_.state().AdapterKind);
  ChooseColours();
  const uint8_t colour = state_.MenuColour;
  console_.PaintRect(1, 1, console::kColumns, viewer_.view().ScreenRows, colour & 0x0F, colour >> 4,
                     ' ');
  ChooseSection();
  if (prompts_.PromptExitKey() != kCancelled) {
    viewer_.MoveTo(viewer_.manuscript().SectionStart(state_.MenuChoice));
  }
  viewer_.DrawBars();
  viewer_.RedrawText();
}

void SectionMenu::DrawEntry(const MenuLayout& layout, int k, uint8_t attr) {
  console_.PutString(layout.ColumnStartOf(k), layout.RowOf(k), attr,
                     viewer_.manuscript().SectionTitle(k));
}

void SectionMenu::ChooseSection() {
  manuscript::Manuscript& m = viewer_.manuscript();
  viewer::ViewerState& vs = viewer_.state();
  const int n = std::max<int>(m.TitleCount(), 1);
  const int rows = viewer_.view().ScreenRows;
  // Titles too wide for the columns are cut for the rest of the run, so the
  // top bar shows them as the menu does. Three columns are always laid out
  // at their full width, whatever the titles' own.
  const int fits = manuscript::MenuTitleWidth(n);
  if (vs.TitleWidth > fits || manuscript::MenuColumnCount(n) == 3) {
    for (int k = 1; k <= n; ++k) {
      const std::string title = m.SectionTitle(k);
      if (title.size() > static_cast<std::size_t>(fits)) {
        m.SetSectionTitle(k, std::string_view(title).substr(0, static_cast<std::size_t>(fits)));
      }
    }
    vs.TitleWidth = static_cast<uint8_t>(fits);
  }
  const MenuLayout layout = ComputeMenuLayout(n, vs.TitleWidth, rows);
  state_.MenuChoice = static_cast<uint8_t>(std::clamp<int>(state_.MenuChoice, 1, n));

  const uint8_t colour = state_.MenuColour;
  state_.TypedPrefix.clear();
  DrawFrame(layout);
  console_.NormalCursor();
  DrawEntry(layout, state_.MenuChoice, state_.MenuHighlight);
  console_.SetOutputAttr(colour);
  console_.CursorTo(18, rows - 1);
  prompts_.WriteAtCursor("Use arrow keys or type letters: ");

  // Keys.
  for (;;) {
    const console::Key key = console_.ReadKey();
    const uint8_t code = key.code;
    const bool extended = key.extended;
    if (extended && code == console::kF1) {
      help_.ShowHelp(HelpTopic::kMenu);
      console_.SetOutputAttr(colour);  // for the letters echoed behind the prompt
      continue;
    }
    int k = state_.MenuChoice;
    DrawEntry(layout, k, colour);
    if (extended) {
      switch (code) {
        case console::kUp: k = k > 1 ? k - 1 : n; break;
        case console::kDown: k = k < n ? k + 1 : 1; break;
        case console::kHome: k = 1; break;
        case console::kEnd: k = n; break;
        case console::kLeft: k = MenuLeft(layout, n, k); break;
        case console::kRight: k = MenuRight(layout, n, k); break;
        default: break;
      }
    } else if (key.character != 0 || code == 126 || code == 127) {
      console_.Beep();  // no title can hold it
    } else if (console::Console::IsFieldChar(code)) {
      if (state_.TypedPrefix.size() < kMaxTypedPrefix) {
        const char ch = static_cast<char>(code);
        prompts_.WriteAtCursor(std::string_view(&ch, 1));
        state_.TypedPrefix += ch;
        k = BestPrefixMatch(m, state_.TypedPrefix, k);
      }
    } else if (code == console::kBackspace) {
      EraseLetter();
    }
    state_.MenuChoice = static_cast<uint8_t>(k);
    DrawEntry(layout, k, state_.MenuHighlight);
    if (!extended && (code == console::kEnter || code == console::kEsc)) {
      prompts_.SetPromptExitKey(code == console::kEsc ? kCancelled : 0);
      break;
    }
  }
  console_.HideCursor();
}

// The frame on the screen's edge, the headings, the keys that leave the
// menu on its bottom edge, and every entry.
void SectionMenu::DrawFrame(const MenuLayout& layout) {
  const manuscript::Manuscript& m = viewer_.manuscript();
  const int rows = viewer_.view().ScreenRows;
  const uint8_t colour = state_.MenuColour;
  const int fg = colour & 0x0F, bg = colour >> 4;
  console_.DrawBox(1, 1, console::kColumns, rows, fg, bg, 1);
  for (int k = 1; k <= std::min<int>(m.HeadingCount(), manuscript::kMaxHeadings); ++k) {
    console_.CentreColoured(1, console::kColumns, k, 14, bg, m.MenuHeading(k));
  }
  console_.CentreColoured(1, console::kColumns, rows, fg, bg, kMenuKeys);
  const int n = std::max<int>(m.TitleCount(), 1);
  for (int k = 1; k <= n; ++k) DrawEntry(layout, k, colour);
}

void SectionMenu::EraseLetter() {
  if (state_.TypedPrefix.empty()) return;
  state_.TypedPrefix.pop_back();
  console_.CursorTo(console_.CursorX() - 1, console_.CursorY());
  prompts_.WriteAtCursor(" ");
  console_.CursorTo(console_.CursorX() - 1, console_.CursorY());
}

}  // namespace quire::dialogs

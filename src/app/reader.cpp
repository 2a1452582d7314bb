#include "app/reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "console/keys.h"
#include "manuscript/sections.h"

namespace quire::app {

enum class KeyAction : uint8_t {
  kNone,
  kLineUp,
  kLineDown,
  kColumnLeft,
  kColumnRight,
  kPageDown,
  kPageUp,
  kHome,
  kEnd,
  kCycleColours,
  kTabLeft,
  kTabRight,
  kAskQuit,
  kFind,
  kInfo,
  kMenu,
  kPrint,
  kQuit,
  kRepeat,
  kToFile,
  kHelp,
};

namespace {

// Shown alone on the top row while the terminal is narrower than 80 columns
// or lower than 24 rows; short enough for a window half as wide.
constexpr std::string_view kWindowTooSmall = "Please enlarge the window to 80 x 24 (Q quits)";

// The key tables, by folded code. Extended codes fold too: Ctrl-PgDn (118)
// arrives here as 86 and so reaches the End row.
struct KeyBinding {
  uint8_t code;
  KeyAction action;
};

constexpr KeyBinding kExtendedKeys[] = {
    {72, KeyAction::kLineUp},      {80, KeyAction::kLineDown},     {75, KeyAction::kColumnLeft},
    {77, KeyAction::kColumnRight}, {81, KeyAction::kPageDown},     {73, KeyAction::kPageUp},
    {71, KeyAction::kHome},        {132, KeyAction::kHome},        {79, KeyAction::kEnd},
    {86, KeyAction::kEnd},         {46, KeyAction::kCycleColours}, {15, KeyAction::kTabLeft},
    {59, KeyAction::kHelp},
};

constexpr KeyBinding kPlainKeys[] = {
    {9, KeyAction::kTabRight}, {27, KeyAction::kAskQuit}, {32, KeyAction::kLineDown},
    {'F', KeyAction::kFind},   {'I', KeyAction::kInfo},   {'M', KeyAction::kMenu},
    {'P', KeyAction::kPrint},  {'Q', KeyAction::kQuit},   {'R', KeyAction::kRepeat},
    {'T', KeyAction::kToFile},
};

// The keys that readers bring from terminal pagers, looked up before the
// fold and by the code as typed: g and G go to opposite ends, and the
// capitals of the other letters stay unbound, since a pager's N searches
// backwards and this search goes forward only. None of them is a letter
// that the plain table binds, so no key there changes its meaning.
constexpr KeyBinding kPagerKeys[] = {
    {'/', KeyAction::kFind},   {'n', KeyAction::kRepeat}, {'j', KeyAction::kLineDown},
    {'k', KeyAction::kLineUp}, {'b', KeyAction::kPageUp}, {'g', KeyAction::kHome},
    {'<', KeyAction::kHome},   {'G', KeyAction::kEnd},    {'>', KeyAction::kEnd},
    {'?', KeyAction::kHelp},   {'h', KeyAction::kHelp},
};

constexpr bool PagerKeysLeavePlainKeysAlone() {
  for (const KeyBinding& pager : kPagerKeys) {
    for (const KeyBinding& plain : kPlainKeys) {
      if (console::FoldCase(pager.code) == plain.code) return false;
    }
  }
  return true;
}
static_assert(PagerKeysLeavePlainKeysAlone(), "a pager key would hide a key of the plain table");

// How long the notice of a newly chosen colour scheme stays, unless a key
// comes first.
constexpr int kSchemeNoticeMilliseconds = 1000;

template <std::size_t N>
KeyAction Lookup(const KeyBinding (&table)[N], uint8_t code) {
  for (const KeyBinding& b : table) {
    if (b.code == code) return b.action;
  }
  return KeyAction::kNone;
}

// The classic manuscript's titles as the menu lists them, each padded to
// TitleWidth, all on the first level. Titles too wide for the menu's columns
// are cut first, for the rest of the run, so that the top bar shows them as
// the menu does; three columns are always laid out at their full width,
// whatever the titles' own. The header's count is held to the 56 titles it
// has room for, which the image's check also asks of it.
std::vector<dialogs::MenuEntry> ClassicMenuEntries(manuscript::Manuscript& m,
                                                   viewer::ViewerState& vs) {
  const int n = std::clamp<int>(m.TitleCount(), 1, manuscript::kMaxTitles);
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
  std::vector<dialogs::MenuEntry> entries;
  entries.reserve(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) entries.push_back(dialogs::Cp437MenuEntry(m.SectionTitle(k)));
  return entries;
}

// The unbounded manuscript's sections as the menu lists them, each with
// its level.
std::vector<dialogs::MenuEntry> UnboundedMenuEntries(const manuscript::UnboundedManuscript& m) {
  std::vector<dialogs::MenuEntry> entries;
  entries.reserve(m.SectionCount());
  for (uint64_t k = 1; k <= m.SectionCount(); ++k) {
    const manuscript::UnboundedSection s = m.Section(k);
    dialogs::MenuEntry& e = entries.emplace_back();
    for (std::size_t at = 0; at < s.Title.size();) e.title += base::DecodeUtf8At(s.Title, at);
    e.level = s.Level;
  }
  return entries;
}

// The output options of the manuscript shown: the unbounded header has
// its own.
bool OffersPrinting(const viewer::Viewer& viewer, const manuscript::Manuscript& m) {
  const manuscript::UnboundedManuscript* unbounded = viewer.unbounded();
  return unbounded != nullptr ? unbounded->OffersPrinting() : m.OffersPrinting();
}

bool OffersFile(const viewer::Viewer& viewer, const manuscript::Manuscript& m) {
  const manuscript::UnboundedManuscript* unbounded = viewer.unbounded();
  return unbounded != nullptr ? unbounded->OffersFile() : m.OffersFile();
}

// Whether the manuscript shown has the sections the menu lists.
bool HasMenu(const viewer::Viewer& viewer, const manuscript::Manuscript& m) {
  const manuscript::UnboundedManuscript* unbounded = viewer.unbounded();
  return unbounded != nullptr ? unbounded->SectionCount() > 1 : m.TitleCount() > 1;
}

// The menu over the whole screen; the view moves to the section chosen and
// the screen is the text's again.
void ShowSectionMenu(viewer::Viewer& viewer, dialogs::SectionMenu& menu) {
  manuscript::Manuscript& m = viewer.manuscript();
  if (const manuscript::UnboundedManuscript* unbounded = viewer.unbounded()) {
    if (const std::optional<int> chosen = menu.ShowSectionMenu(UnboundedMenuEntries(*unbounded))) {
      viewer.MoveTo(
          static_cast<int64_t>(unbounded->Section(static_cast<uint64_t>(*chosen)).FirstLine));
    }
  } else {
    const std::vector<dialogs::MenuEntry> entries = ClassicMenuEntries(m, viewer.state());
    if (const std::optional<int> chosen = menu.ShowSectionMenu(entries)) {
      viewer.MoveTo(m.SectionStart(*chosen));
    }
  }
  viewer.DrawBars();
  viewer.RedrawText();
}

}  // namespace

Reader::Reader(console::Console& console, manuscript::Manuscript& manuscript,
               output::PrinterPort& printer, output::TextEncoding encoding)
    : console_(console),
      manuscript_(manuscript),
      viewer_(console, manuscript),
      prompts_(viewer_),
      help_(viewer_),
      menu_(viewer_, prompts_, help_),
      info_(viewer_, prompts_),
      search_(viewer_, prompts_),
      scope_(viewer_, prompts_),
      file_sender_(viewer_, prompts_, scope_, encoding),
      printing_(viewer_, prompts_, scope_, printer) {}

void Reader::ShowUnbounded(const manuscript::UnboundedManuscript& m) {
  viewer_.ShowUnbounded(m);
  // The scheme in force is kept in the classic header, which Alt-C steps.
  manuscript_.SetColourScheme(m.ColourScheme());
}

void Reader::Run(std::optional<uint8_t> scheme) {
  StartUp(scheme);
  KeyLoop();
  ShutDown();
}

void Reader::StartUp(std::optional<uint8_t> scheme) {
  viewer::ViewerState& s = viewer_.state();
  s.view.ScreenRows = static_cast<uint8_t>(console_.ScreenRows());
  const bool colour = console_.IsColourDisplay();
  s.AdapterKind = !colour                  ? viewer::kMonochrome
                  : console_.HasEgaOrVga() ? viewer::kEgaOrVga
                                           : viewer::kCga;
  console_.SetBrightBackground(s.AdapterKind);

  // The scheme named on the command line becomes the one in force, so that
  // Alt-C steps on from the scheme shown and the prompt colour follows it.
  if (scheme) manuscript_.SetColourScheme(*scheme);
  viewer::ApplyScheme(s.palette, colour || scheme ? manuscript_.ColourScheme() : 0);

  s.SavedAttr = console_.OutputAttr();
  const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded();
  s.view.LineCount =
      unbounded != nullptr ? static_cast<int64_t>(unbounded->LineCount()) : manuscript_.LineCount();
  s.view.ColumnOffset = 0;
  prompts_.ResetOutputAttr();
  s.palette.FoundColour =
      colour ? console::Console::MakeAttr(0, 3) : console::Console::MakeAttr(0, 7);
  s.palette.PromptColour = colour ? viewer::PromptColourFor(manuscript_.ColourScheme())
                                  : console::Console::MakeAttr(15, 0);

  console_.PaintRect(1, 1, console::kColumns, s.view.ScreenRows, 7, 0, ' ');
  console_.HideCursor();
  viewer_.MoveTo(1);
  menu_.state().MenuChoice = 1;
  const int margin = unbounded != nullptr ? unbounded->LeftMargin() : manuscript_.LeftMargin();
  s.MarginString = console::Console::StringOfChar(' ', std::min(margin, console::kColumns));
  s.TitleWidth = unbounded != nullptr ? viewer::UnboundedTitleWidth(console_, *unbounded)
                                      : manuscript::NormaliseTitles(manuscript_);

  if (HasMenu(viewer_, manuscript_)) {
    ShowSectionMenu(viewer_, menu_);
  } else {
    viewer_.DrawBars();
    viewer_.RedrawText();
  }
}

void Reader::ShutDown() {
  const viewer::ViewerState& s = viewer_.state();
  console_.RestoreBlink(s.AdapterKind);
  console_.NormalCursor();
  console_.SetOutputAttr(s.SavedAttr);
  console_.ClearScreen();
  console_.Present();
}

void Reader::KeyLoop() {
  for (;;) {
    // A resize during a command waits for the command to end: its dialogue
    // runs on the layout it started with.
    const std::optional<console::Key> key = console_.ReadKeyOrResize();
    if (!key) {
      if (!FollowResize()) return;
      continue;
    }
    if (!HandleKey(*key)) return;
  }
}

void Reader::Relayout(int rows) {
  if (!console_.Resize(rows)) return;
  viewer::ViewState& v = viewer_.view();
  v.ScreenRows = static_cast<uint8_t>(console_.ScreenRows());
  if (v.LineCount > 0 && v.TopLine > v.LineCount - 1) viewer_.MoveTo(v.LineCount);
  viewer_.DrawBars();
  viewer_.RedrawText();
}

bool Reader::FollowResize() {
  while (const std::optional<console::WindowSize> size = console_.PendingResize()) {
    if (size->columns >= console::kColumns && size->rows >= console::kMinRows) {
      Relayout(size->rows);
    } else if (!WaitForLargerWindow()) {
      return false;
    }
  }
  return true;
}

bool Reader::WaitForLargerWindow() {
  console_.PaintRect(1, 1, console::kColumns, console_.ScreenRows(), 7, 0, ' ');
  console_.PutString(1, 1, 0x07, kWindowTooSmall);
  console_.HideCursor();
  for (;;) {
    const std::optional<console::Key> key = console_.ReadKeyOrResize();
    if (!key) return true;
    if (!key->extended && console::FoldCase(key->code) == 'Q') return false;
  }
}

bool Reader::HandleKey(console::Key key) {
  const uint8_t code = console::FoldCase(key.code);
  KeyAction action = KeyAction::kNone;
  if (key.extended) {
    action = Lookup(kExtendedKeys, code);
  } else {
    action = Lookup(kPagerKeys, key.code);
    if (action == KeyAction::kNone) action = Lookup(kPlainKeys, code);
  }
  const bool go_on = Perform(action);
  viewer_.DrawPosition();
  return go_on;
}

bool Reader::Perform(KeyAction action) {
  switch (action) {
    case KeyAction::kNone: break;
    case KeyAction::kLineUp: viewer_.Move(viewer::ViewMove::kLineUp); break;
    case KeyAction::kLineDown: viewer_.Move(viewer::ViewMove::kLineDown); break;
    case KeyAction::kColumnLeft: viewer_.Move(viewer::ViewMove::kColumnLeft); break;
    case KeyAction::kColumnRight: viewer_.Move(viewer::ViewMove::kColumnRight); break;
    case KeyAction::kPageDown: viewer_.Move(viewer::ViewMove::kPageDown); break;
    case KeyAction::kPageUp: viewer_.Move(viewer::ViewMove::kPageUp); break;
    case KeyAction::kHome: viewer_.Move(viewer::ViewMove::kHome); break;
    case KeyAction::kEnd: viewer_.Move(viewer::ViewMove::kEnd); break;
    case KeyAction::kCycleColours:
      if (viewer_.CycleColours()) ShowSchemeNotice();
      break;
    case KeyAction::kTabLeft: viewer_.Move(viewer::ViewMove::kTabLeft); break;
    case KeyAction::kTabRight: viewer_.Move(viewer::ViewMove::kTabRight); break;
    case KeyAction::kAskQuit:
      if (AskQuit()) return false;
      break;
    case KeyAction::kQuit: return false;
    case KeyAction::kFind: search_.Find(); break;
    case KeyAction::kRepeat:
      if (!search_.state().SearchText.empty()) search_.RepeatFind();
      break;
    case KeyAction::kInfo: info_.ShowInfo(); break;
    case KeyAction::kHelp: help_.ShowHelp(); break;
    case KeyAction::kMenu:
      if (HasMenu(viewer_, manuscript_)) ShowSectionMenu(viewer_, menu_);
      break;
    case KeyAction::kPrint:
      if (OffersPrinting(viewer_, manuscript_)) printing_.PrintText();
      break;
    case KeyAction::kToFile:
      if (OffersFile(viewer_, manuscript_)) file_sender_.SendToFile();
      break;
  }
  return true;
}

void Reader::ShowSchemeNotice() {
  viewer_.DrawSchemeNotice();
  // The key that ends the notice early is the loop's to answer.
  console_.HoldScreen(kSchemeNoticeMilliseconds);
  viewer_.DrawBars();
}

bool Reader::AskQuit() {
  constexpr uint8_t kQuitColour = 0x07;  // light grey on black in every scheme
  viewer_.ClearBottomRow(kQuitColour);
  console_.CursorTo(1, viewer_.view().ScreenRows);
  console_.SetOutputAttr(kQuitColour);
  console_.WriteText("  Quit? (Y/N) Y  ");
  console_.CursorTo(console_.CursorX() - 3, console_.CursorY());
  console_.NormalCursor();
  for (;;) {
    const uint8_t code = console::FoldCase(console_.ReadKeyCode());
    if (console_.ExtendedKey()) continue;
    if (code == console::kEnter || code == 'Y') return true;
    if (code == console::kEsc || code == 'N') break;
  }
  console_.HideCursor();
  viewer_.DrawBars();
  return false;
}

}  // namespace quire::app

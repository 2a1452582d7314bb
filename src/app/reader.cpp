#include "app/reader.h"

#include <algorithm>
#include <string_view>

#include "console/keys.h"
#include "manuscript/sections.h"

namespace quire::app {

enum class KeyAction : uint8_t {
  None, LineUp, LineDown, ColumnLeft, ColumnRight, PageDown, PageUp, Home, End, CycleColours,
  TabLeft, TabRight, AskQuit, Find, Info, Menu, Print, Quit, Repeat, ToFile, Help,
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
    {72, KeyAction::LineUp},       {80, KeyAction::LineDown}, {75, KeyAction::ColumnLeft},
    {77, KeyAction::ColumnRight},  {81, KeyAction::PageDown}, {73, KeyAction::PageUp},
    {71, KeyAction::Home},         {132, KeyAction::Home},    {79, KeyAction::End},
    {86, KeyAction::End},          {46, KeyAction::CycleColours},
    {15, KeyAction::TabLeft},      {59, KeyAction::Help},
};

constexpr KeyBinding kPlainKeys[] = {
    {9, KeyAction::TabRight},  {27, KeyAction::AskQuit}, {32, KeyAction::LineDown},
    {'F', KeyAction::Find},    {'I', KeyAction::Info},   {'M', KeyAction::Menu},
    {'P', KeyAction::Print},   {'Q', KeyAction::Quit},   {'R', KeyAction::Repeat},
    {'T', KeyAction::ToFile},
};

// The keys that readers bring from terminal pagers, looked up before the
// fold and by the code as typed: g and G go to opposite ends, and the
// capitals of the other letters stay unbound, since a pager's N searches
// backwards and this search goes forward only. None of them is a letter
// that the plain table binds, so no key there changes its meaning.
constexpr KeyBinding kPagerKeys[] = {
    {'/', KeyAction::Find},    {'n', KeyAction::Repeat},   {'j', KeyAction::LineDown},
    {'k', KeyAction::LineUp},  {'b', KeyAction::PageUp},   {'g', KeyAction::Home},
    {'<', KeyAction::Home},    {'G', KeyAction::End},      {'>', KeyAction::End},
    {'?', KeyAction::Help},    {'h', KeyAction::Help},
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
  return KeyAction::None;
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
  s.view.LineCount = manuscript_.LineCount();
  s.view.ColumnOffset = 0;
  prompts_.ResetOutputAttr();
  s.palette.FoundColour = colour ? console::Console::MakeAttr(0, 3) : console::Console::MakeAttr(0, 7);
  s.palette.PromptColour =
      colour ? viewer::PromptColourFor(manuscript_.ColourScheme()) : console::Console::MakeAttr(15, 0);

  console_.PaintRect(1, 1, console::kColumns, s.view.ScreenRows, 7, 0, ' ');
  console_.HideCursor();
  viewer_.MoveTo(1);
  menu_.state().MenuChoice = 1;
  s.MarginString =
      console::Console::StringOfChar(' ', std::min<int>(manuscript_.LeftMargin(), console::kColumns));
  s.TitleWidth = manuscript::NormaliseTitles(manuscript_);

  if (manuscript_.TitleCount() > 1) {
    menu_.ShowSectionMenu();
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
  KeyAction action = KeyAction::None;
  if (key.extended) {
    action = Lookup(kExtendedKeys, code);
  } else {
    action = Lookup(kPagerKeys, key.code);
    if (action == KeyAction::None) action = Lookup(kPlainKeys, code);
  }
  const bool go_on = Perform(action);
  viewer_.DrawPosition();
  return go_on;
}

bool Reader::Perform(KeyAction action) {
  switch (action) {
    case KeyAction::None:
      break;
    case KeyAction::LineUp: viewer_.Move(viewer::ViewMove::LineUp); break;
    case KeyAction::LineDown: viewer_.Move(viewer::ViewMove::LineDown); break;
    case KeyAction::ColumnLeft: viewer_.Move(viewer::ViewMove::ColumnLeft); break;
    case KeyAction::ColumnRight: viewer_.Move(viewer::ViewMove::ColumnRight); break;
    case KeyAction::PageDown: viewer_.Move(viewer::ViewMove::PageDown); break;
    case KeyAction::PageUp: viewer_.Move(viewer::ViewMove::PageUp); break;
    case KeyAction::Home: viewer_.Move(viewer::ViewMove::Home); break;
    case KeyAction::End: viewer_.Move(viewer::ViewMove::End); break;
    case KeyAction::CycleColours:
      if (viewer_.CycleColours()) ShowSchemeNotice();
      break;
    case KeyAction::TabLeft: viewer_.Move(viewer::ViewMove::TabLeft); break;
    case KeyAction::TabRight: viewer_.Move(viewer::ViewMove::TabRight); break;
    case KeyAction::AskQuit:
      if (AskQuit()) return false;
      break;
    case KeyAction::Quit:
      return false;
    case KeyAction::Find:
      search_.Find();
      break;
    case KeyAction::Repeat:
      if (!search_.state().SearchText.empty()) search_.RepeatFind();
      break;
    case KeyAction::Info:
      info_.ShowInfo();
      break;
    case KeyAction::Help:
      help_.ShowHelp();
      break;
    case KeyAction::Menu:
      if (manuscript_.TitleCount() > 1) menu_.ShowSectionMenu();
      break;
    case KeyAction::Print:
      if (manuscript_.OffersPrinting()) printing_.PrintText();
      break;
    case KeyAction::ToFile:
      if (manuscript_.OffersFile()) file_sender_.SendToFile();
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

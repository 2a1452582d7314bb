#include "app/reader.h"

#include <algorithm>
#include <string_view>

#include "console/keys.h"
#include "manuscript/sections.h"

namespace quire::app {

namespace {

// Shown alone on the top row while the terminal is narrower than 80 columns
// or lower than 24 rows; short enough for a window half as wide.
constexpr std::string_view kWindowTooSmall = "Please enlarge the window to 80 x 24 (Q quits)";

// The key tables, by folded code. Extended codes fold too: Ctrl-PgDn (118)
// arrives here as 86 and so reaches the End row.
enum class Action {
  None, LineUp, LineDown, ColumnLeft, ColumnRight, PageDown, PageUp, Home, End, CycleColours,
  TabLeft, TabRight, AskQuit, Find, Info, Menu, Print, Quit, Repeat, ToFile,
};

struct KeyBinding {
  uint8_t code;
  Action action;
};

constexpr KeyBinding kExtendedKeys[] = {
    {72, Action::LineUp},      {80, Action::LineDown},     {75, Action::ColumnLeft},
    {77, Action::ColumnRight}, {81, Action::PageDown},     {73, Action::PageUp},
    {71, Action::Home},        {132, Action::Home},        {79, Action::End},
    {86, Action::End},         {46, Action::CycleColours}, {15, Action::TabLeft},
};

constexpr KeyBinding kPlainKeys[] = {
    {9, Action::TabRight}, {27, Action::AskQuit}, {32, Action::LineDown}, {'F', Action::Find},
    {'I', Action::Info},   {'M', Action::Menu},   {'P', Action::Print},   {'Q', Action::Quit},
    {'R', Action::Repeat}, {'T', Action::ToFile},
};

template <std::size_t N>
Action Lookup(const KeyBinding (&table)[N], uint8_t code) {
  for (const KeyBinding& b : table) {
    if (b.code == code) return b.action;
  }
  return Action::None;
}

}  // namespace

Reader::Reader(console::Console& console, manuscript::Manuscript& manuscript,
               output::PrinterPort& printer, output::TextEncoding encoding)
    : console_(console),
      manuscript_(manuscript),
      viewer_(console, manuscript),
      prompts_(viewer_),
      menu_(viewer_, prompts_),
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

  viewer::ApplyScheme(s.palette, colour ? manuscript_.ColourScheme() : 0);
  if (scheme) viewer::ApplyScheme(s.palette, *scheme);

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
    const std::optional<uint8_t> code = console_.ReadKeyCodeOrResize();
    if (!code) {
      if (!FollowResize()) return;
      continue;
    }
    if (!HandleKey(console::Key{*code, console_.ExtendedKey()})) return;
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
    const std::optional<uint8_t> code = console_.ReadKeyCodeOrResize();
    if (!code) return true;
    if (!console_.ExtendedKey() && console::FoldCase(*code) == 'Q') return false;
  }
}

bool Reader::HandleKey(console::Key key) {
  const uint8_t code = console::FoldCase(key.code);
  const bool go_on = key.extended ? HandleExtendedKey(code) : HandlePlainKey(code);
  viewer_.DrawPosition();
  return go_on;
}

bool Reader::HandleExtendedKey(uint8_t code) {
  viewer::ViewState& v = viewer_.view();
  switch (Lookup(kExtendedKeys, code)) {
    case Action::LineUp:
      if (v.TopLine > 0) {
        viewer_.ScrollText(viewer::ScrollDirection::Down);
        --v.CurrentLine;
        --v.TopLine;
        viewer_.RenderLine(v.TopLine + 1, 2);
      }
      break;
    case Action::LineDown:
      viewer_.StepDown();
      break;
    case Action::ColumnLeft:
      if (v.ColumnOffset > 0) {
        --v.ColumnOffset;
        viewer_.RedrawText();
      }
      break;
    case Action::ColumnRight:
      if (v.ColumnOffset <= 185) {
        ++v.ColumnOffset;
        viewer_.RedrawText();
      }
      break;
    case Action::PageDown:
      // No partial move to the end: the last page is reached with End.
      if (v.CurrentLine + v.PageStep() < v.LineCount) {
        viewer_.MoveTo(static_cast<uint16_t>(v.CurrentLine + v.PageStep()));
        viewer_.RedrawText();
      }
      break;
    case Action::PageUp:
      if (v.TopLine > 0) {
        viewer_.MoveTo(v.CurrentLine < v.TextRows()
                           ? 1
                           : static_cast<uint16_t>(v.CurrentLine - v.PageStep()));
        viewer_.RedrawText();
      }
      break;
    case Action::Home:
      viewer_.MoveTo(1);
      viewer_.RedrawText();
      break;
    case Action::End:
      if (v.TextRows() < v.LineCount) {
        viewer_.MoveTo(static_cast<uint16_t>(v.LineCount - v.PageStep()));
        viewer_.RedrawText();
      }
      break;
    case Action::CycleColours:
      viewer_.CycleColours();
      break;
    case Action::TabLeft:
      v.ColumnOffset = v.ColumnOffset > 7 ? v.ColumnOffset - 8 : 0;
      viewer_.RedrawText();
      break;
    default:
      break;
  }
  return true;
}

bool Reader::HandlePlainKey(uint8_t code) {
  viewer::ViewState& v = viewer_.view();
  switch (Lookup(kPlainKeys, code)) {
    case Action::TabRight:
      if (v.ColumnOffset <= 185) {
        v.ColumnOffset += 8;
        viewer_.RedrawText();
      }
      break;
    case Action::AskQuit:
      if (AskQuit()) return false;
      break;
    case Action::LineDown:
      viewer_.StepDown();
      break;
    case Action::Quit:
      return false;
    case Action::Find:
      search_.Find();
      break;
    case Action::Repeat:
      if (!search_.state().SearchText.empty()) search_.RepeatFind();
      break;
    case Action::Info:
      info_.ShowInfo();
      break;
    case Action::Menu:
      if (manuscript_.TitleCount() > 1) menu_.ShowSectionMenu();
      break;
    case Action::Print: {
      const uint8_t options = manuscript_.OutputOptions();
      if (options == 1 || options == 3) printing_.PrintText();
      break;
    }
    case Action::ToFile: {
      const uint8_t options = manuscript_.OutputOptions();
      if (options == 2 || options == 3) file_sender_.SendToFile();
      break;
    }
    default:
      break;
  }
  return true;
}

bool Reader::AskQuit() {
  console_.CursorTo(1, viewer_.view().ScreenRows);
  console_.SetOutputAttr(0x07);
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

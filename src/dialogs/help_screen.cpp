#include "dialogs/help_screen.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace quire::dialogs {

namespace {

// What a key needs before the key loop answers it.
enum class KeyOffer : uint8_t { kAlways, kMenu, kPrint, kToFile, kColour };

struct HelpEntry {
  std::string_view keys;
  std::string_view action;
  KeyOffer offer = KeyOffer::kAlways;
};

// The keys the bottom bar names come first, in its order, then the rest.
// Keys that do the same share an entry, the terminal pagers' letters beside
// the PC keys.
constexpr HelpEntry kHelpEntries[] = {
    {"Up, k", "a line up"},
    {"Down, j, Space", "a line down"},
    {"PgUp, b", "a page up"},
    {"PgDn", "a page down"},
    {"Home, g, <", "the first page"},
    {"End, G, >", "the last page"},
    {"F, /", "find text"},
    {"R, n", "repeat the search"},
    {"P", "print", KeyOffer::kPrint},
    {"T", "send to a file", KeyOffer::kToFile},
    {"Q", "quit"},
    {"Left, Right", "a column sideways"},
    {"Tab, Shift-Tab", "sideways by eight"},
    {"Ctrl-PgUp/PgDn", "first, last page"},
    {"M", "the section menu", KeyOffer::kMenu},
    {"I", "the Info box"},
    {"Alt-C", "next colour scheme", KeyOffer::kColour},
    {"Esc", "quit, after asking"},
    {"F1, ?, h", "this help"},
};
constexpr int kEntryCount = static_cast<int>(std::size(kHelpEntries));

// Every printable key is a letter of the type-ahead there, so the menu is
// left only by Enter and Esc.
constexpr HelpEntry kMenuEntries[] = {
    {"Up, Down", "one title up, down"},  {"Left, Right", "the next column"},
    {"Home, End", "first, last title"},  {"Letters", "a title they begin"},
    {"Backspace", "take back a letter"}, {"Enter", "read the section"},
    {"Esc", "go to the text"},           {"F1", "this help"},
};
// The list of more titles than the columns hold pages instead.
constexpr HelpEntry kMenuListEntries[] = {
    {"Up, Down", "one title up, down"},  {"PgUp, PgDn", "a page up, down"},
    {"Home, End", "first, last title"},  {"Letters", "a title they begin"},
    {"Backspace", "take back a letter"}, {"Enter", "read the section"},
    {"Esc", "go to the text"},           {"F1", "this help"},
};
constexpr int kMostEntries = std::max({kEntryCount, static_cast<int>(std::size(kMenuEntries)),
                                       static_cast<int>(std::size(kMenuListEntries))});

// The box is centred on column 40 like the Info box and holds its entries
// in two columns on at most ten rows; it fits a screen of 24 rows.
constexpr int kLeft = 2, kTop = 5, kRight = 78, kBottom = 22;
constexpr int kHeadingRow = 7, kFirstEntryRow = 9, kEntryRows = 10, kFooterRow = 20;
constexpr int kColumnStarts[2] = {5, 42};
constexpr int kKeyWidth = 16;  // the key, then what it does
static_assert((kMostEntries + 1) / 2 <= kEntryRows);

// Which column an entry lands in depends on how many are offered, so each
// must fit the second: inside the frame, which stands one column inside
// the box.
template <std::size_t N>
constexpr bool EntriesFit(const HelpEntry (&entries)[N]) {
  for (const HelpEntry& e : entries) {
    const int last = kColumnStarts[1] + kKeyWidth + static_cast<int>(e.action.size()) - 1;
    if (e.keys.size() >= kKeyWidth || last >= kRight - 1) return false;
  }
  return true;
}
static_assert(EntriesFit(kHelpEntries) && EntriesFit(kMenuEntries) && EntriesFit(kMenuListEntries),
              "an entry runs into the next column");

bool Offered(KeyOffer offer, viewer::Viewer& viewer) {
  const manuscript::Manuscript& m = viewer.manuscript();
  switch (offer) {
    case KeyOffer::kAlways: return true;
    case KeyOffer::kMenu: return m.TitleCount() > 1;
    case KeyOffer::kPrint: return m.OffersPrinting();
    case KeyOffer::kToFile: return m.OffersFile();
    case KeyOffer::kColour: return viewer.console().IsColourDisplay();
  }
  return false;
}

}  // namespace

void HelpScreen::ShowHelp(HelpTopic topic) {
  console::Console& console = viewer_.console();
  const bool colour = console.IsColourDisplay();
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  console.OpenPopup(kLeft, kTop, kRight, kBottom, fg, bg, 1);
  // The menu shows a cursor where letters are echoed; the box hides it
  // until it closes, which brings it back.
  console.HideCursor();
  console.SetOutputAttr(console::Console::MakeAttr(fg, bg));
  const bool menu = topic != HelpTopic::kText;
  console.CentreColoured(kLeft + 2, kRight - 2, kHeadingRow, fg, bg,
                         menu ? "The keys of the section menu" : "The keys of the reader");

  const HelpEntry* shown[kMostEntries];
  int count = 0;
  if (topic == HelpTopic::kMenu) {
    for (const HelpEntry& e : kMenuEntries) shown[count++] = &e;
  } else if (topic == HelpTopic::kMenuList) {
    for (const HelpEntry& e : kMenuListEntries) shown[count++] = &e;
  } else {
    for (const HelpEntry& e : kHelpEntries) {
      if (Offered(e.offer, viewer_)) shown[count++] = &e;
    }
  }
  // Down the first column, then the second; fewer entries stand in the
  // middle of the rows kept for them.
  const int rows = (count + 1) / 2;
  const int first_row = kFirstEntryRow + (kEntryRows - rows) / 2;
  for (int i = 0; i < count; ++i) {
    std::string text(shown[i]->keys);
    text.resize(kKeyWidth, ' ');
    text += shown[i]->action;
    console.WriteColoured(kColumnStarts[i / rows], first_row + i % rows, fg, bg, text);
  }
  console.CentreColoured(kLeft + 2, kRight - 2, kFooterRow, fg, bg, "Any key closes this box.");

  console.ReadKeyCode();  // any key closes the box and is used up
  console.ClosePopup();
  console.SetOutputAttr(viewer_.palette().NormalColour);
}

}  // namespace quire::dialogs

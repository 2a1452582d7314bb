#pragma once
// The section menu: the section titles under the menu headings, in one, two
// or three columns for up to 56 of them, in a scrolling list of one title a
// row for more; arrow keys or typed letters choose, Enter jumps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/help_screen.h"
#include "dialogs/prompts.h"
#include "viewer/viewer.h"

namespace quire::dialogs {

inline constexpr int kMaxTypedPrefix = 20;
// The most titles laid out in columns; more make a scrolling list.
inline constexpr int kMaxGridEntries = 56;

// One title of the menu, built by the caller from whatever store holds the
// sections: entry k of the list is section k.
struct MenuEntry {
  std::u32string title;
  uint8_t level = 1;  // 1..3; the list indents the deeper ones
};
// A title of the classic store, in code page 437, as an entry of the first
// level.
MenuEntry Cp437MenuEntry(std::string_view cp437_title);

// The columns `title` takes on the screen: every column and cut of a title
// is taken from here.
int TitleColumns(std::u32string_view title);
// `title` in at most `columns` cells: whole when it fits, else its start and
// an ellipsis (which a terminal without Unicode shows as a full stop); a
// control character in it becomes U+FFFD.
std::u32string FitTitle(std::u32string_view title, int columns);

// Where the entries stand: entries fill the columns top to bottom, left to
// right; the entry at position r of column c stands on row base + r from
// column start[c].
struct MenuLayout {
  int columns = 1;
  std::array<int, 3> count{};  // entries per column
  std::array<int, 3> start{};  // start column of each column
  int base = 0;

  int c1() const { return count[0]; }
  int c12() const { return count[0] + count[1]; }
  int ColumnOf(int k) const;  // 0-based column of entry k
  int RowOf(int k) const;
  int ColumnStartOf(int k) const { return start[ColumnOf(k)]; }
};

// The layout of n titles of `title_width` characters on a screen of
// `screen_rows` rows.
MenuLayout ComputeMenuLayout(int n, int title_width, int screen_rows);
// The width the columns of n entries give each title: the widest title, as
// far as it fits between the frame and the next column; three columns are
// always laid out at their full width.
int GridTitleWidth(const std::vector<MenuEntry>& entries);

// The entry that Left or Right moves to from entry k of n.
int MenuLeft(const MenuLayout& layout, int n, int k);
int MenuRight(const MenuLayout& layout, int n, int k);

// The grid's type-ahead: the entry whose title agrees with the prefix in the
// most leading characters (case folded), the lowest-numbered among equals;
// `current` when no title agrees even in its first character.
int BestPrefixMatch(const std::vector<MenuEntry>& entries, std::string_view prefix, int current);
// The list's: as BestPrefixMatch, but among equals the first from `current`
// on, wrapping around; a first letter starts after `current`, so that it
// moves on to the next title it begins, while further letters keep a title
// that still agrees.
int NextPrefixMatch(const std::vector<MenuEntry>& entries, std::string_view prefix, int current);

// The rows of the list: its first row on the screen and how many it shows.
struct ListLayout {
  int top = 3;
  int rows = 1;
};
ListLayout ComputeListLayout(int screen_rows, int heading_count);

// The first entry shown once the list of n entries in `rows` rows keeps
// entry k in view, from `first` shown before.
int ListFirstShown(int n, int rows, int k, int first);

struct SectionMenuState {
  int MenuChoice = 1;       // the highlighted entry, kept between openings
  int ListFirst = 1;        // the entry on the list's first row
  std::string TypedPrefix;  // letters typed since the menu opened, code page 437
  uint8_t MenuColour = 0x1F;
  uint8_t MenuHighlight = 0x30;
};

class SectionMenu {
 public:
  SectionMenu(viewer::Viewer& viewer, Prompts& prompts, HelpScreen& help);

  SectionMenuState& state() { return state_; }

  // Shows the menu of `entries` (at least one) over the whole screen and
  // returns the entry chosen, nothing for Esc. The screen is left to the
  // caller, who moves the view and repaints it.
  std::optional<int> ShowSectionMenu(const std::vector<MenuEntry>& entries);
  // Runs the menu over a painted screen; MenuChoice holds the entry,
  // PromptExitKey 27 for Esc and 0 for Enter.
  void ChooseSection(const std::vector<MenuEntry>& entries);

 private:
  void ChooseColours();
  void ChooseInGrid(const std::vector<MenuEntry>& entries);
  void ChooseInList(const std::vector<MenuEntry>& entries);
  // A plain key other than Enter and Esc: a letter of the type-ahead, which
  // the list matches with NextPrefixMatch, Backspace, or a beep. Returns the
  // entry highlighted after it.
  int TypedKey(const console::Key& key, const std::vector<MenuEntry>& entries, bool list, int k);
  // Enter or Esc: sets PromptExitKey and returns true.
  bool LeavesMenu(const console::Key& key);
  void ShowHelp(HelpTopic topic);
  void DrawEntry(const std::vector<MenuEntry>& entries, const MenuLayout& layout, int k, int width,
                 uint8_t attr);
  void DrawList(const std::vector<MenuEntry>& entries, const ListLayout& layout);
  void EraseLetter();
  void DrawFrame();
  int HeadingsShown() const;

  viewer::Viewer& viewer_;
  Prompts& prompts_;
  HelpScreen& help_;
  console::Console& console_;
  SectionMenuState state_;
};

}  // namespace quire::dialogs

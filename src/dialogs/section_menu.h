#pragma once
// The section menu: the section titles in one, two or three columns under
// the menu headings; arrow keys or typed letters choose, Enter jumps.

#include <array>
#include <cstdint>
#include <string>

#include "dialogs/help_screen.h"
#include "dialogs/prompts.h"
#include "viewer/viewer.h"

namespace quire::dialogs {

inline constexpr int kMaxTypedPrefix = 20;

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

// The entry that Left or Right moves to from entry k of n.
int MenuLeft(const MenuLayout& layout, int n, int k);
int MenuRight(const MenuLayout& layout, int n, int k);

// The entry whose title agrees with the prefix in the most leading
// characters (case folded), the lowest-numbered among equals; `current` when
// no title agrees even in its first character.
int BestPrefixMatch(const manuscript::Manuscript& m, std::string_view prefix, int current);

struct SectionMenuState {
  uint8_t MenuChoice = 1;   // the highlighted entry, kept between openings
  std::string TypedPrefix;  // letters typed since the menu opened
  uint8_t MenuColour = 0x1F;
  uint8_t MenuHighlight = 0x30;
};

class SectionMenu {
 public:
  SectionMenu(viewer::Viewer& viewer, Prompts& prompts, HelpScreen& help);

  SectionMenuState& state() { return state_; }

  // Shows the menu, moves the view to the chosen section or leaves it, and
  // repaints the viewer screen.
  void ShowSectionMenu();
  // Runs the menu; MenuChoice holds the entry, PromptExitKey 27 for Esc and
  // 0 for Enter.
  void ChooseSection();

 private:
  void ChooseColours();
  void DrawEntry(const MenuLayout& layout, int k, uint8_t attr);
  void EraseLetter();
  void DrawFrame(const MenuLayout& layout);

  viewer::Viewer& viewer_;
  Prompts& prompts_;
  HelpScreen& help_;
  console::Console& console_;
  SectionMenuState state_;
};

}  // namespace quire::dialogs

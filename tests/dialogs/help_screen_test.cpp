/*
 * Runs the reader against a headless terminal and checks the help box both as it looked while
 * waiting for a key and by what it leaves behind. The closing key is queued before the opening key
 * is pressed, because the press does not return until the box has read a key. The terminal's last
 * recorded frame then holds the box, while the console holds the screen after it closed. The
 * expected entries come from one table, filtered by the same conditions that the manuscript and
 * the palette set up.
 */
#include "dialogs/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Key;
using console::Plain;

// Rows and columns count from 1 as on the screen, so the entries may take rows 9..18, and code
// that indexes a frame subtracts 1.
constexpr int kFirstEntryRow = 9, kEntryRows = 10;
constexpr int kColumns[2] = {5, 42};

// Every entry in the order of the box, with what makes the reader offer it.
struct Entry {
  std::string keys;
  std::string action;
  // The value 0 matches none of the conditions in the offer test, so such an entry is expected in
  // every case.
  char needs;  // 'P' print, 'T' a file, 'M' a menu, 'C' colours, 0 nothing
};
const std::vector<Entry> kAllEntries = {
    {"Up, k", "a line up", 0},
    {"Down, j, Space", "a line down", 0},
    {"PgUp, b", "a page up", 0},
    {"PgDn", "a page down", 0},
    {"Home, g, <", "the first page", 0},
    {"End, G, >", "the last page", 0},
    {"F, /", "find text", 0},
    {"R, n", "repeat the search", 0},
    {"P", "print", 'P'},
    {"T", "send to a file", 'T'},
    {"Q", "quit", 0},
    {"Left, Right", "a column sideways", 0},
    {"Tab, Shift-Tab", "sideways by eight", 0},
    {"Ctrl-PgUp/PgDn", "first, last page", 0},
    {"M", "the section menu", 'M'},
    {"I", "the Info box", 0},
    {"Alt-C", "next colour scheme", 'C'},
    {"Esc", "quit, after asking", 0},
    {"F1, ?, h", "this help", 0},
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The entries of the box in the last frame shown, down the first column and
// then the second, as "keys|action".
std::vector<std::string> EntriesShown(const console::HeadlessTerminal& t) {
  // There must be a recorded frame, as back() on an empty list is undefined; the caller asserts
  // that first.
  const auto& rows = t.presented_rows().back();
  std::vector<std::string> entries;
  for (int column : kColumns) {
    for (int row = kFirstEntryRow; row < kFirstEntryRow + kEntryRows; ++row) {
      // The keys take 16 columns and the action the next 19: for the column at 5 that is 5..20 and
      // 21..39, for the one at 42 it is 42..57 and 58..76.
      const std::string keys = Trimmed(rows.at(row - 1).substr(column - 1, 16));
      const std::string action = Trimmed(rows.at(row - 1).substr(column + 15, 19));
      // Blank rows are skipped, so the list does not depend on how the entries are centred in the
      // ten rows.
      if (!keys.empty()) entries.push_back(keys + "|" + action);
    }
  }
  return entries;
}

class HelpKeyTest : public ::testing::TestWithParam<Key> {};

TEST_P(HelpKeyTest, OpensTheBoxAndAnyKeyGivesTheScreenBackCellForCell) {
  TestManuscript m;
  // Two sections bring up the menu at start-up, and options 3 offer both print and file, so all 19
  // entries are listed and the first stands on row 9.
  m.NumberedLines(100).OutputOptions(3).Section(1, "One").Section(50, "Two");
  ReaderFixture f(m);
  f.terminal.Push(Plain(27));  // leave the menu at start-up
  f.Start();
  // Leaving the first line makes the position check at the end meaningful: CurrentLine must be 2,
  // neither reset to 1 nor moved on by the closing key.
  f.PressExtended(console::kDown);
  // A copy, not a reference, since the box draws over these very cells.
  const auto before = f.console.state().cells;
  const auto cursor_before = f.console.state().cursor_shape;

  f.terminal.Push(Extended(console::kPgDn));  // an arrow key only closes the box
  EXPECT_TRUE(f.Press(GetParam()));
  ASSERT_FALSE(f.terminal.presented_rows().empty()) << "the box waited for a key";

  const auto& shown = f.terminal.presented_rows().back();
  const auto& attrs = f.terminal.presented_attrs().back();
  // Framed like the Info box, one column inside columns 2..78, rows 5..22.
  EXPECT_EQ(shown.at(4).substr(1, 77), " \xDA" + std::string(73, '\xC4') + "\xBF ");
  EXPECT_EQ(shown.at(21).substr(2, 75), "\xC0" + std::string(73, '\xC4') + "\xD9");
  // The sides run between the two frame rows, 5 and 22; indexes 2 and 76 are columns 3 and 77.
  for (int row = 6; row <= 21; ++row) {
    EXPECT_EQ(shown.at(row - 1)[2], '\xB3') << "row " << row;
    EXPECT_EQ(shown.at(row - 1)[76], '\xB3') << "row " << row;
  }
  EXPECT_EQ(shown.at(6).substr(28, 22), "The keys of the reader");
  EXPECT_EQ(shown.at(19).substr(27, 24), "Any key closes this box.");
  EXPECT_EQ(shown.at(8).substr(4, 25), "Up, k           a line up");
  EXPECT_EQ(attrs.at(8)[4], 0x1F);
  // The left side is the frame recorded with the box open, the right side the screen after it
  // closed; equal rows mean the box never covered the bar.
  EXPECT_EQ(shown.at(0), f.Row(1)) << "the top bar stays";
  EXPECT_EQ(shown.at(24), f.Row(25)) << "the bottom bar stays";

  EXPECT_EQ(f.terminal.pending_keys(), 0u) << "the key that closes the box is used up";
  EXPECT_EQ(f.console.state().cells, before) << "every cell back as it was";
  EXPECT_EQ(f.console.state().cursor_shape, cursor_before);
  EXPECT_EQ(f.view().CurrentLine, 2) << "the key did not move the view";
  // A leftover box colour here would tint whatever is written next without setting a colour.
  EXPECT_EQ(f.console.OutputAttr(), f.palette().NormalColour);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpKeyTest,
                         ::testing::Values(Extended(console::kF1), Plain('?'), Plain('h')));

TEST(HelpScreen, CapitalHAndOtherFunctionKeysOpenNothing) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  // Drops the frames recorded so far, so that the count below covers the three keys alone.
  f.terminal.ClearRecords();
  for (const Key k : {Plain('H'), Extended(60), Extended(console::kF10)}) EXPECT_TRUE(f.Press(k));
  EXPECT_EQ(f.terminal.present_count(), 0) << "nothing waited for a key";
}

struct OfferCase {
  uint8_t output_options;
  int titles;
  bool colour;
};

class HelpOfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(HelpOfferTest, ListsOnlyTheCommandsOnOffer) {
  const OfferCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(60).OutputOptions(c.output_options);
  for (int k = 1; k <= c.titles; ++k) m.Section(static_cast<uint16_t>(20 * k - 19), "Title");
  ReaderFixture f(m, 25, c.colour);
  // The start-up menu comes with two or more titles. With fewer, the Esc would stay queued and be
  // the next key read in place of the blank meant for the box.
  if (c.titles > 1) f.terminal.Push(Plain(27));
  f.Start();
  f.terminal.Push(Plain(' '));
  f.PressPlain('?');
  ASSERT_FALSE(f.terminal.presented_rows().empty()) << "the box waited for a key";

  // Option 1 offers print, 2 a file, 3 both and 0 neither.
  const bool print = c.output_options == 1 || c.output_options == 3;
  const bool file = c.output_options == 2 || c.output_options == 3;
  std::vector<std::string> expected;
  for (const Entry& e : kAllEntries) {
    // For the case {2, 3, false} this drops print and the colour scheme entry, leaving 17 of the
    // 19; for {0, 0, true} it drops print, file and menu, leaving 16.
    if ((e.needs == 'P' && !print) || (e.needs == 'T' && !file) ||
        (e.needs == 'M' && c.titles < 2) || (e.needs == 'C' && !c.colour)) {
      continue;
    }
    expected.push_back(e.keys + "|" + e.action);
  }
  // Comparing whole vectors also checks the order, and that the first column is filled before the
  // second.
  EXPECT_EQ(EntriesShown(f.terminal), expected);
  EXPECT_EQ(f.terminal.presented_attrs().back().at(8)[4], c.colour ? 0x1F : 0x07);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpOfferTest,
                         ::testing::Values(OfferCase{0, 0, true}, OfferCase{1, 0, true},
                                           OfferCase{2, 0, true}, OfferCase{3, 0, true},
                                           OfferCase{3, 1, true}, OfferCase{3, 3, true},
                                           OfferCase{2, 3, false}, OfferCase{0, 2, false}));

TEST(HelpScreen, TheEntriesStandInTheMiddleOfTheirRows) {
  // Fifteen entries on eight of the ten rows: one row kept free above them
  // and one below.
  TestManuscript m;
  // No print, no file, no menu and no colours: four of the 19 entries fall away, and the other 15
  // split into eight and seven.
  m.NumberedLines(30).OutputOptions(0);
  ReaderFixture f(m, 25, false);
  f.Start();
  f.terminal.Push(Plain(' '));
  f.PressPlain('h');
  ASSERT_FALSE(f.terminal.presented_rows().empty()) << "the box waited for a key";
  const auto& shown = f.terminal.presented_rows().back();
  // The box's inside, columns 4..76: entries from columns 5 and 42.
  const auto interior = [&](int row) { return Trimmed(shown.at(row - 1).substr(3, 73)); };
  const auto two = [](std::string first, const std::string& second) {
    // Padding to 37 columns carries the second entry from column 5 to column 42; the blank put in
    // front stands for column 4.
    first.resize(37, ' ');
    return " " + first + second;
  };
  EXPECT_EQ(interior(9), "");
  EXPECT_EQ(interior(10), two("Up, k           a line up", "Q               quit"));
  EXPECT_EQ(interior(16), two("F, /            find text", "F1, ?, h        this help"));
  // The eighth row has an entry in the first column alone, as the second holds seven.
  EXPECT_EQ(interior(17), " R, n            repeat the search");
  EXPECT_EQ(interior(18), "");
}

TEST(HelpScreen, FitsTwentyFourRows) {
  TestManuscript m;
  m.NumberedLines(100).OutputOptions(3);
  ReaderFixture f(m, 24);
  f.Start();
  // Taken before the box opens: with 24 rows the last text row and the bar lie just below the
  // frame and must show through unchanged.
  const std::string text_row = f.Row(23), bar = f.Row(24);
  f.terminal.Push(Plain('x'));
  f.PressPlain('?');
  ASSERT_FALSE(f.terminal.presented_rows().empty()) << "the box waited for a key";
  const auto& shown = f.terminal.presented_rows().back();
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown.at(21).substr(2, 1), "\xC0") << "the frame ends on row 22";
  EXPECT_EQ(shown.at(22), text_row);
  EXPECT_EQ(shown.at(23), bar);
}

}  // namespace
}  // namespace quire::testing

/*
 * Opens the Info box over a running reader and checks its frame, its centred lines and its colours
 * in the recorded frames, then the console once the box is gone. The key that closes the box is
 * queued before the one that opens it, since the opening press returns after the box has read its
 * key.
 */
#include "dialogs/info_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;

// Returns a copy, so a later comparison is not made against the live cells.
std::vector<console::Cell> AllCells(const console::Console& c) { return c.state().cells; }

TEST(InfoScreen, ShowsTheLinesCentredAndRestoresTheScreenCellForCell) {
  TestManuscript m;
  m.NumberedLines(100).Info(std::string(58, 'w')).Info("x");
  ReaderFixture f(m);
  f.Start();
  f.PressExtended(console::kDown);
  const auto before = AllCells(f.console);
  const auto cursor_before = f.console.state().cursor_shape;

  f.terminal.Push(Extended(80));  // an arrow key only closes the box
  EXPECT_TRUE(f.PressPlain('i'));

  const auto& shown = f.terminal.presented_rows().back();
  const auto& attrs = f.terminal.presented_attrs().back();
  EXPECT_EQ(shown.at(5).substr(7, 65),
            std::string(1, ' ') + "\xDA" + std::string(61, '\xC4') + "\xBF ");
  // The inside is 61 columns, 10..70. A line of 58 leaves three over, one of them on the left, so
  // it starts on column 11; a single character leaves 60 and stands on column 40.
  EXPECT_EQ(shown.at(7).substr(10, 58), std::string(58, 'w')) << "58 characters from column 11";
  EXPECT_EQ(shown.at(8)[39], 'x') << "one character on column 40";
  EXPECT_EQ(shown.at(19).substr(8, 63), "\xC0" + std::string(61, '\xC4') + "\xD9");
  EXPECT_EQ(attrs.at(7)[10], 0x1F);

  EXPECT_EQ(AllCells(f.console), before) << "every cell back as it was";
  EXPECT_EQ(f.console.state().cursor_shape, cursor_before);
  EXPECT_EQ(f.view().CurrentLine, 2) << "the arrow did not move the view";
  EXPECT_EQ(f.console.OutputAttr(), f.palette().NormalColour);
}

TEST(InfoScreen, EmptyBoxStillWaitsForAKeyAndEscDoesNotAskToQuit) {
  TestManuscript m;
  m.NumberedLines(10);
  ReaderFixture f(m);
  f.Start();
  // If this Esc got past the box to the reader, the bottom row would show a question instead of
  // the bar.
  f.terminal.Push(Plain(27));
  EXPECT_TRUE(f.PressPlain('I'));
  EXPECT_EQ(f.terminal.pending_keys(), 0u);
  const auto& shown = f.terminal.presented_rows().back();
  EXPECT_EQ(shown.at(7).substr(9, 61), std::string(61, ' '));
  EXPECT_EQ(f.Row(25).substr(0, 4), " L: ") << "no quit question";
}

TEST(InfoScreen, MonochromeColours) {
  TestManuscript m;
  m.NumberedLines(10).Info("note");
  ReaderFixture f(m, 25, false);
  f.Start();
  f.terminal.Push(Plain(' '));
  f.PressPlain('I');
  // Index 38 falls within the four letters of the centred note.
  EXPECT_EQ(f.terminal.presented_attrs().back().at(7)[38], 0x07);
}

}  // namespace
}  // namespace quire::testing

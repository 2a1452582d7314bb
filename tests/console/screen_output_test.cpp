/*
 * Checks the console's drawing calls by writing to a fresh screen and reading back characters,
 * attributes and the dirty flags that Present clears. Coordinates count from 1 and both corners of
 * a rectangle belong to it, while the strings taken from a row count from 0, so substr(69) begins
 * at column 70. The cases concentrate on edges: what runs on to the next row, what is cut, and
 * what is dropped. Later tests cover boxes, centring and the answers about the display.
 */
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

const std::string kBlankRow(80, ' ');

// The attribute is the background times 16 plus the foreground, so 7 on 12 is 0xC7. The foreground
// is not masked to four bits: 17 on 0 gives 0x11, its fifth bit landing in the background half.
TEST(MakeAttr, CombinesBackgroundAndForegroundUnmasked) {
  struct Case {
    int fg, bg;
    uint8_t expected;
  };
  for (const Case& c : {Case{15, 0, 0x0F}, Case{0, 7, 0x70}, Case{15, 1, 0x1F}, Case{0, 3, 0x30},
                        Case{7, 12, 0xC7}, Case{17, 0, 0x11}, Case{0, 15, 0xF0}}) {
    EXPECT_EQ(Console::MakeAttr(c.fg, c.bg), c.expected) << c.fg << " on " << c.bg;
  }
}

// 100 characters from column 1 fill row 3 and leave 20 for row 4. Column 21 of row 4 still has the
// default attribute 0x07, so colouring ends with the text.
TEST(PutString, RunsPastColumn80OntoTheNextRow) {
  ConsoleFixture f;
  f.console.PutString(1, 3, 0x1E, std::string(100, 'x'));
  EXPECT_EQ(f.Row(3), std::string(80, 'x'));
  EXPECT_EQ(f.Row(4), std::string(20, 'x') + std::string(60, ' '));
  EXPECT_EQ(f.Attr(20, 4), 0x1E);
  EXPECT_EQ(f.Attr(21, 4), 0x07);
  EXPECT_EQ(f.Row(2), kBlankRow);
  EXPECT_EQ(f.Row(5), kBlankRow);
}

TEST(PutString, EmptyStringChangesNothing) {
  ConsoleFixture f;
  // Present leaves all rows clean, so a flag set afterwards could only come from the empty write.
  f.console.Present();
  f.console.PutString(5, 5, 0x70, "");
  EXPECT_EQ(f.Attr(5, 5), 0x07);
  for (bool d : f.console.state().dirty) EXPECT_FALSE(d);
}

// Columns 70 to 80 take 11 of the 30 characters and the other 19 have no row to go to. Writes that
// start on row 0 or below the screen vanish too, without wrapping round to row 1.
TEST(PutString, CellsBeyondTheLastRowAreDropped) {
  ConsoleFixture f;
  f.console.PutString(70, 25, 0x70, std::string(30, 'z'));
  EXPECT_EQ(f.Row(25).substr(69), std::string(11, 'z'));
  f.console.PutString(1, 26, 0x70, "never");
  f.console.PutString(1, 0, 0x70, "never");
  f.console.PutAttrs(1, 30, 0x70, 80);
  f.console.PutChars(1, 300, "never");
  EXPECT_EQ(f.Row(1), kBlankRow);
}

TEST(PutString, MarksTheRowsItTouchesDirty) {
  ConsoleFixture f;
  f.console.Present();
  // Six digits fit in columns 75 to 80 and four go on to row 11, so exactly two rows become dirty.
  f.console.PutString(75, 10, 0x07, "0123456789");
  const auto& dirty = f.console.state().dirty;
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(dirty[y - 1], y == 10 || y == 11) << "row " << y;
}

// A row is dirty only where a cell changes: the view repaints every row of
// its text on each move, and a row that was written again as it stands must
// not be sent to the terminal again.
TEST(PutString, WritingWhatIsThereLeavesTheRowClean) {
  ConsoleFixture f;
  f.console.PutString(1, 4, 0x1E, "unchanged text");
  f.console.ClearRect(1, 6, 80, 8, 0x0F, 0x01);
  f.console.Present();
  f.console.PutString(1, 4, 0x1E, "unchanged text");
  f.console.PutChars(1, 4, "unchanged");
  f.console.PutAttrs(3, 4, 0x1E, 5);
  f.console.ClearRect(1, 6, 80, 8, 0x0F, 0x01);
  // Blanks in 0x07 equal the cells of an untouched screen, so even a first write to row 9 changes
  // nothing.
  f.console.PutString(1, 9, 0x07, "  ");
  for (int y = 1; y <= 25; ++y) EXPECT_FALSE(f.console.state().dirty[y - 1]) << "row " << y;
  // Column 14 holds the last letter of the text. Changing its attribute from 0x1E to 0x1F, with
  // the character kept, is enough to mark the row.
  f.console.PutAttrs(14, 4, 0x1F, 1);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(f.console.state().dirty[y - 1], y == 4) << "row " << y;
}

// PutChars replaces columns 2 and 3 but leaves their 0x1F, and PutAttrs recolours columns 4 and 5
// but leaves "de". A count of 0 touches nothing, so column 6 keeps 0x1F.
TEST(PutCharsAndAttrs, EachKeepsTheOtherHalfOfTheCell) {
  ConsoleFixture f;
  f.console.PutString(1, 1, 0x1F, "abcdef");
  f.console.PutChars(2, 1, "XY");
  f.console.PutAttrs(4, 1, 0x4E, 2);
  f.console.PutAttrs(6, 1, 0x70, 0);
  EXPECT_EQ(f.Row(1).substr(0, 6), "aXYdef");
  const uint8_t expected[] = {0x1F, 0x1F, 0x1F, 0x4E, 0x4E, 0x1F};
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(f.Attr(x, 1), expected[x - 1]) << "column " << x;
}

// Up to 80 the count is honoured, and zero or less gives an empty string. A count above 80 is not
// cut to 80 but gives a single character.
TEST(RepeatChar, LimitsItsLength) {
  struct Case {
    int count;
    std::string expected;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "-"}, Case{80, std::string(80, '-')}, Case{81, "-"},
                        Case{200, "-"}, Case{-1, ""}}) {
    EXPECT_EQ(Console::RepeatChar(c.count, '-'), c.expected) << "count " << c.count;
  }
}

TEST(StringOfChar, HasNoScreenLimit) {
  EXPECT_EQ(Console::StringOfChar(' ', 200), std::string(200, ' '));
  EXPECT_EQ(Console::StringOfChar('=', 255), std::string(255, '='));
  EXPECT_EQ(Console::StringOfChar('=', 0), "");
  EXPECT_EQ(Console::StringOfChar('=', 256), std::string(255, '=')) << "a string holds 255";
  EXPECT_EQ(Console::StringOfChar('=', -1), "");
}

// Unlike PutString, a rectangle does not run on: the right edge 90 is cut to 80. Had it wrapped,
// the first ten cells of row 2 would be blank.
TEST(ClearRect, StopsAtColumn80) {
  ConsoleFixture f;
  f.console.PutString(1, 1, 0x07, std::string(160, '#'));
  f.console.ClearRect(1, 1, 90, 1, 7, 1);
  EXPECT_EQ(f.Row(1), kBlankRow);
  EXPECT_EQ(f.Attr(80, 1), 0x17);
  EXPECT_EQ(f.Row(2), std::string(80, '#')) << "the next row is untouched";
  EXPECT_EQ(f.Attr(1, 2), 0x07);
}

// The bottom row 4 lies above the top row 5, so the rectangle is empty; its corners are not
// swapped.
TEST(ClearRect, UpsideDownRectangleWritesNothing) {
  ConsoleFixture f;
  f.console.PutString(1, 5, 0x07, "keep");
  f.console.ClearRect(1, 5, 10, 4, 0, 7);
  f.console.ColourRect(1, 5, 10, 4, 0, 7);
  EXPECT_EQ(f.Row(5).substr(0, 4), "keep");
  EXPECT_EQ(f.Attr(1, 5), 0x07);
}

TEST(ColourRect, RecoloursAndKeepsCharacters) {
  ConsoleFixture f;
  f.console.PutString(1, 2, 0x07, "abc");
  f.console.PutString(1, 3, 0x07, "def");
  // Foreground 14 on background 4 gives 0x4E, for columns 2 and 3 of both rows.
  f.console.ColourRect(2, 2, 3, 3, 14, 4);
  EXPECT_EQ(f.Row(2).substr(0, 3), "abc");
  EXPECT_EQ(f.Attr(1, 2), 0x07);
  EXPECT_EQ(f.Attr(2, 2), 0x4E);
  EXPECT_EQ(f.Attr(3, 3), 0x4E);
  EXPECT_EQ(f.Attr(4, 3), 0x07);
}

TEST(CentreColoured, CentresShortTextAndKeepsLongTextAtTheLeft) {
  struct Case {
    std::size_t length;
    int start;
    std::size_t written;
  };
  // The start is 1 plus half the leftover, rounded down: length 29 leaves 51, so 25 blanks and a
  // start at column 26. Empty text would start at 41 but writes nothing. Length 90 starts at
  // column 1 and loses its last 10 characters instead of running on to row 13.
  for (const Case& c :
       {Case{29, 26, 29}, Case{80, 1, 80}, Case{90, 1, 80}, Case{1, 40, 1}, Case{0, 41, 0}}) {
    ConsoleFixture f;
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    f.console.CentreColoured(1, 80, 12, 15, 1, text);
    const std::string expected =
        std::string(static_cast<std::size_t>(c.start - 1), ' ') + text.substr(0, c.written);
    EXPECT_EQ(f.Row(12).substr(0, expected.size()), expected) << "length " << c.length;
    EXPECT_EQ(f.Row(13), kBlankRow) << "length " << c.length;
    if (c.written > 0) {
      EXPECT_EQ(f.Attr(c.start, 12), 0x1F) << "length " << c.length;
    }
  }
}

// Seven spare blanks split into 3 on the left and 4 on the right. The 16-character text starts at
// column 11 and passes the right edge 20, since the given range sets the centring and not a limit.
TEST(CentreColoured, OddLeftoverGoesRight) {
  ConsoleFixture f;
  f.console.CentreColoured(11, 20, 1, 7, 0, "abc");  // width 10, 7 blanks left over
  EXPECT_EQ(f.Row(1).substr(10, 10), "   abc    ");
  f.console.CentreColoured(11, 20, 2, 7, 0, "a very long text");  // not cut to the width
  EXPECT_EQ(f.Row(2).substr(10, 16), "a very long text");
}

// The area covers columns 8 to 72, but the frame stands in columns 9 and 71, with a blank margin
// outside it in the box's colours. That leaves 61 columns between the sides. The slices take
// columns 7 to 73, so one dot on either side shows that nothing outside was painted.
TEST(FramedBox, ClearsTheAreaAndFramesOneColumnInside) {
  ConsoleFixture f;
  f.console.PaintRect(1, 1, 80, 25, 7, 0, '.');
  f.console.FramedBox(8, 6, 72, 20, 15, 1, 1);
  EXPECT_EQ(f.Row(6).substr(6, 67), ". \xDA" + std::string(61, '\xC4') + "\xBF .");
  for (int y = 7; y <= 19; ++y) {
    EXPECT_EQ(f.Row(y).substr(6, 67), ". \xB3" + std::string(61, ' ') + "\xB3 .") << "row " << y;
  }
  EXPECT_EQ(f.Row(20).substr(6, 67), ". \xC0" + std::string(61, '\xC4') + "\xD9 .");
  EXPECT_EQ(f.Row(5), std::string(80, '.'));
  EXPECT_EQ(f.Row(21), std::string(80, '.'));
  for (int y = 6; y <= 20; ++y) {
    EXPECT_EQ(f.Attr(8, y), 0x1F);
    EXPECT_EQ(f.Attr(72, y), 0x1F);
    EXPECT_EQ(f.Attr(7, y), 0x07);
    EXPECT_EQ(f.Attr(73, y), 0x07);
  }
}

// Style 0 draws blanks and styles 1 to 4 pick line-drawing sets. The two larger values become the
// frame character itself, by their low byte: 0x1B2 draws with 0xB2.
TEST(DrawBox, StylesUseTheirFrameCharacters) {
  struct Case {
    int style;
    std::string corners_and_edges;  // top-left, top-right, bottom-left, bottom-right, h, v
  };
  for (const Case& c :
       {Case{0, "      "}, Case{1, "\xDA\xBF\xC0\xD9\xC4\xB3"}, Case{2, "\xC9\xBB\xC8\xBC\xCD\xBA"},
        Case{3, "\xD6\xB7\xD3\xBD\xC4\xBA"}, Case{4, "\xD5\xB8\xD4\xBE\xCD\xB3"},
        Case{9, std::string(6, '\x09')}, Case{0x1B2, std::string(6, '\xB2')}}) {
    ConsoleFixture f;
    f.console.PaintRect(1, 1, 80, 25, 7, 0, '.');
    f.console.DrawBox(3, 2, 7, 5, 14, 2, c.style);
    const std::string& e = c.corners_and_edges;
    // The box spans columns 3 to 7, which leaves three cells between its corners.
    const std::string h(3, e[4]);
    EXPECT_EQ(f.Row(2).substr(1, 7), std::string(".") + e[0] + h + e[1] + ".") << c.style;
    EXPECT_EQ(f.Row(3).substr(1, 7), std::string(".") + e[5] + "..." + e[5] + ".") << c.style;
    EXPECT_EQ(f.Row(4).substr(1, 7), std::string(".") + e[5] + "..." + e[5] + ".") << c.style;
    EXPECT_EQ(f.Row(5).substr(1, 7), std::string(".") + e[2] + h + e[3] + ".") << c.style;
    EXPECT_EQ(f.Attr(3, 2), 0x2E) << c.style;
    EXPECT_EQ(f.Attr(4, 3), 0x07) << "the interior is untouched, style " << c.style;
  }
}

// Columns 10 and 11 are both taken by corners or sides, so the run between them has length zero
// and must add no character.
TEST(DrawBox, TwoColumnsWideHasNoHorizontalRun) {
  ConsoleFixture f;
  f.console.DrawBox(10, 1, 11, 3, 7, 0, 2);
  EXPECT_EQ(f.Row(1).substr(8, 4), " \xC9\xBB ");
  EXPECT_EQ(f.Row(2).substr(8, 4), " \xBA\xBA ");
  EXPECT_EQ(f.Row(3).substr(8, 4), " \xC8\xBC ");
}

// Text past 80 characters is dropped here, where PutString would carry it on to row 2.
TEST(WriteColoured, CutsTo80Characters) {
  ConsoleFixture f;
  f.console.WriteColoured(1, 1, 0, 7, std::string(100, 'w'));
  EXPECT_EQ(f.Row(1), std::string(80, 'w'));
  EXPECT_EQ(f.Row(2), kBlankRow);
  EXPECT_EQ(f.Attr(1, 1), 0x70);
}

// Colour selects video mode 3 and monochrome mode 7, whether or not an EGA is present. The height
// of 43 comes through from the terminal unchanged.
TEST(DisplayQueries, FollowTheTerminal) {
  struct Case {
    bool colour, ega;
    uint8_t mode;
  };
  for (const Case& c : {Case{true, true, 3}, Case{true, false, 3}, Case{false, false, 7}}) {
    ConsoleFixture f(43, c.colour, c.ega);
    EXPECT_EQ(f.console.GetVideoMode(), c.mode);
    EXPECT_EQ(f.console.IsColourDisplay(), c.colour);
    EXPECT_EQ(f.console.HasEgaOrVga(), c.ega);
    EXPECT_EQ(f.console.MonoDisplay(), !c.colour);
    EXPECT_EQ(f.console.ScreenRows(), 43);
  }
}

TEST(Console, StartsBlankWithTheCursorAtTheCorner) {
  ConsoleFixture f(50);
  for (int y = 1; y <= 50; ++y) EXPECT_EQ(f.Row(y), kBlankRow);
  EXPECT_EQ(f.Attr(80, 50), 0x07);
  EXPECT_EQ(f.console.CursorX(), 1);
  EXPECT_EQ(f.console.CursorY(), 1);
  EXPECT_EQ(f.console.state().cursor_shape, (CursorShape{6, 7}));
}

}  // namespace
}  // namespace quire::console::testing

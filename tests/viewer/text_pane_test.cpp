#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

std::string Blanks(int n) { return std::string(n, ' '); }
// Row gives back all 80 columns, so the expected text is filled up to that width. Resizing would
// also cut a longer string, so a case must not expect more than 80 characters.
std::string Padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

struct RowCase {
  const char* name;
  uint8_t margin;
  uint8_t offset;
  std::string line;      // stored bytes
  std::string expected;  // the 80 columns of the row, padded with blanks
};

class RenderLineTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RenderLineTest, DrawsTheWholeRow) {
  const RowCase& c = GetParam();
  TestManuscript m;
  m.LeftMargin(c.margin).Line(c.line);
  ReaderFixture f(m);
  f.Start();
  f.view().ColumnOffset = c.offset;
  // Row 5 is blank after Start, since the only line stands on row 2; what is read there comes from
  // this call, made with the new offset.
  f.reader.viewer().RenderLine(1, 5);
  EXPECT_EQ(f.Row(5), Padded(c.expected)) << c.name;
}

// Fills that bring the next byte to a chosen column. After 75 characters the five columns of " the
// " end exactly on column 80; after 76 they would need column 81.
const std::string k71(71, 'x');
const std::string k75(75, 'x');
const std::string k76(76, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderLineTest,
    ::testing::Values(
        RowCase{"margin", 2, 0, "abc", "  abc"},
        RowCase{"offset hides column one", 0, 1, "abc", " c"},
        RowCase{"offset inside the margin", 10, 3, "abc", Blanks(7) + "abc"},
        RowCase{"line shorter than the offset", 0, 5, "abc", ""},
        RowCase{"tab is eight blanks wherever it stands", 0, 0, "abc\tZ", "abc" + Blanks(8) + "Z"},
        RowCase{"tab at column 72", 0, 0, k71 + "\tZ", k71 + Blanks(8) + "Z"},
        RowCase{"tab at column 73 takes one column", 0, 0, std::string(72, 'x') + "\tZ",
                std::string(72, 'x') + " Z"},
        RowCase{"token ending in column 80", 0, 0, k75 + "\x84", k75 + " the "},
        RowCase{"token that does not fit is not drawn", 0, 0, k76 + "\x84Z", k76 + "Z"},
        RowCase{"characters stop at column 80", 0, 0, std::string(90, 'y'), std::string(80, 'y')},
        RowCase{"section mark takes no column", 0, 0, "a~b", "ab"},
        RowCase{"style codes take no column", 0, 0,
                "a\x06"
                "b\x05"
                "c",
                "abc"},
        // Scrolled sideways, a token or a tab shows the cells right of
        // column 1 however the binder packed the line: "thing" is 136.
        RowCase{"token cut by the offset", 0, 2, "\x88Z", " ngZ"},
        RowCase{"token starting in column 1", 0, 1, "a\x88Z", " hingZ"},
        RowCase{"token cut inside the margin", 3, 4, "\x88Z", " ingZ"},
        RowCase{"token wholly left of the view", 0, 4,
                "\x88"
                "ab",
                " ab"},
        RowCase{"token of blanks cut by the offset", 0, 3,
                "\x84"
                "ab",
                "  ab"},
        RowCase{"tab cut by the offset", 0, 3, "\tZ", Blanks(5) + "Z"},
        RowCase{"token 153 is four blanks", 1, 0, "\x99|", "     |"}));

TEST(RenderLine, StyleCodesSwitchTheEmphasisColour) {
  TestManuscript m;
  // The literal is split after the codes because a hex escape takes every hex digit that follows:
  // "\x06BC" would be read as one number.
  m.Line(
      "A\x06"
      "BC\x05"
      "D\x10"
      "E");  // italic on before E, left on
  ReaderFixture f(m);
  f.Start();
  const uint8_t normal = f.palette().NormalColour, emphasis = f.palette().EmphasisColour;
  ASSERT_EQ(f.Row(2).substr(0, 5), "ABCDE");
  EXPECT_EQ(f.Attr(1, 2), normal);
  EXPECT_EQ(f.Attr(2, 2), emphasis);
  EXPECT_EQ(f.Attr(3, 2), emphasis);
  EXPECT_EQ(f.Attr(4, 2), normal);
  EXPECT_EQ(f.Attr(5, 2), emphasis);
  EXPECT_EQ(f.Attr(80, 2), emphasis) << "a style left on colours the rest of the row";
}

TEST(RenderLine, AStyleLeftOnDoesNotCarryIntoTheNextLine) {
  TestManuscript m;
  m.Line(
       "\x06"
       "bold")
      .Line("plain");
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(f.Attr(1, 2), f.palette().EmphasisColour);
  EXPECT_EQ(f.Attr(1, 3), f.palette().NormalColour);
}

// The first visible character is at column 2, as a scrolled row keeps column 1 blank. In the
// second case the style code is hidden while the token after it spans the edge.
TEST(RenderLine, AStyleSwitchedOnLeftOfTheViewDoesNotColourIt) {
  const struct {
    std::string line;
    std::string shown;  // columns 1..3
  } cases[] = {{"\x06"
                "abcd",
                " d "},
               {"\x06\x88", " ng"}};
  for (const auto& c : cases) {
    TestManuscript m;
    m.Line(c.line);
    ReaderFixture f(m);
    f.Start();
    f.view().ColumnOffset = 2;
    f.reader.viewer().RenderLine(1, 2);
    EXPECT_EQ(f.Row(2).substr(0, 3), c.shown) << c.shown;
    EXPECT_EQ(f.Attr(2, 2), f.palette().NormalColour) << c.shown;
  }
}

TEST(RenderLine, LiteralLineShowsBytesAboveCodeOneHundredTwentySix) {
  TestManuscript m;
  // The leading \x01 makes the line literal and takes no column itself. Without it, bytes this
  // high are token codes, as \x84 and \x88 are above.
  m.Line("\x01\xC9\xCD\xBB");
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(f.Row(2).substr(0, 3), "\xC9\xCD\xBB");
}

TEST(RedrawText, RowsPastTheLastLineAreBlankInTheNormalColour) {
  TestManuscript m;
  m.NumberedLines(3).ColourScheme(10);
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(f.Row(4), Padded("Line 3"));
  for (int row = 5; row <= 24; ++row) {
    EXPECT_EQ(f.Row(row), Blanks(80)) << "row " << row;
    EXPECT_EQ(f.Attr(40, row), 0x1F) << "row " << row;
  }
}

TEST(RedrawText, FiftyRowsShowFortyEightLines) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m, 50);
  f.Start();
  f.view().TopLine = 10;
  f.view().CurrentLine = 11;
  f.reader.viewer().RedrawText();
  EXPECT_EQ(f.Row(2), Padded("Line 11"));
  EXPECT_EQ(f.Row(49), Padded("Line 58"));
  EXPECT_EQ(f.Row(50).substr(0, 4), " L: ");
}

}  // namespace
}  // namespace quire::testing

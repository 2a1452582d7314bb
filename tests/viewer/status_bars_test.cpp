#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

std::string Counter(const ReaderFixture& f) { return f.Row(f.console.ScreenRows()).substr(3, 10); }

TEST(DrawPosition, CounterAtTheTopAndTheEnd) {
  TestManuscript m;
  m.NumberedLines(1000);
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(Counter(f), "   23   2%");
  f.PressExtended(console::kEnd);
  EXPECT_EQ(Counter(f), " 1000 100%");
}

TEST(DrawPosition, ShortManuscriptAndBlankRowsAfterPageDownShowTheLastLine) {
  TestManuscript m;
  m.NumberedLines(5);
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(Counter(f), "    5 100%");

  TestManuscript longer;
  longer.NumberedLines(100);
  ReaderFixture g(longer);
  g.Start();
  for (int i = 0; i < 4; ++i) g.PressExtended(console::kPgDn);
  ASSERT_EQ(g.view().CurrentLine, 89);
  EXPECT_EQ(Counter(g), "  100 100%");
}

TEST(DrawPosition, PercentIsRounded) {
  TestManuscript m;
  m.NumberedLines(46);  // 23 of 46 lines: 50 %; then 24 of 46: 52.17 %
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(Counter(f), "   23  50%");
  f.PressExtended(console::kDown);
  EXPECT_EQ(Counter(f), "   24  52%");
}

TEST(DrawPosition, ManuscriptWithoutLinesShowsAHundredPercent) {
  TestManuscript m;
  m.Line("x");
  // LineCount 0, which the writer refuses: a manuscript has a line.
  m.image()[manuscript::offset::kLineCount] = 0;
  m.image()[manuscript::offset::kLineCount + 1] = 0;
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(Counter(f), "    0 100%");
}

struct OptionsCase {
  uint8_t options;
  std::string commands;  // columns 54..72
};

class BottomBarTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(BottomBarTest, OffersTheOutputCommands) {
  TestManuscript m;
  m.NumberedLines(10).OutputOptions(GetParam().options);
  ReaderFixture f(m);
  f.Start();
  std::string commands = GetParam().commands;
  commands.resize(19, ' ');
  const std::string expected = std::string(" L:") + "   10 100%" + " " + "\x18/\x19" +
                               ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + commands + " <Q>uit ";
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(f.Row(25), expected);
  EXPECT_EQ(f.Attr(1, 25), f.palette().BarColour);
  EXPECT_EQ(f.Attr(80, 25), f.palette().BarColour);
}

INSTANTIATE_TEST_SUITE_P(Cases, BottomBarTest,
                         ::testing::Values(OptionsCase{0, ""}, OptionsCase{1, "<P>rint, "},
                                           OptionsCase{2, "<T>o file,"},
                                           OptionsCase{3, "<P>rint, <T>o file,"},
                                           OptionsCase{4, ""}, OptionsCase{255, ""}));

TEST(TopBar, LabelAndHintWithoutTitles) {
  TestManuscript m;
  m.NumberedLines(10).BarLabel("Quire News");
  ReaderFixture f(m);
  f.Start();
  std::string expected = "Quire News";
  expected.resize(64, ' ');
  expected += "         <I>nfo ";
  EXPECT_EQ(f.Row(1), expected);
}

TEST(TopBar, NamesTheSectionOfTheFirstTextRow) {
  TestManuscript m;
  m.NumberedLines(100).BarLabel("Label").Section(1, "Intro").Section(40, "Middle part");
  ReaderFixture f(m);
  f.terminal.Push(console::Plain(27));  // leave the start-up menu
  f.Start();
  // Titles are padded to the longest (11 characters): "\x15-" + 11 = 13, from column 37.
  EXPECT_EQ(f.Row(1).substr(64), " <I>nfo, <M>enu ");
  EXPECT_EQ(f.Row(1).substr(36, 13), "\x15-Intro      ");
  f.view().TopLine = 38;
  f.view().CurrentLine = 39;
  f.reader.viewer().DrawPosition();
  EXPECT_EQ(f.Row(1).substr(36, 13), "\x15-Intro      ");
  f.PressExtended(console::kDown);
  EXPECT_EQ(f.Row(1).substr(36, 13), "\x15-Middle part");
}

TEST(TopBar, LinesBeforeTheFirstSectionCountAsSectionOne) {
  TestManuscript m;
  m.NumberedLines(50).Section(4, "First").Section(30, "Second");
  ReaderFixture f(m);
  f.terminal.Push(console::Plain(27));  // leave the start-up menu
  f.Start();
  EXPECT_NE(f.Row(1).find("\x15-First "), std::string::npos);
}

// The label never runs into the section title: it is cut, with an
// ellipsis, a blank before the title, which keeps its place ("GnuTLS --
// Information fo§-GnuTLS -- Information for developers" was seen).
struct LabelCase {
  const char* label;
  const char* title;   // "": a manuscript without titles
  std::u32string row;  // columns 1..64
};

class TopBarLabelTest : public ::testing::TestWithParam<LabelCase> {};

std::u32string Padded(std::u32string s) {
  s.resize(64, U' ');
  return s;
}

TEST_P(TopBarLabelTest, IsCutBeforeTheTitle) {
  TestManuscript m;
  m.BarLabel(GetParam().label).NumberedLines(10);
  if (*GetParam().title != '\0') m.Section(1, GetParam().title);
  ReaderFixture f(m);
  f.Start();
  EXPECT_EQ(f.console.RowGlyphs(1).substr(0, 64), GetParam().row);
  EXPECT_EQ(f.Row(1).substr(64),
            GetParam().title[0] != '\0' ? " <I>nfo, <M>enu " : "         <I>nfo ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopBarLabelTest,
    ::testing::Values(
        // Both short: as ever, the title centred between columns 23 and 64.
        LabelCase{"Guide", "Introduction",
                  Padded(U"Guide" + std::u32string(31, U' ') + U"§-Introduction")},
        // The label reaches the title: cut a blank before it, and no blank
        // is left before the ellipsis.
        LabelCase{"GnuTLS -- Information for dev", "GnuTLS -- Information for developers",
                  Padded(U"GnuTLS -- Information…  §-GnuTLS -- Information for developers")},
        // A label that just fits is not cut.
        LabelCase{"GnuTLS -- Information", "GnuTLS -- Information for developers",
                  Padded(U"GnuTLS -- Information   §-GnuTLS -- Information for developers")},
        // Both as long as they can be: the label keeps columns 1..21.
        LabelCase{"A label of thirty characters..", "A title of the forty characters allowed.",
                  U"A label of thirty ch… §-A title of the forty characters allowed."},
        // Without titles the label has the whole room.
        LabelCase{"A label of thirty characters..", "",
                  Padded(U"A label of thirty characters..")}));

TEST(CentreWriteAttr, CentresWithTheSpareColumnOnTheRight) {
  TestManuscript m;
  m.NumberedLines(10);
  ReaderFixture f(m);
  f.Start();
  f.reader.viewer().CentreWriteAttr(23, 64, 10, 0x4E, "eleven char");
  EXPECT_EQ(f.Row(10).substr(37, 11), "eleven char");
  EXPECT_EQ(f.Row(10)[36], ' ');
  EXPECT_EQ(f.Attr(38, 10), 0x4E);
  EXPECT_NE(f.Attr(37, 10), 0x4E) << "only the text's own cells are written";
  f.reader.viewer().CentreWriteAttr(1, 4, 11, 0x4E, "too long");  // not cut
  EXPECT_EQ(f.Row(11).substr(0, 8), "too long");
}

}  // namespace
}  // namespace quire::testing

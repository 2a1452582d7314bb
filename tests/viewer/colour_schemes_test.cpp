/*
 * Checks how a scheme number becomes colours on the screen, from ApplyScheme alone up to a reader
 * that is started with or without an argument and cycled with Alt-C. The reader tests build a
 * manuscript, run the fixture over it and compare the palette, painted cells or the notice with
 * expected values. The scheme in force is read back through the manuscript's ColourScheme(), which
 * the reader updates. Colour and monochrome displays follow different rules, so each has its own
 * tests.
 */
#include "viewer/colour_schemes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using viewer::Palette;

// Clamped, not wrapped: 200 modulo the 19 schemes would be 10, whose normal colour is 0x1F and not
// 0x6E.
TEST(ApplyScheme, NumbersAboveTheLastGiveTheLast) {
  Palette p18, p200;
  viewer::ApplyScheme(p18, 18);
  viewer::ApplyScheme(p200, 200);
  EXPECT_EQ(p200.NormalColour, 0x6E);
  EXPECT_EQ(p200.EmphasisColour, p18.EmphasisColour);
  EXPECT_EQ(p200.BarColour, 0x40);
}

TEST(ApplyScheme, EmphasisSharesTheNormalBackground) {
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    Palette p;
    viewer::ApplyScheme(p, n);
    // The high four bits are the background. ColoursOf in colour_contrast.cpp relies on this when
    // it takes a scheme's background from the normal colour alone.
    EXPECT_EQ(p.NormalColour & 0xF0, p.EmphasisColour & 0xF0) << "scheme " << int(n);
    EXPECT_NE(p.NormalColour, p.EmphasisColour) << "scheme " << int(n);
  }
}

// The scheme byte stored in the image, the scheme given at the start if there is one, and the
// attributes expected from the two.
struct StartCase {
  uint8_t header_scheme;
  std::optional<uint8_t> argument;
  uint8_t normal, bar, prompt;
};

class StartColoursTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartColoursTest, SchemeAndPromptColour) {
  const StartCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(30);
  // Set in the image: the table holds a scheme past the last, 18, which the
  // writer refuses to store.
  m.image()[manuscript::offset::kColourScheme] = c.header_scheme;
  ReaderFixture f(m);
  f.Start(c.argument);
  EXPECT_EQ(f.palette().NormalColour, c.normal);
  EXPECT_EQ(f.palette().BarColour, c.bar);
  EXPECT_EQ(f.palette().PromptColour, c.prompt);
  EXPECT_EQ(f.palette().FoundColour, 0x30);
  // A stored number past the last is not rewritten at the start: 30 shows the colours of 18, but
  // ColourScheme() still returns 30.
  EXPECT_EQ(m.Get().ColourScheme(), c.argument.value_or(c.header_scheme))
      << "the argument's scheme is the one in force";
  // Cells count from 1: row 1 is the top bar and row 2 the first line of text.
  EXPECT_EQ(f.Attr(1, 1), c.bar);
  EXPECT_EQ(f.Attr(1, 2), c.normal);
}

// Among these cases schemes 4 and 7 have white prompts on black, 0x0F, and the others white on
// blue, 0x1F.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartColoursTest,
    ::testing::Values(StartCase{0, std::nullopt, 0x07, 0x70, 0x1F},
                      StartCase{4, std::nullopt, 0x07, 0x1E, 0x0F},
                      StartCase{7, std::nullopt, 0x0E, 0x1F, 0x0F},
                      StartCase{12, std::nullopt, 0x1F, 0x30, 0x1F},
                      // The prompt rule reads the scheme in force, the argument's.
                      StartCase{4, 5, 0x0F, 0x4F, 0x1F}, StartCase{5, 4, 0x07, 0x1E, 0x0F},
                      StartCase{30, std::nullopt, 0x6E, 0x40, 0x1F}));

// "./reader 12" then Alt-C showed scheme 1, the stored one's next.
TEST(ColourCycling, StepsFromTheSchemeShownAndFollowsThePromptRule) {
  TestManuscript m;
  m.NumberedLines(30).ColourScheme(4);
  ReaderFixture f(m);
  // The argument 5 replaces the stored 4, so the next scheme is 6; a step from the stored number
  // would stop at 5.
  f.Start(uint8_t{5});
  f.PressExtended(console::kAltC);
  EXPECT_EQ(m.Get().ColourScheme(), 6);
  EXPECT_EQ(f.palette().NormalColour, 0x02);
  EXPECT_EQ(f.palette().PromptColour, 0x1F);
  EXPECT_EQ(f.Attr(1, 1), 0x80) << "bars repainted";
  EXPECT_EQ(f.Attr(1, 2), 0x02) << "text repainted";
  // Scheme 7 changes the prompt and 8 changes it back, so the prompt colour has to be worked out
  // again at each press.
  f.PressExtended(console::kAltC);  // 7
  EXPECT_EQ(f.palette().PromptColour, 0x0F);
  f.PressExtended(console::kAltC);  // 8
  EXPECT_EQ(f.palette().PromptColour, 0x1F);
  EXPECT_EQ(f.palette().FoundColour, 0x30);
}

TEST(ColourCycling, NineteenPressesComeBackAndEighteenWrapsToZero) {
  TestManuscript m;
  m.NumberedLines(30).ColourScheme(9);
  ReaderFixture f(m);
  f.Start();
  // From 9, nine presses reach 18, the tenth wraps to 0 and nine more return to 9.
  for (int i = 0; i < 19; ++i) f.PressExtended(console::kAltC);
  EXPECT_EQ(m.Get().ColourScheme(), 9);

  TestManuscript high;
  high.NumberedLines(30);
  // A scheme past the last, 18, which the writer refuses to store.
  high.image()[manuscript::offset::kColourScheme] = 40;
  ReaderFixture g(high);
  g.Start();
  EXPECT_EQ(g.palette().NormalColour, 0x6E);
  // The step starts from the clamped number: 40 counts as 18, so the next is 0 and not 41.
  g.PressExtended(console::kAltC);
  EXPECT_EQ(high.Get().ColourScheme(), 0);
  EXPECT_EQ(g.palette().NormalColour, 0x07);
}

TEST(ColourCycling, MonochromeDisplayKeepsSchemeZeroAndWhitePrompts) {
  TestManuscript m;
  m.NumberedLines(30).ColourScheme(12);
  ReaderFixture f(m, 25, /*colour=*/false);
  f.Start();
  EXPECT_EQ(f.palette().NormalColour, 0x07);
  EXPECT_EQ(f.palette().BarColour, 0x70);
  EXPECT_EQ(f.palette().PromptColour, 0x0F);
  EXPECT_EQ(f.palette().FoundColour, 0x70);
  // On this display the key changes neither the stored number, 12, nor the colours, which are
  // those of scheme 0.
  f.PressExtended(console::kAltC);
  EXPECT_EQ(m.Get().ColourScheme(), 12);
  EXPECT_EQ(f.palette().NormalColour, 0x07);
}

// The bottom row while the reader waits after Alt-C: the new scheme's
// number, centred, in its bar colour; then the bars come back.
TEST(ColourCycling, NamesTheSchemeNowInForceForASecond) {
  const struct {
    uint8_t header;
    std::optional<uint8_t> argument;
    std::string notice;
    uint8_t bar;
  } cases[] = {
      {4, uint8_t{12}, "Colour scheme 13", 0x70},  // from the argument's, the scheme shown
      {9, std::nullopt, "Colour scheme 10", 0x90},
      {18, std::nullopt, "Colour scheme 0", 0x70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    TestManuscript m;
    m.NumberedLines(30).ColourScheme(c.header);
    ReaderFixture f(m);
    f.Start(c.argument);
    const std::string bar = f.Row(25);
    // Forgets what Start presented, so the counts and delays below belong to the key press alone.
    f.terminal.ClearRecords();
    f.PressExtended(console::kAltC);
    ASSERT_EQ(f.terminal.present_count(), 1) << "shown once, for the wait";
    // "Colour scheme 13" has 16 characters and starts after 32 blanks. "Colour scheme 0" has 15
    // and also starts after 32, with the odd blank on its right.
    const std::size_t start = (80 - c.notice.size()) / 2;
    // The recorded rows count from 0, so 24 is the row that Row() and Attr() call 25.
    EXPECT_EQ(f.terminal.presented_rows().back().at(24),
              std::string(start, ' ') + c.notice + std::string(80 - start - c.notice.size(), ' '));
    EXPECT_EQ(f.terminal.presented_attrs().back().at(24),
              console::HeadlessTerminal::AttrRow(80, c.bar));
    EXPECT_EQ(f.terminal.total_delay_ms(), 1000);
    EXPECT_EQ(f.Row(25), bar) << "the bar is back";
    EXPECT_EQ(f.Attr(1, 25), c.bar);
  }
}

TEST(ColourCycling, TheNextKeyEndsTheNoticeAndActs) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  // All three keys are queued before Run, so Down is already there when the notice would wait; 'q'
  // then ends the loop and lets Run return.
  f.terminal.Push(console::Extended(console::kAltC));
  f.terminal.Push(console::Extended(console::kDown));
  f.terminal.Push(console::Plain('q'));
  f.reader.Run(std::nullopt);
  EXPECT_EQ(f.terminal.total_delay_ms(), 0) << "no waiting once the key is there";
  EXPECT_EQ(f.view().CurrentLine, 2) << "Down moved the view";
  EXPECT_EQ(m.Get().ColourScheme(), 1);
}

TEST(ColourCycling, MonochromeDisplayShowsNoNotice) {
  TestManuscript m;
  m.NumberedLines(30);
  ReaderFixture f(m, 25, false);
  f.Start();
  f.terminal.ClearRecords();
  f.PressExtended(console::kAltC);
  EXPECT_EQ(f.terminal.present_count(), 0);
  EXPECT_EQ(f.terminal.total_delay_ms(), 0);
  // The bottom bar still has its usual text, with no notice over it.
  EXPECT_EQ(f.Row(25).substr(0, 4), " L: ");
}

TEST(ColourCycling, MonochromeDisplayStillTakesTheArgument) {
  TestManuscript m;
  m.NumberedLines(30);
  ReaderFixture f(m, 25, false);
  f.Start(uint8_t{10});
  // Unlike a scheme stored in the header, one given as the argument is applied here too; only the
  // prompt keeps its monochrome colour.
  EXPECT_EQ(f.palette().NormalColour, 0x1F);
  EXPECT_EQ(f.palette().PromptColour, 0x0F);
}

}  // namespace
}  // namespace quire::testing

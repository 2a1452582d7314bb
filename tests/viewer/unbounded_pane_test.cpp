// The text pane over an unbounded manuscript, on the headless terminal:
// where each character's cells stand, and in what look.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "reader_fixture.h"
#include "viewer/style_colours.h"

namespace quire::testing {
namespace {

using viewer::StyleBit;
using viewer::TextStyle;

struct PaneCase {
  const char* name;
  std::string line;  // stored bytes
  uint8_t margin;
  uint8_t offset;
  int column;               // where to look on the row
  std::u32string shows;     // the characters of that cell
  viewer::StyleSet styles;  // the styles whose look it has
};

const PaneCase kCases[] = {
    {"a tab goes to the next stop of eight", "ab\tc", 0, 0, 9, U"c", 0},
    {"a tab at a stop takes eight columns", "abcdefgh\tc", 0, 0, 17, U"c", 0},
    {"the section mark shows nothing",
     "a\x1e"
     "b",
     0, 0, 2, U"b", 0},
    {"the tilde is a character", "a~b", 0, 0, 2, U"~", 0},
    {"the margin comes first", "a", 3, 0, 4, U"a", 0},
    {"scrolling moves the margin out first", "ab", 3, 4, 1, U"b", 0},
    {"a wide character takes two columns", "\xE6\x97\xA5\xE6\x9C\xAC!", 0, 0, 5, U"!", 0},
    {"a wide character cut by the left edge is a blank", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 1, 1, U" ",
     0},
    {"the one after it shows whole", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 1, 2, U"\u672C", 0},
    {"a wide character straddling column 80 is a blank", std::string(79, 'x') + "\xE6\x97\xA5", 0,
     0, 80, U" ", 0},
    {"a combining mark joins its letter", "e\xCC\x81x", 0, 0, 1, U"e\u0301", 0},
    {"bold",
     "\x01"
     "b\x02"
     "n",
     0, 0, 1, U"b", StyleBit(TextStyle::kBold)},
    {"bold off",
     "\x01"
     "b\x02"
     "n",
     0, 0, 2, U"n", 0},
    {"code and link together",
     "\x07\x10"
     "c",
     0, 0, 1, U"c",
     static_cast<viewer::StyleSet>(StyleBit(TextStyle::kCode) | StyleBit(TextStyle::kLink))},
    {"a style left on reaches past a tab",
     "\x0E"
     "a\tz",
     0, 0, 9, U"z", StyleBit(TextStyle::kStrikethrough)},
};

TEST(UnboundedPane, DrawsEachCellInItsPlaceAndLook) {
  for (const PaneCase& c : kCases) {
    SCOPED_TRACE(c.name);
    manuscript::UnboundedDescription d;
    d.LeftMargin = c.margin;
    d.lines = {c.line, "second"};
    std::vector<uint8_t> image;
    ASSERT_FALSE(manuscript::WriteUnboundedImage(d, image));
    std::string error;
    const std::optional<manuscript::UnboundedManuscript> m =
        manuscript::UnboundedManuscript::Open(image, error);
    ASSERT_TRUE(m) << error;
    TestManuscript classic;
    classic.Line("classic");
    ReaderFixture f(classic);
    f.reader.ShowUnbounded(*m);
    f.Start();
    EXPECT_EQ(f.view().LineCount, 2);
    f.view().ColumnOffset = c.offset;
    f.reader.viewer().RenderLine(1, 5);
    EXPECT_EQ(f.console.CellTextAt(c.column, 5), c.shows) << f.Row(5);
    const viewer::StyleLook look = viewer::CombinedLook(f.palette(), c.styles);
    EXPECT_EQ(f.console.CellAt(c.column, 5).attr, look.attr);
    EXPECT_EQ(f.console.CellAt(c.column, 5).rendition, look.renditions);
  }
}

}  // namespace
}  // namespace quire::testing

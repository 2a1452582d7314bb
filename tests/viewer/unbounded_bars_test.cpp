// The top bar over an unbounded manuscript: the title field as wide as the
// widest title needs, in columns, and the label given the rest.

#include <gtest/gtest.h>

#include <string>

#include "unbounded_reader_fixture.h"

namespace quire::testing {
namespace {

struct TitleFieldCase {
  const char* name;
  std::string widest;  // the second title; the first is "Α"
  int title_start;     // the field centred in columns 23..64
  int label_columns;
};

TEST(UnboundedTopBar, TheTitleFieldIsAsWideAsTheWidestTitle) {
  std::string too_wide;
  for (int i = 0; i < 30; ++i) too_wide += "\xE6\x97\xA5";  // 60 columns
  const TitleFieldCase cases[] = {
      {"a wide title counts its columns", "\xE6\x97\xA5\xE6\x9C\xAC", 23 + (42 - 6) / 2, 39},
      {"a combining mark takes none", "e\xCC\x81\xCC\x81", 23 + (42 - 3) / 2, 40},
      {"wider than the field: the whole field", too_wide, 23, 21},
  };
  for (const TitleFieldCase& c : cases) {
    manuscript::UnboundedDescription d;
    d.BarLabel = std::string(50, 'L');
    d.lines = {"one", "two"};
    d.Sections = {{1, 1, "\xCE\x91"}, {2, 1, c.widest}};
    UnboundedReaderFixture u(d);
    u.f.terminal.Push(console::Plain(27));  // leave the start-up menu
    u.f.Start();
    EXPECT_EQ(u.f.console.CellTextAt(c.title_start, 1), U"\u00A7") << c.name << u.f.Row(1);
    EXPECT_EQ(u.f.console.CellTextAt(c.title_start + 2, 1), U"\u0391") << c.name;
    EXPECT_EQ(u.f.console.CellTextAt(c.label_columns, 1), U"\u2026") << c.name << u.f.Row(1);
    EXPECT_EQ(u.f.console.CellTextAt(c.label_columns - 1, 1), U"L") << c.name;
  }
}

// A line number of more than five digits takes its columns from the keys'
// hint, which shortens: the number never runs over the hint.
TEST(UnboundedBottomBar, ALongLineNumberTakesItsColumnsFromTheHint) {
  const struct {
    uint64_t lines;
    std::string first, last;  // columns 1..33 at the top and at End
  } cases[] = {
      {99999, " L:   23   0% \x18/\x19, PgUp/Dn,Hm,End", " L:99999 100% \x18/\x19, PgUp/Dn,Hm,End"},
      {123456, " L:    23   0% \x18/\x19,PgUp/Dn,Hm,End",
       " L:123456 100% \x18/\x19,PgUp/Dn,Hm,End"},
      {1234567, " L:     23   0% \x18\x19,PgUp/Dn,Hm,End",
       " L:1234567 100% \x18\x19,PgUp/Dn,Hm,End"},
  };
  for (const auto& c : cases) {
    manuscript::UnboundedDescription d;
    d.lines.reserve(c.lines, c.lines);
    for (uint64_t n = 0; n < c.lines; ++n) d.lines.push_back("x");
    UnboundedReaderFixture u(d);
    u.f.Start();
    EXPECT_EQ(u.f.Row(25).substr(0, 33), c.first) << c.lines;
    EXPECT_NE(u.f.Row(25).find(", <F>ind, <R>epeat, "), std::string::npos) << u.f.Row(25);
    u.f.PressExtended(console::kEnd);
    EXPECT_EQ(u.f.Row(25).substr(0, 33), c.last) << c.lines;
  }
}

}  // namespace
}  // namespace quire::testing

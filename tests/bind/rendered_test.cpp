// RichLines: lines held as UTF-8 with their origins in runs come back as
// the RichText they were, whatever their origins are.

#include "bind/rendered.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire::bind {
namespace {

RichText Text(std::u32string text, std::vector<uint32_t> origin) {
  RichText t;
  t.text = std::move(text);
  t.origin = std::move(origin);
  return t;
}

struct LineCase {
  const char* name;
  RichText line;
  std::size_t shown;  // characters that are no style switch
  uint32_t first_origin;
};

const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"empty", Text(U"", {}), 0, kNoOrigin},
      // As a line read as written: each origin a character's UTF-8 further on.
      {"as_written", Text(U"a\u00E9\u65E5\U0001F600z", {10, 11, 13, 16, 20}), 5, 10},
      {"made_text_then_written", Text(U"\u2022 ab", {kNoOrigin, kNoOrigin, 7, 8}), 4, 7},
      // Origins that follow no rule: backwards, repeated, far apart.
      {"no_runs", Text(U"abcde", {9, 3, 3, 4000000000u, 0}), 5, 9},
      {"switches",
       Text(std::u32string{StyleSwitch(1), U'x', StyleSwitch(2), kWidening}, {5, 5, 6, 6}), 2, 5},
      // Switches a format made (no origin) inside text as written, one
      // starting a run of its own after made text, then one with an origin
      // of its own amid them; and made text right after a switch.
      {"made_switches_in_a_run",
       Text(std::u32string{U'a', StyleSwitch(1), U'b', StyleSwitch(2), StyleSwitch(3), U'c'},
            {7, kNoOrigin, 8, kNoOrigin, kNoOrigin, 9}),
       3, 7},
      {"switch_after_made_text",
       Text(std::u32string{U'-', StyleSwitch(1), U'x', StyleSwitch(2), U'y'},
            {kNoOrigin, kNoOrigin, 4, 5, 6}),
       3, 4},
      {"switch_that_has_an_origin",
       Text(std::u32string{U'a', StyleSwitch(1), U'b', StyleSwitch(2), U'c', StyleSwitch(4)},
            {7, kNoOrigin, 8, 9, 12, 13}),
       3, 7},
      {"switch_then_made_then_switch",
       Text(std::u32string{U'a', StyleSwitch(1), U'*', StyleSwitch(2)},
            {0, kNoOrigin, kNoOrigin, 1}),
       2, 0},
      // An origin one byte on after a character of three: no run either.
      {"replacement_for_a_byte", Text(U"\uFFFDb", {0, 1}), 2, 0},
      {"surrogate_kept", Text(std::u32string{0xD800, U'q'}, {1, 4}), 2, 1},
      {"all_made", Text(U"--", {kNoOrigin, kNoOrigin}), 2, kNoOrigin},
  };
  return cases;
}

// The same in blocks of every size from one that holds no whole line to
// one that holds them all: a line never spans two.
TEST(RichLines, EachLineComesBackAsItWent) {
  for (const std::size_t block :
       {std::size_t{1}, std::size_t{7}, std::size_t{40}, RichLines::kBlockBytes}) {
    RichLines lines(block);
    for (const LineCase& c : LineCases()) lines.push_back(c.line);
    ASSERT_EQ(lines.size(), LineCases().size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const LineCase& c = LineCases()[i];
      const RichText back = lines[i];
      EXPECT_EQ(back.text, c.line.text) << c.name << " in blocks of " << block;
      EXPECT_EQ(back.origin, c.line.origin) << c.name << " in blocks of " << block;
      EXPECT_EQ(lines.FirstOrigin(i), c.first_origin) << c.name << " in blocks of " << block;
    }
  }
  RichLines lines;
  for (const LineCase& c : LineCases()) lines.push_back(c.line);
  ASSERT_EQ(lines.size(), LineCases().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineCase& c = LineCases()[i];
    const RichText back = lines[i];
    EXPECT_EQ(back.text, c.line.text) << c.name;
    EXPECT_EQ(back.origin, c.line.origin) << c.name;
    EXPECT_EQ(lines.ShownLength(i), c.shown) << c.name;
    EXPECT_EQ(lines.FirstOrigin(i), c.first_origin) << c.name;
  }
  EXPECT_EQ(lines.back().text, LineCases().back().line.text);
  EXPECT_THROW((void)lines.at(lines.size()), std::out_of_range);
}

// The storing step lets go of the lines it has stored, a block at a time:
// the lines after them read as ever, and every line keeps its count and its
// first origin.
TEST(RichLines, LinesLetGoOfKeepTheirCountAndFirstOrigins) {
  RichLines lines(16);
  std::vector<RichText> sent;
  for (uint32_t k = 0; k < 40; ++k) {
    const std::u32string text(k % 5, U'a' + static_cast<char32_t>(k % 26));
    std::vector<uint32_t> origin;
    for (std::size_t i = 0; i < text.size(); ++i)
      origin.push_back(100 * k + static_cast<uint32_t>(i));
    sent.push_back(Text(text, origin));
    lines.push_back(sent.back());
  }
  const std::size_t bytes = lines.ByteSize();
  lines.ReleaseBefore(25);
  EXPECT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines.ByteSize(), bytes);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(lines.FirstOrigin(i), sent[i].origin.empty() ? kNoOrigin : sent[i].origin[0]) << i;
  }
  for (std::size_t i = 25; i < 40; ++i) EXPECT_EQ(lines[i].text, sent[i].text) << i;
  EXPECT_THROW((void)lines[1], std::out_of_range) << "line 1's block is gone";
}

// A line whose origins were not all given (made text) has none for the rest.
TEST(RichLines, MissingOriginsAreNone) {
  RichLines lines;
  lines.push_back(Text(U"abc", {4}));
  EXPECT_EQ(lines[0].origin, (std::vector<uint32_t>{4, kNoOrigin, kNoOrigin}));
}

// A line read as written takes its bytes and one run, not eight bytes a
// character.
TEST(RichLines, ALineAsWrittenTakesItsBytes) {
  RichLines lines;
  RichText line;
  const std::u32string text = U"caf\u00E9 ";
  for (uint32_t k = 0, at = 100; k < 1000; ++k)
    for (char32_t ch : text) line.Append(ch, at), at += ch < 0x80 ? 1 : 2;
  lines.push_back(line);
  EXPECT_EQ(lines.ByteSize(), 6000u);
  EXPECT_EQ(lines[0].origin, line.origin);
}

// A line styled where it stands, as Markdown gives one: its switches are
// made, its text is as written on either side of them, and it takes no
// run beyond its first.
TEST(RichLines, SwitchesAmidTextAsWrittenTakeNoRun) {
  RichLines lines;
  RichText line;
  for (uint32_t at = 0; at < 3000; at += 3) {
    line.Append(U'x', at);
    line.Append(StyleSwitch(1));
    line.Append(U'y', at + 1);
    line.Append(StyleSwitch(2));
    line.Append(U'z', at + 2);
  }
  lines.push_back(line);
  EXPECT_EQ(lines.RunCount(), 0u);
  EXPECT_EQ(lines[0].origin, line.origin);
}

}  // namespace
}  // namespace quire::bind

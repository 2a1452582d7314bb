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
      // An origin one byte on after a character of three: no run either.
      {"replacement_for_a_byte", Text(U"\uFFFDb", {0, 1}), 2, 0},
      {"surrogate_kept", Text(std::u32string{0xD800, U'q'}, {1, 4}), 2, 1},
      {"all_made", Text(U"--", {kNoOrigin, kNoOrigin}), 2, kNoOrigin},
  };
  return cases;
}

TEST(RichLines, EachLineComesBackAsItWent) {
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

}  // namespace
}  // namespace quire::bind

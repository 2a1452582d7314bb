#include "bind/packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "bind/image.h"
#include "bind/source_format.h"
#include "manuscript/line_decoder.h"

namespace quire::bind {
namespace {

namespace m = quire::manuscript;

// The fewest bytes over every way of cutting the text into stored elements,
// tried one by one: the reference the packer must meet.
std::size_t ExhaustiveCost(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t best = 1 + ExhaustiveCost(text.substr(1));
  if (text.starts_with("        ")) best = std::min(best, 1 + ExhaustiveCost(text.substr(8)));
  for (std::string_view entry : m::TokenDictionary)
    if (text.starts_with(entry))
      best = std::min(best, 1 + ExhaustiveCost(text.substr(entry.size())));
  return best;
}

// Longest match first, the obvious packer the optimal one must beat.
std::size_t GreedyCost(std::string_view text) {
  std::size_t bytes = 0;
  while (!text.empty()) {
    std::size_t take = text.starts_with("        ") ? 8 : 1;
    for (std::string_view entry : m::TokenDictionary)
      if (text.starts_with(entry)) take = std::max(take, entry.size());
    text.remove_prefix(take);
    ++bytes;
  }
  return bytes;
}

// What the reader shows of a manuscript whose one line is `stored`.
std::string Decode(std::string_view stored, bool packed) {
  m::ImageDescription d;
  d.DictionaryPacked = packed ? 1 : 0;
  d.lines = {std::string(stored)};
  Image image;
  if (auto fault = m::WriteImage(d, image)) return "(not written: " + fault->message + ")";
  return m::PlainLine(ManuscriptOver(image), 1, true);
}

TEST(PackLine, IsOptimalOnShortLines) {
  std::mt19937 random(437);
  const std::string_view pieces[] = {" ",   "  ",   "e",   "t",  "h",   "s",  ".",   ",",
                                     "the", " the", "ing", "in", " to", "re", "ent", "er",
                                     "on",  "    ", "a",   "o",  "u",   "r",  "n",   "d"};
  int greedy_worse = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text;
    while (text.size() < 12) text += pieces[random() % std::size(pieces)];
    text.resize(1 + random() % 12);
    const std::string stored = PackLine(text, true);
    ASSERT_EQ(stored.size(), ExhaustiveCost(text)) << '"' << text << '"';
    ASSERT_EQ(Decode(stored, true), text) << '"' << text << '"';
    greedy_worse += GreedyCost(text) > stored.size();
  }
  // The table has overlapping entries, so a longest-match packer loses on
  // some lines; this guards the test against only ever meeting easy ones.
  EXPECT_GT(greedy_worse, 0);
}

TEST(PackLine, BeatsLongestMatch) {
  struct Case {
    std::string_view text;
    std::size_t optimal, greedy;
  };
  // " all ": longest match takes " a" and is left with "ll "; " " + "all "
  // is two bytes. " then ": " th" + "en " against " the" + "n" + " ".
  const Case cases[] = {{" all ", 2, 4}, {" then ", 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(PackLine(c.text, true).size(), c.optimal) << c.text;
    EXPECT_EQ(GreedyCost(c.text), c.greedy) << c.text;
  }
}

struct StoreCase {
  const char* name;
  std::string text;
  bool packed;
  std::string stored;
};

class PackLineStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(PackLineStore, StoresAsExpected) {
  const StoreCase& c = GetParam();
  EXPECT_EQ(PackLine(c.text, c.packed), c.stored);
  EXPECT_EQ(Decode(c.stored, c.packed), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackLineStore,
    ::testing::Values(
        StoreCase{"empty", "", true, ""},
        StoreCase{"high_byte_is_literal", "caf\x82", true,
                  "\x01"
                  "caf\x82"},
        StoreCase{"byte_255_is_literal", "a\xFF", true,
                  "\x01"
                  "a\xFF"},
        StoreCase{"byte_127_is_literal", "\x7F", true, "\x01\x7F"},
        StoreCase{"leading_mark_is_literal", "\x01x", true, "\x01\x01x"},
        StoreCase{"literal_still_uses_tabs", std::string(8, ' ') + "\x82", true, "\x01\t\x82"},
        StoreCase{"unpacked_only_tabs", std::string(9, ' ') + "the", false, " \tthe"},
        StoreCase{"unpacked_leading_mark_stays", "\x01the", false, "\x01the"},
        StoreCase{"eight_blanks_are_a_tab", "a" + std::string(8, ' ') + "b", true, "a\tb"},
        StoreCase{"style_codes_are_boundaries",
                  " th\x06"
                  "e ",
                  true, "\xC4\x06\xDE"}),
    [](const ::testing::TestParamInfo<StoreCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Licence texts: real prose with tabs, bound through the source format in
// pieces that fit a manuscript; every line must come back as it was.
TEST(PackLine, LicenceTextsRoundTrip) {
  int files = 0;
  for (const char* name :
       {"GPL-3", "Apache-2.0", "Artistic", "LGPL-2.1", "MPL-2.0", "GFDL-1.3", "BSD", "CC0-1.0"}) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + name);
    if (!in) continue;
    ++files;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::size_t from = 0; from < lines.size(); from += 400) {
      const std::size_t to = std::min(lines.size(), from + 400);
      std::string source;
      std::vector<std::string> expected;
      for (std::size_t i = from; i < to; ++i) {
        std::string text;
        for (char c : lines[i]) c == '\t' ? text.append(8, ' ') : text.append(1, c);
        expected.push_back(text);
        source += *EscapeLine(text) + "\n";
      }
      ParseResult parsed = ParseSource(source, name);
      ASSERT_TRUE(parsed.content) << name << ": " << Format(parsed.diagnostics.at(0));
      std::vector<Diagnostic> diagnostics;
      std::optional<Image> image = BuildImage(*parsed.content, name, diagnostics);
      ASSERT_TRUE(image) << name << ": " << Format(diagnostics.at(0));
      const m::Manuscript ms = ManuscriptOver(*image);
      ASSERT_EQ(ms.LineCount(), expected.size());
      for (std::size_t n = 1; n <= expected.size(); ++n)
        ASSERT_EQ(m::PlainLine(ms, static_cast<int>(n), true), expected[n - 1])
            << name << " line " << from + n;
    }
  }
  if (files == 0) GTEST_SKIP() << "no licence texts on this system";
}

}  // namespace
}  // namespace quire::bind

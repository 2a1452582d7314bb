#include "search/find_substring.h"

#include <gtest/gtest.h>

#include <string>

namespace quire::search {
namespace {

struct Case {
  std::string pattern, text;
  int position;
};

class FindSubstringTest : public ::testing::TestWithParam<Case> {};

TEST_P(FindSubstringTest, LeftmostOccurrence) {
  const Case& c = GetParam();
  EXPECT_EQ(FindSubstring(c.pattern, c.text), c.position)
      << "pattern \"" << c.pattern << "\" in \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindSubstringTest,
    ::testing::Values(Case{"AAB", "AAAAB", 3}, Case{"ABA", "XABABA", 2}, Case{"B", "AABAB", 3},
                      Case{"X", "AABAB", 0}, Case{"ABCDEF", "ABC", 0}, Case{"", "ABC", 0},
                      Case{"ABC", "", 0}, Case{"ABC", "ABC", 1}, Case{"ABC", "XXABC", 3},
                      Case{"ABC", "ABDABC", 4}, Case{"AA", "BABAA", 4},
                      Case{"\x82T\xE9", "X\x82T\xE9", 2},  // bytes above 127 compare as they are
                      Case{"NEEDLE", std::string(200, 'N') + "NEEDLE", 201}));

// The skip table must never skip over a match: compare with a plain search
// over every pattern of a small alphabet.
TEST(FindSubstring, AgreesWithANaiveSearch) {
  const std::string alphabet = "AB";
  std::vector<std::string> words = {""};
  for (int len = 1; len <= 6; ++len) {
    std::vector<std::string> next;
    for (const auto& w : words) {
      if (static_cast<int>(w.size()) == len - 1) {
        for (char c : alphabet) next.push_back(w + c);
      }
    }
    words.insert(words.end(), next.begin(), next.end());
  }
  for (const auto& pattern : words) {
    if (pattern.empty() || pattern.size() > 3) continue;
    for (const auto& text : words) {
      if (text.empty()) continue;
      const auto at = text.find(pattern);
      const int expected = at == std::string::npos ? 0 : static_cast<int>(at + 1);
      ASSERT_EQ(FindSubstring(pattern, text), expected) << pattern << " in " << text;
    }
  }
}

}  // namespace
}  // namespace quire::search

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

struct BytesCase {
  std::string text, pattern;
  std::size_t at;
};

const BytesCase kBytesCases[] = {
    {"AAAAB", "AAB", 2},
    {"XABABA", "ABA", 1},
    {"AABAB", "B", 2},
    {"AABAB", "X", std::string_view::npos},
    {"ABC", "ABCDEF", std::string_view::npos},
    {"ABC", "", std::string_view::npos},
    {"", "ABC", std::string_view::npos},
    {"abcdefgh-needle", "needle", 9},
    {"needle", "needle", 0},
    {std::string(300, 'n') + "needle", "needle", 300},
    {"\xCF\x83\xCF\x82 \xCF\x83", "\xCF\x83 ", std::string_view::npos},
    {std::string("\x01\x80\xFF\x00\x01\x80\xFF", 7), std::string("\x00\x01\x80", 3), 3},
};

TEST(FindBytes, LeftmostOccurrence) {
  for (const BytesCase& c : kBytesCases) {
    EXPECT_EQ(FindBytes(c.text, c.pattern), c.at) << "\"" << c.pattern << "\" in \"" << c.text;
  }
}

// Eight places are looked at together: at every place of texts of every
// length up to a few words, a pattern of every length is found exactly where
// std::string_view::find finds it, among bytes (0, 1, 0x80, 0xFF) that the
// test of eight at a time could take for another.
TEST(FindBytes, AgreesWithFindAtEveryPlaceAndLength) {
  const std::string alphabet = {'a', 'b', '\0', '\x01', '\x80', '\xFF'};
  for (std::size_t n = 0; n <= 27; ++n) {
    std::string text(n, 'a');
    for (std::size_t i = 0; i < n; ++i) text[i] = alphabet[(i * 7 + n) % alphabet.size()];
    for (std::size_t from = 0; from < n; ++from) {
      for (std::size_t m = 1; from + m <= n && m <= 11; ++m) {
        const std::string pattern = text.substr(from, m);
        std::string missing = pattern;
        missing.back() = 'z';
        for (const std::string& p : {pattern, missing}) {
          EXPECT_EQ(FindBytes(text, p), std::string_view(text).find(p))
              << n << " " << from << " " << m;
          // Zeros after the text, which a pattern here may hold too.
          const std::string padded = text + std::string(FindBytesSlack(p), '\0');
          EXPECT_EQ(FindBytesInPadded(std::string_view(padded).substr(0, n), p),
                    std::string_view(text).find(p))
              << "padded: " << n << " " << from << " " << m;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quire::search

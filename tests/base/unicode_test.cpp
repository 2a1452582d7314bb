#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"

namespace quire::base {
namespace {

std::string Hex(std::u32string_view text) {
  std::string shown;
  for (const char32_t ch : text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " U+%04X", static_cast<unsigned>(ch));
    shown += buffer;
  }
  return shown;
}

struct WidthCase {
  char32_t ch;
  int width;
};

const WidthCase kWidthCases[] = {
    {U'A', 1},          {U'\u00E9', 1},  // Latin
    {U'\u03A9', 1},     {U'\u03B1', 1},  // Greek
    {U'\u0416', 1},     {U'\u044F', 1},  // Cyrillic
    {U'\u65E5', 2},     {U'\u672C', 2},  // CJK
    {U'\u3042', 2},     {U'\u30AB', 2},  // hiragana, katakana
    {U'\uAC00', 2},     {U'\uD55C', 2},  // Hangul syllables
    {U'\uFF21', 2},                      // full-width A
    {U'\U0001F600', 2},                  // an emoji shown as emoji
    {U'\u2764', 1},                      // an emoji shown as text without U+FE0F
    {U'\u0301', 0},     {U'\u0308', 0},  // combining marks
    {U'\u200D', 0},     {U'\uFE0F', 0},  // the zero-width joiner, a variation selector
    {U'\x01', -1},      {U'\x1B', -1},  {U'\x7F', -1}, {U'\u0085', -1},  // controls
    {0xD800, -1},       {0x110000, -1},                                  // no characters
};

TEST(Unicode, CharWidth) {
  for (const WidthCase& c : kWidthCases) {
    EXPECT_EQ(CharWidth(c.ch), c.width) << Hex(std::u32string(1, c.ch));
  }
}

// The screen lays code page 437 text out one cell a glyph: every glyph of
// the code page must take one column.
TEST(Unicode, EveryCodePage437GlyphTakesOneColumn) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_EQ(CharWidth(glyph), 1) << "code " << code << Hex(std::u32string(1, glyph));
  }
}

struct ClusterCase {
  std::u32string text;
  std::vector<std::u32string> clusters;
  std::vector<int> widths;
};

const ClusterCase kClusterCases[] = {
    {U"abc", {U"a", U"b", U"c"}, {1, 1, 1}},
    {U"\u0391\u03B8\u03AE", {U"\u0391", U"\u03B8", U"\u03AE"}, {1, 1, 1}},
    {U"\u041C\u0438\u0440", {U"\u041C", U"\u0438", U"\u0440"}, {1, 1, 1}},
    {U"\u65E5\u672Cx", {U"\u65E5", U"\u672C", U"x"}, {2, 2, 1}},
    {U"\uD55C\uAD6D", {U"\uD55C", U"\uAD6D"}, {2, 2}},
    // Hangul as conjoining jamo: one syllable.
    {U"\u1112\u1161\u11AB", {U"\u1112\u1161\u11AB"}, {2}},
    // e with two combining marks, then a plain e.
    {U"e\u0301\u0323e", {U"e\u0301\u0323", U"e"}, {1, 1}},
    {U"\U0001F600\U0001F601", {U"\U0001F600", U"\U0001F601"}, {2, 2}},
    // A heart as text, then as emoji: the selector adds no column.
    {U"\u2764\u2764\uFE0F", {U"\u2764", U"\u2764\uFE0F"}, {1, 1}},
    // A family: three emoji joined by ZWJ.
    {U"\U0001F468\u200D\U0001F469\u200D\U0001F467!",
     {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", U"!"},
     {2, 1}},
    // Two flags: regional indicators pair up.
    {U"\U0001F1EC\U0001F1F7\U0001F1EF\U0001F1F5",
     {U"\U0001F1EC\U0001F1F7", U"\U0001F1EF\U0001F1F5"},
     {2, 2}},
    // A mark with nothing before it is a cluster of its own, on a blank.
    {U"\u0301a", {U"\u0301", U"a"}, {1, 1}},
    {U"\x1B[", {U"\x1B", U"["}, {-1, 1}},
};

TEST(Unicode, GraphemeClustersAndTheirWidths) {
  for (const ClusterCase& c : kClusterCases) {
    std::vector<std::u32string> clusters;
    std::vector<int> widths;
    for (std::size_t at = 0; at < c.text.size();) {
      const std::size_t end = GraphemeEnd(c.text, at);
      clusters.emplace_back(c.text.substr(at, end - at));
      widths.push_back(ClusterWidth(clusters.back()));
      at = end;
    }
    EXPECT_EQ(clusters, c.clusters) << Hex(c.text);
    EXPECT_EQ(widths, c.widths) << Hex(c.text);
  }
}

// What one cell holds: the cluster, split where terminals that place
// characters one by one give a character in it columns of its own.
TEST(Unicode, CellClustersSplitWhereTerminalsGiveColumns) {
  const struct {
    std::u32string text;
    std::vector<std::u32string> cells;
    bool varies;  // WidthVaries of the whole text
  } cases[] = {
      {U"e\u0301x", {U"e\u0301", U"x"}, false},
      {U"\u65E5\u672C", {U"\u65E5", U"\u672C"}, false},
      {U"\u1112\u1161\u11AB", {U"\u1112\u1161\u11AB"}, false},
      {U"\U0001F44D\U0001F3FD", {U"\U0001F44D", U"\U0001F3FD"}, true},
      {U"\U0001F468\u200D\U0001F469", {U"\U0001F468\u200D", U"\U0001F469"}, true},
      {U"\u2764\uFE0F", {U"\u2764\uFE0F"}, true},
      {U"\U0001F1EC\U0001F1F7", {U"\U0001F1EC\U0001F1F7"}, true},
      {U"\u0915\u093E", {U"\u0915", U"\u093E"}, true},
      {U"\u0E01\u0E31", {U"\u0E01\u0E31"}, false},  // Thai: a nonspacing vowel
  };
  for (const auto& c : cases) {
    std::vector<std::u32string> cells;
    for (std::size_t at = 0; at < c.text.size();) {
      const std::size_t end = CellClusterEnd(c.text, at);
      cells.emplace_back(c.text.substr(at, end - at));
      at = end;
    }
    EXPECT_EQ(cells, c.cells) << Hex(c.text);
    EXPECT_EQ(WidthVaries(c.text), c.varies) << Hex(c.text);
  }
}

TEST(Unicode, CaseFold) {
  const struct {
    std::string_view text, folded;
  } cases[] = {
      {"Hello", "hello"},
      {"Stra\xC3\x9F"
       "e",
       "strasse"},  // ß folds to ss
      {"STRASSE", "strasse"},
      {"\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3", "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x83"},  // ΟΔΌΣ
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},                  // МИР
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},                  // 日本, no case
      {"a\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},  // a bad byte: U+FFFD
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CaseFold(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace quire::base

#include "bind/input_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace quire::bind {
namespace {

struct TabCase {
  const char* name;
  std::string written;
  std::string expanded;
};

class ExpandTabs : public ::testing::TestWithParam<TabCase> {};

TEST_P(ExpandTabs, ToTheNextStopOfEight) {
  const TabCase& c = GetParam();
  EXPECT_EQ(InputText(c.written).text(), c.expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTabs,
    ::testing::Values(
        TabCase{"after_one", "a\tb", "a       b"}, TabCase{"at_the_start", "\tx", "        x"},
        TabCase{"after_seven", "abcdefg\tx", "abcdefg x"},
        TabCase{"after_eight", "abcdefgh\tx", "abcdefgh        x"},
        TabCase{"two_in_a_row", "ab\t\tc", "ab              c"},
        TabCase{"columns_of_a_table", "ls\t-l\tlong\nrm\t-rf\tforce",
                "ls      -l      long\nrm      -rf     force"},
        TabCase{"a_character_is_one_column", "\xC3\xA9t\xC3\xA9\tx", "\xC3\xA9t\xC3\xA9     x"},
        // Bytes that are no UTF-8 are read as Windows-1252, a character each.
        TabCase{"windows_1252_quotes_are_one_column_each",
                "\x93"
                "ab\x94\tx",
                "\u201C"
                "ab\u201D    x"},
        TabCase{"a_lead_byte_not_continued_is_one_column", "caf\xE9\tx", "caf\u00E9    x"},
        TabCase{"latin_1_and_undefined_codes", "\x80\x81\xA0\xFF", "\u20AC\uFFFD\u00A0\u00FF"},
        TabCase{"u_fffd_as_written_stays", "\xEF\xBF\xBD", "\uFFFD"},
        TabCase{"each_line_starts_at_column_one", "abc\n\td", "abc\n        d"},
        TabCase{"crlf_line_ends", "a\r\n\tb\r\n", "a\r\n        b\r\n"},
        TabCase{"byte_order_mark_dropped",
                "\xEF\xBB\xBF"
                "a\tb",
                "a       b"},
        TabCase{"no_tabs", "plain", "plain"}, TabCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<TabCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Markdown reads its tabs as written; the rest of the reading is the same,
// and a place is the same as written.
TEST(InputText, KeepsItsTabsWhenAsked) {
  const InputText input(
      "\xEF\xBB\xBF- a\n\t- \x93"
      "b\x94\tc\n",
      Tabs::kAsWritten);
  EXPECT_EQ(input.text(),
            "- a\n\t- \u201C"
            "b\u201D\tc\n");
  const std::string_view text = input.text();
  const struct {
    std::string_view at;
    int line, column;
  } places[] = {{"\t-", 2, 1}, {"- \u201C", 2, 2}, {"b", 2, 5}, {"\tc", 2, 7}, {"c", 2, 8}};
  for (const auto& p : places) {
    const Place place = input.PlaceOf(static_cast<uint32_t>(text.find(p.at)));
    EXPECT_EQ(place.line, p.line) << p.at;
    EXPECT_EQ(place.column, p.column) << p.at;
  }
  EXPECT_EQ(input.guessed().bytes, 2);
}

struct PlaceCase {
  const char* name;
  std::string written;
  std::size_t offset;  // into the expanded text
  int line, column;
};

class PlaceOf : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOf, NamesTheLineAndColumnAsWritten) {
  const PlaceCase& c = GetParam();
  const Place place = InputText(c.written).PlaceOf(static_cast<uint32_t>(c.offset));
  EXPECT_EQ(place.line, c.line);
  EXPECT_EQ(place.column, c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOf,
    ::testing::Values(PlaceCase{"first_character", "abc", 0, 1, 1},
                      PlaceCase{"after_a_tab", "a\tb", 8, 1, 3},  // "a" + 7 blanks + "b"
                      PlaceCase{"a_blank_of_the_tab", "a\tb", 5, 1,
                                2},  // stands where the tab does
                      PlaceCase{"after_two_tabs", "\t\tz", 16, 1, 3},
                      PlaceCase{"second_line", "x\n\tyz", 11, 2, 3},  // "x\n" + 8 blanks + "yz"
                      PlaceCase{"after_accents", "\xC3\xA9\xC3\xA9z", 4, 1, 3},
                      // “ab”z: what the quotes became stands where they do.
                      PlaceCase{"after_windows_1252_quotes",
                                "\x93"
                                "ab\x94z",
                                8, 1, 5},
                      PlaceCase{"inside_a_windows_1252_quote", "a\x93z", 2, 1, 2},
                      PlaceCase{"after_a_character_cut_off", "\xE2\x94z", 5, 1, 3},
                      PlaceCase{"after_a_byte_order_mark",
                                "\xEF\xBB\xBF"
                                "ab",
                                1, 1, 2},
                      PlaceCase{"past_the_end", "ab\ncd", 99, 2, 3}),
    [](const ::testing::TestParamInfo<PlaceCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Places far into long lines, across the checkpoints the column count
// starts from (some of them after a byte that is no UTF-8), against a
// count from the line's start.
TEST(PlaceOf, OnLongLinesCountsEveryCharacterFromTheLineStart) {
  std::string written = "first line\n";
  for (int i = 0; i < 3000; ++i) {
    written += i % 7 == 0 ? "\xC3\xA9" : i % 11 == 0 ? "\t" : i % 13 == 0 ? "\x93" : "x";
  }
  written += "\nlast";
  const InputText input(written);
  const std::string_view text = input.text();
  const std::size_t second = text.find('\n') + 1;
  int column = 1;
  bool in_tab = false;
  for (std::size_t at = second, next = at; at < text.size() && text[at] != '\n'; at = next) {
    base::DecodeUtf8At(text, next);
    const Place place = input.PlaceOf(static_cast<uint32_t>(at));
    ASSERT_EQ(place.line, 2) << at;
    ASSERT_EQ(input.LineOf(static_cast<uint32_t>(at)), 2) << at;
    // The blanks of a tab all stand at the tab, which is one character.
    const bool tab_blank = text[at] == ' ';
    if (tab_blank && in_tab) {
      ASSERT_EQ(place.column, column - 1) << at;
      continue;
    }
    in_tab = tab_blank && (at == second || text[at - 1] != ' ');
    ASSERT_EQ(place.column, column) << at;
    ++column;
  }
  EXPECT_EQ(input.PlaceOf(static_cast<uint32_t>(text.size() - 1)).line, 3);
}

// Each byte that is no UTF-8 is counted once, with the lines they are on
// and where the first stands.
TEST(InputText, CountsTheBytesReadAsWindows1252) {
  const InputText input("fine \xC3\xA9\n\tK\xE4mpf \x93x\x94\n\n\xFF\n");
  const InputText::Guessed& g = input.guessed();
  EXPECT_EQ(g.bytes, 4);
  EXPECT_EQ(g.lines, 2);
  const Place first = input.PlaceOf(g.first);
  EXPECT_EQ(first.line, 2);
  EXPECT_EQ(first.column, 3);  // after the tab and the K
  EXPECT_EQ(InputText("caf\xC3\xA9 \xEF\xBF\xBD").guessed().bytes, 0);
  EXPECT_EQ(InputText("").guessed().first, kNoOrigin);
}

TEST(DecodeLine, GivesEachCharacterItsOffset) {
  uint32_t bad = 0;
  const RichText text = DecodeLine("a\xC3\xA9z", 10, bad);
  EXPECT_EQ(bad, kNoOrigin);
  EXPECT_EQ(text.text, U"a\u00E9z");
  EXPECT_EQ(text.origin, (std::vector<uint32_t>{10, 11, 13}));
}

TEST(DecodeLine, StopsAtBytesThatAreNoUtf8) {
  uint32_t bad = 0;
  const RichText text = DecodeLine("ab\xC3(", 0, bad);
  EXPECT_EQ(bad, 2u);
  EXPECT_EQ(text.text, U"ab");
}

// Input that would read as a style switch switches nothing.
TEST(DecodeLine, ACharacterOfTheSwitchBlockIsNoSwitch) {
  std::string line;
  for (const char32_t ch : {StyleSwitch(6), char32_t{kStyleSwitch + 31}}) {
    line.clear();
    base::AppendUtf8(line, ch);
    uint32_t bad = 0;
    const RichText text = DecodeLine(line, 0, bad);
    ASSERT_EQ(text.text.size(), 1u);
    EXPECT_FALSE(IsStyleSwitch(text.text[0])) << std::hex << +ch;
  }
}

TEST(BaseName, DropsTheDirectories) {
  const struct {
    std::string_view path, name;
  } cases[] = {{"/usr/share/doc/README.md", "README.md"},
               {"notes.txt", "notes.txt"},
               {"/a", "a"},
               {"docs//guide.md", "guide.md"},
               {"dir/", "dir"},
               {"a/dir//", "dir"},
               {"a/..", ".."},
               {"/", "/"},
               {"//", "/"},
               {"", ""},
               {"<stdin>", "<stdin>"}};
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.path), c.name) << "[" << c.path << "]";
}

// What is read is the bytes as written, not a copy of them, where nothing
// changes (a byte order mark is only skipped): a text of a hundred
// megabytes is held once. A tab or a guessed byte makes a copy, with every
// offset before it the same.
TEST(InputText, CopiesOnlyWhatChanges) {
  const std::string plain =
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\nline two\n";
  const InputText as_written(plain);
  EXPECT_EQ(as_written.text(), "caf\xC3\xA9\nline two\n");
  EXPECT_EQ(as_written.text().data(), plain.data() + 3);
  EXPECT_EQ(as_written.PlaceOf(7).line, 2);
  EXPECT_EQ(as_written.PlaceOf(7).column, 2);

  for (const std::string written : {"ab\ncd\tx\n", "ab\ncd\x93x\n"}) {
    const InputText copied(written);
    EXPECT_NE(copied.text().data(), written.data()) << written;
    EXPECT_EQ(copied.text().substr(0, 5), "ab\ncd") << written;
    EXPECT_EQ(copied.PlaceOf(4).column, 2) << written;
    EXPECT_EQ(copied.PlaceOf(static_cast<uint32_t>(copied.text().size() - 2)).column, 4) << written;
  }
}

}  // namespace
}  // namespace quire::bind

/*
 * Reads texts as plain text and checks the lines, sections, titles and warnings that come back in
 * the classic content. A table of small cases runs through one parameterized test that accepts no
 * message at all. Separate tests then go past the limits on sections and titles, feed in bytes
 * that are not UTF-8, and bind a manual page read from disk. Stored lines hold style switches as
 * control bytes, which Shown rewrites as tags before the table's lines are compared.
 */
#include "bind/text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bind/content.h"
#include "bind/input_format.h"
#include "bind/messages.h"

namespace quire::bind {
namespace {

// The unnamed namespace makes this function, and the object in it, private to this file, so
// another test file can define the same name without a clash.
Transliterator& Shared() {
  static Transliterator transliterator;
  return transliterator;
}

// Just the format is set; the other options, the store among them, keep their defaults, and the
// tests find the result in content.
ReadOptions AsText() {
  ReadOptions options;
  options.format = InputFormat::kText;
  return options;
}

// Switches shown readably: <b> </b> <i> </i> <u> </u>.
std::string Shown(std::string_view stored) {
  std::string out;
  for (char c : stored) {
    // Bold is switched on by 6 and off by 5, the higher code first, unlike the other two pairs.
    // Other control bytes are copied as they are, which is why the overstriking case expects a
    // bare \x07.
    switch (c) {
      case 6: out += "<b>"; break;
      case 5: out += "</b>"; break;
      case 16: out += "<i>"; break;
      case 17: out += "</i>"; break;
      case 3: out += "<u>"; break;
      case 4: out += "</u>"; break;
      default: out += c;
    }
  }
  return out;
}

// The defaulted comparison lets whole vectors of sections be compared in one check.
struct Section {
  int first_line;  // from 1
  std::string title;
  friend bool operator==(const Section&, const Section&) = default;
};

// GoogleTest prints a section through this operator when a comparison fails. It is found by
// argument lookup, so it has to stay in the same namespace as Section.
std::ostream& operator<<(std::ostream& out, const Section& s) {
  return out << s.first_line << " " << s.title;
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;  // as Shown
  std::vector<Section> sections;
};

class PlainText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainText, ShowsEveryLineAsWritten) {
  const TextCase& c = GetParam();
  // The path has a directory on purpose: the bar label, and the title of a first section without a
  // form feed, must be "notes.txt" alone.
  const ReadResult r = ReadManuscript(c.text, "dir/notes.txt", AsText(), Shared());
  ASSERT_TRUE(r.content) << (r.diagnostics.empty() ? "" : Format(r.diagnostics[0]));
  // A message of any kind fails the case, but the test goes on, so the lines and sections are
  // still compared.
  for (const Diagnostic& d : r.diagnostics) ADD_FAILURE() << Format(d);
  std::vector<std::string> lines;
  for (const std::string& line : r.content->lines) lines.push_back(Shown(line));
  EXPECT_EQ(lines, c.lines);
  std::vector<Section> sections;
  // There can be fewer titles than section starts, since a reader holds fewer of them; "-" then
  // stands for a missing title and keeps the index in range.
  for (std::size_t k = 0; k < r.content->section_starts.size(); ++k)
    sections.push_back(
        {r.content->section_starts[k], k < r.content->titles.size() ? r.content->titles[k] : "-"});
  EXPECT_EQ(sections, c.sections);
  EXPECT_EQ(r.content->bar_label, "notes.txt");
  EXPECT_EQ(r.content->left_margin, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainText,
    ::testing::Values(TextCase{"one_section_titled_by_the_file",
                               "first\n\nsecond\n",
                               {"first", "", "second"},
                               {{1, "notes.txt"}}},
                      TextCase{"no_markup_escapes_or_directives",
                               "@section x\n**b** *i* __u__ \\q\n",
                               {"@section x", "**b** *i* __u__ \\q"},
                               {{1, "notes.txt"}}},
                      TextCase{
                          "a_last_line_without_its_end", "a\nb", {"a", "b"}, {{1, "notes.txt"}}},
                      TextCase{"crlf", "a\r\nb\r\n", {"a", "b"}, {{1, "notes.txt"}}},
                      TextCase{"form_feed_on_a_line_of_its_own",
                               "intro\n\f\nNEWS 2.0\n\nfixed\n",
                               {"intro", "NEWS 2.0", "", "fixed"},
                               {{1, "notes.txt"}, {2, "NEWS 2.0"}}},
                      TextCase{"form_feed_before_the_title",
                               "intro\n\fNEWS 2.0\nfixed\n",
                               {"intro", "NEWS 2.0", "fixed"},
                               {{1, "notes.txt"}, {2, "NEWS 2.0"}}},
                      TextCase{"form_feed_inside_a_line",
                               "end\fstart\n",
                               {"end", "start"},
                               {{1, "notes.txt"}, {2, "start"}}},
                      TextCase{"title_is_the_first_line_that_is_not_blank",
                               "a\n\f\n\n   Chapter  2   \ntext\n",
                               {"a", "", "   Chapter  2   ", "text"},
                               {{1, "notes.txt"}, {3, "Chapter  2"}}},
                      TextCase{"text_begins_with_a_form_feed",
                               "\fOne\nx\n\fTwo\ny\n",
                               {"One", "x", "Two", "y"},
                               {{1, "One"}, {3, "Two"}}},
                      TextCase{"blank_lines_first_belong_to_the_first_page",
                               "\n\ntext\n",
                               {"", "", "text"},
                               {{1, "notes.txt"}}},
                      TextCase{"empty_pages_start_nothing",
                               "a\n\f\f\n\f\nb\n\f",
                               {"a", "b"},
                               {{1, "notes.txt"}, {2, "b"}}},
                      TextCase{"a_page_of_blank_lines_stays_with_the_one_before",
                               "a\n\f\n\n\fb\n",
                               {"a", "", "b"},
                               {{1, "notes.txt"}, {3, "b"}}},
                      TextCase{"terminal_escapes_as_styles",
                               "\x1B[1mNAME\x1B[0m and \x1B[4mfile\x1B[24m \x1B[31mred\x1B[m",
                               {"<b>NAME</b> and <u>file</u> red"},
                               {{1, "notes.txt"}}},
                      TextCase{"a_style_left_on_runs_into_the_next_line",
                               "\x1B[1mbold\nstill\x1B[22m\n",
                               {"<b>bold</b>", "<b>still</b>"},
                               {{1, "notes.txt"}}},
                      TextCase{"overstriking_as_nroff_writes_it",
                               "N\bNA\bAM\bME\bE _\bf_\bi_\bl_\be x\b_ +\bo item",
                               {"<b>NAME</b> <u>file</u> <u>x</u> \x07 item"},
                               {{1, "notes.txt"}}},
                      TextCase{"hyperlinks_leave_their_text",
                               "see \x1B]8;;https://x.org\x1B\\the site\x1B]8;;\x1B\\ now",
                               {"see the site now"},
                               {{1, "notes.txt"}}}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) {
      // The case name becomes part of the test's name, so it must be unique and made of letters,
      // digits and underscores.
      return std::string(param_info.param.name);
    });

TEST(PlainTextLimits, FormFeedsBeyondTheSectionsAReaderHoldsStartNone) {
  std::string text = "first\n";
  // Counting starts at 2 because "first" is page 1; page k therefore stands on line k, and the
  // line numbers in the warnings can be read as page numbers.
  for (int k = 2; k <= 150; ++k) text += "\fPage " + std::to_string(k) + "\n";
  const ReadResult r = ReadManuscript(text, "many.txt", AsText(), Shared());
  ASSERT_TRUE(r.content);
  EXPECT_EQ(r.content->lines.size(), 150u);
  EXPECT_EQ(r.content->section_starts.size(), 140u);
  EXPECT_EQ(r.content->titles.size(), 56u);
  EXPECT_EQ(r.content->titles.back(), "Page 56");
  std::vector<std::string> messages;
  for (const Diagnostic& d : r.diagnostics) messages.push_back(Format(d));
  // The menu of 56 titles cuts nothing of "Page 56" either.
  EXPECT_EQ(
      messages,
      (std::vector<std::string>{
          "many.txt:57:2: warning: a reader holds 56 section titles: the sections from here on go "
          "untitled, and the menu does not list them",
          "many.txt:141:1: warning: a reader holds 140 sections: this form feed and the 9 after it "
          "start none",
      }));
}

TEST(PlainTextLimits, BytesThatAreNoUtf8AreReadAsWindows1252) {
  const ReadResult r =
      ReadManuscript("K\xE4mpf\nfine\n\x93quoted\x94\n", "old.txt", AsText(), Shared());
  ASSERT_TRUE(r.content);
  // The bytes are first read as Windows-1252 and then stored in code page 437: E4 becomes 84, the
  // same letter in that code page, and the curly quotes 93 and 94 become straight ones.
  EXPECT_EQ(r.content->lines, (std::vector<std::string>{"K\x84mpf", "fine", "\"quoted\""}));
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_EQ(Format(r.diagnostics[0]),
            "old.txt:1:2: warning: 3 bytes on 2 lines are no UTF-8, read as Windows-1252 "
            "(Latin-1); if the text is "
            "in another encoding, convert it first (iconv -f ENCODING -t UTF-8)");
}

TEST(PlainTextLimits, ALongTitleIsCutWithAWarning) {
  const ReadResult r =
      ReadManuscript("a\n\f" + std::string(50, 'T') + "\n", "t.txt", AsText(), Shared());
  ASSERT_TRUE(r.content);
  // Index 1 is the page after the form feed; index 0 is the section named after the file.
  EXPECT_EQ(r.content->titles.at(1), std::string(40, 'T'));
  ASSERT_EQ(r.diagnostics.size(), 1u);
  // The form feed is column 1 and the title begins in column 2, so its 41st character, the first
  // to be cut, is in column 42.
  EXPECT_EQ(Format(r.diagnostics[0]),
            "t.txt:2:42: warning: the section title is 50 characters long, at most 40 fit: the "
            "rest is cut off");
}

// The manual-page-like fixture, as `man | col -b` leaves a page: tabs,
// typography, form feeds between pages.
TEST(ManualPageFixture, BindsWithItsColumnsItsTypographyAndItsPages) {
  // Binary mode keeps line ends and form feeds just as they are in the file. FIXTURES_PATH must be
  // a string literal, because it is joined to the file name at compile time.
  std::ifstream in(FIXTURES_PATH "/manpage.txt", std::ios::binary);
  ASSERT_TRUE(in) << FIXTURES_PATH "/manpage.txt";
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ReadResult r = ReadManuscript(text, "manpage.txt", AsText(), Shared());
  ASSERT_TRUE(r.content);
  const ManuscriptContent& c = *r.content;
  EXPECT_EQ(c.titles, (std::vector<std::string>{"manpage.txt", "FILES", "COPYRIGHT"}));
  // Looks for a whole line, spaces included, anywhere in the text. A column that is off by one
  // space fails, while the order of the lines is not checked.
  const auto holds = [&](const std::string& line) {
    return std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
  };
  // Columns begin at the stops of eight, as in the author's editor.
  for (const char* line :
       {"TIDEWATCH(1)                     User Commands                    TIDEWATCH(1)",
        "        Day     High    Low     Range", "        Thu     08:27   14:40   spring",
        "                How many days to print, 1 to 31.",
        "        TIDEWATCH_PORT  the harbour when -p is not given"}) {
    EXPECT_TRUE(holds(line)) << line;
  }
  // Typography in the nearest form code page 437 has.
  for (const char* line :
       {"        tidewatch [-p PORT] [-d DAYS] [--metric] [DATE]...",
        "        tidewatch prints the \"high water\" and \"low water\" times of a",
        "        harbour for a day or a run of days -- the tables a skipper pins",
        "        --metric asks for metres; a day's range is 'neap' or 'spring'.",
        "        A harbour fee shown in euros (EUR) is only a guide - ask the",
        "        harbour master. Times are local; \xFFUTC +1 in summer.",
        "        \xF7/.tiderc       the home harbour and the units",
        "        Copyright (C) 2024 the tidewatch authors. TidewatchTM is no trade"}) {
    EXPECT_TRUE(holds(line)) << line;
  }
  // One warning for each character replaced, however often it stands.
  std::vector<std::string> named;
  for (const Diagnostic& d : r.diagnostics) {
    EXPECT_TRUE(d.warning) << Format(d);
    // The part before " shown" names the replaced character. If a message lacks that word, find
    // returns npos and substr keeps the whole message.
    named.push_back(d.message.substr(0, d.message.find(" shown")));
  }
  // adjacent_find sees only neighbours, so equal names must be sorted together first; reaching the
  // end then means that no character was reported twice.
  std::sort(named.begin(), named.end());
  EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
  // The count depends on the fixture: a new kind of replaced character in manpage.txt changes it,
  // while another use of one already there does not.
  EXPECT_EQ(named.size(), 13u);
}

}  // namespace
}  // namespace quire::bind

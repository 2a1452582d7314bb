#include "bind/input_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bind/messages.h"

namespace quire::bind {
namespace {

struct ChoiceCase {
  const char* name;
  std::string path;
  std::string bytes;
  InputFormat format;
  std::string reason;
};

class ChooseFormatTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseFormatTest, ByTheNameElseByTheFirstLine) {
  const ChoiceCase& c = GetParam();
  const FormatChoice choice = ChooseFormat(c.path, c.bytes);
  EXPECT_EQ(choice.format, c.format);
  EXPECT_EQ(choice.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseFormatTest,
    ::testing::Values(
        ChoiceCase{"md", "docs/README.md", "@label looks like a source", InputFormat::kMarkdown,
                   "its name ends in .md"},
        ChoiceCase{"markdown_in_capitals", "NOTES.MARKDOWN", "", InputFormat::kMarkdown,
                   "its name ends in .MARKDOWN"},
        ChoiceCase{"qm", "guide.qm", "plain words", InputFormat::kSource, "its name ends in .qm"},
        ChoiceCase{"directive_first", "guide", "\n  \n@label Guide\ntext\n", InputFormat::kSource,
                   "its first line that is not blank, line 3, is the directive @label"},
        ChoiceCase{"comment_first", "guide.txt", "@# a comment\n", InputFormat::kSource,
                   "its first line that is not blank, line 1, is the directive @#"},
        ChoiceCase{"after_a_byte_order_mark", "s", "\xEF\xBB\xBF@section One\nx\n",
                   InputFormat::kSource,
                   "its first line that is not blank, line 1, is the directive @section"},
        ChoiceCase{"text_first", "notes.txt", "Notes\n@label later\n", InputFormat::kText,
                   "its first line that is not blank, line 1, is no directive"},
        ChoiceCase{"an_at_that_is_no_directive", "mail", "@alice: see below\n", InputFormat::kText,
                   "its first line that is not blank, line 1, is no directive"},
        ChoiceCase{"an_indented_directive_is_text", "x", "  @label x\n", InputFormat::kText,
                   "its first line that is not blank, line 1, is no directive"},
        ChoiceCase{"a_dot_file_has_no_extension", ".md", "words\n", InputFormat::kText,
                   "its first line that is not blank, line 1, is no directive"},
        ChoiceCase{"empty", "empty", " \n\n", InputFormat::kText,
                   "it holds no line that is not blank"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Standard input has no name: Markdown is told by what plain text hardly
// ever holds, and a text that could be either stays plain text, shown as
// written.
constexpr const char* kNotMarkdown =
    "its first line that is not blank, line 1, is no directive, and nothing in it is plainly "
    "Markdown";

std::string Padded(std::size_t bytes, std::string tail) {
  return std::string(bytes, 'x') + "\n" + tail;
}

INSTANTIATE_TEST_SUITE_P(
    WithoutAName, ChooseFormatTest,
    ::testing::Values(
        ChoiceCase{"a_heading_set_off", "", "# Quire\n\nA reader.\n", InputFormat::kMarkdown,
                   "line 1 is a heading"},
        ChoiceCase{"a_later_heading", "", "Intro\n\n## Usage\n\nrun it\n", InputFormat::kMarkdown,
                   "line 3 is a heading"},
        ChoiceCase{"an_underlined_heading", "", "Quire\n=====\n\nA reader.\n",
                   InputFormat::kMarkdown, "line 1 is a heading, underlined on line 2"},
        ChoiceCase{"a_closed_code_block", "", "Build it:\n```sh\nmake\n```\n",
                   InputFormat::kMarkdown, "line 2 opens a code block that line 4 closes"},
        ChoiceCase{"a_link", "", "See [the guide](docs/guide.md) first.\n", InputFormat::kMarkdown,
                   "line 1 holds a link"},
        ChoiceCase{"an_image", "", "Words\n![logo](logo.png)\n", InputFormat::kMarkdown,
                   "line 2 holds an image"},
        ChoiceCase{"a_heading_with_a_list", "", "# Shopping\n- milk\n- eggs\n",
                   InputFormat::kMarkdown, "line 1 is a heading and line 2 a list item"},
        ChoiceCase{"a_directive_still_makes_a_source", "", "@label x\n# Heading\n\n",
                   InputFormat::kSource,
                   "its first line that is not blank, line 1, is the directive @label"},
        // A script: its comments are no headings, however they stand.
        ChoiceCase{"a_shell_script", "", "#!/bin/sh\n\n# build it\n\nmake all\n",
                   InputFormat::kText, kNotMarkdown},
        // Comments that run into the commands they explain are not set off
        // as headings are.
        ChoiceCase{"comments_without_a_shebang", "",
                   "# build it\nmake all\n# install\nmake install\n", InputFormat::kText,
                   kNotMarkdown},
        // A list alone reads as well as plain text, and the maintainer's
        // line of a changelog would be run into the item before it.
        ChoiceCase{"a_changelog_with_star_items", "",
                   "quire (0.1-1) unstable\n\n  * First release.\n  * Docs.\n\n -- A <a@b>\n",
                   InputFormat::kText, kNotMarkdown},
        // Items after a tab are code to Markdown, not a list.
        ChoiceCase{"a_gnu_changelog", "", "2026-01-02  A  <a@b>\n\n\t* src/x.c (f): Fix.\n",
                   InputFormat::kText, kNotMarkdown},
        // Quoting is how mail is written; it shows as well as it is.
        ChoiceCase{"a_mail_quoting", "", "Hi,\n\n> # not a heading\n> - nor a list\n\nYes.\n",
                   InputFormat::kText, kNotMarkdown},
        ChoiceCase{"a_hash_inside_a_line", "", "Issue #42 is fixed.\n\nSee #43 too.\n",
                   InputFormat::kText, kNotMarkdown},
        ChoiceCase{"one_stray_dash", "", "Results:\n- one\n\nThat is all.\n", InputFormat::kText,
                   kNotMarkdown},
        // A rule under a paragraph of several lines is no heading.
        ChoiceCase{"a_rule_under_a_paragraph", "", "one\ntwo\n-----\nthree\n", InputFormat::kText,
                   kNotMarkdown},
        ChoiceCase{"a_fence_never_closed", "", "```\ncode\n", InputFormat::kText, kNotMarkdown},
        ChoiceCase{"a_shorter_fence_after_one_never_closed", "", "`````\nx\n```\ny\n```\n",
                   InputFormat::kMarkdown, "line 3 opens a code block that line 5 closes"},
        ChoiceCase{"a_bracket_that_is_no_link", "", "[1] (see above)\n[x]( spaced )\n",
                   InputFormat::kText, kNotMarkdown},
        ChoiceCase{"a_heading_of_seven_marks", "", "####### x\n\ny\n", InputFormat::kText,
                   kNotMarkdown},
        ChoiceCase{"a_banner_of_hashes", "", "# ======\n\nx\n", InputFormat::kText, kNotMarkdown},
        // Only the start of a text is looked at.
        ChoiceCase{"past_the_first_64_kib", "", Padded(64 * 1024, "\n# Late\n\n"),
                   InputFormat::kText, kNotMarkdown},
        ChoiceCase{"within_the_first_64_kib", "",
                   Padded(60000, "\n[a](b)\n" + std::string(70000, 'y')), InputFormat::kMarkdown,
                   "line 3 holds a link"},
        // A file is told by its name and first line, as before.
        ChoiceCase{"a_named_file_is_not_looked_into", "notes", "# Notes\n\ntext\n",
                   InputFormat::kText,
                   "its first line that is not blank, line 1, is no directive"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Every format reads a byte that is no UTF-8 as Windows-1252, with one
// warning for all of them where the first stands as written.
TEST(ReadManuscript, BytesThatAreNoUtf8AreOneWarningInEveryFormat) {
  Transliterator transliterator;
  for (const InputFormat format :
       {InputFormat::kSource, InputFormat::kMarkdown, InputFormat::kText}) {
    ReadOptions options;
    options.format = format;
    const ReadResult r =
        ReadManuscript("\tK\xE4mpfer\n\nna\xEFve \xE9t\xE9\n", "old", options, transliterator);
    ASSERT_TRUE(r.content) << Described(format);
    const auto warned = std::count_if(
        r.diagnostics.begin(), r.diagnostics.end(),
        [](const Diagnostic& d) { return d.message.find("UTF-8") != std::string::npos; });
    EXPECT_EQ(warned, 1) << Described(format);
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(Format(r.diagnostics[0]),
              "old:1:3: warning: 4 bytes on 2 lines are no UTF-8, read as Windows-1252 (Latin-1); "
              "if the text is in another encoding, convert it first (iconv -f ENCODING -t UTF-8)")
        << Described(format);
    const std::string& last = r.content->lines.back();
    EXPECT_NE(last.find("na\x8Bve \x82t\x82"), std::string::npos) << Described(format);
  }
}

// Markdown keeps its tabs for md4c, and its messages, from the layout and
// from the storing step alike, name the column as written: a tab is one.
TEST(ReadManuscript, MarkdownMessagesNameTheColumnAsWrittenOnLinesWithTabs) {
  Transliterator transliterator;
  ReadOptions options;
  options.format = InputFormat::kMarkdown;
  const ReadResult r = ReadManuscript("- a\t&#0;\tb\u2014c\n\t- sub\n\n```\n\tx\t\u2026\n```\n",
                                      "t.md", options, transliterator);
  ASSERT_TRUE(r.content);
  std::vector<std::string> messages;
  for (const Diagnostic& d : r.diagnostics) messages.push_back(Format(d));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "t.md:1:5: warning: &#0; names no character: shown as U+FFFD, the "
                          "replacement character",
                          "t.md:1:5: warning: \uFFFD (U+FFFD) has no form in code page 437: "
                          "shown as ?",
                          "t.md:1:11: warning: \u2014 (U+2014) shown as --",
                          "t.md:5:4: warning: \u2026 (U+2026) shown as ...",
                      }));
  ASSERT_GE(r.content->lines.size(), 2u);
  EXPECT_EQ(r.content->lines[1], "  \x07 sub") << "the sub-list under its item";
}

TEST(FormatNamed, TakesTheThreeNames) {
  EXPECT_EQ(FormatNamed("source"), InputFormat::kSource);
  EXPECT_EQ(FormatNamed("markdown"), InputFormat::kMarkdown);
  EXPECT_EQ(FormatNamed("text"), InputFormat::kText);
  EXPECT_EQ(FormatNamed("md"), std::nullopt);
}

}  // namespace
}  // namespace quire::bind

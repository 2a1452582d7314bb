#include "bind/input_format.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(FormatNamed, TakesTheThreeNames) {
  EXPECT_EQ(FormatNamed("source"), InputFormat::kSource);
  EXPECT_EQ(FormatNamed("markdown"), InputFormat::kMarkdown);
  EXPECT_EQ(FormatNamed("text"), InputFormat::kText);
  EXPECT_EQ(FormatNamed("md"), std::nullopt);
}

}  // namespace
}  // namespace quire::bind

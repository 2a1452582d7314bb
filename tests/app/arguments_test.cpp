/*
 * Checks how command-line words become an action and a colour scheme, from the inside out: one
 * word read as a number, the choice among plain arguments, the whole line with its options, and
 * the test that tells an option from a number. The tables pair an input with its full outcome, so
 * a row also asserts what must be absent.
 */
#include "app/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quire::app {
namespace {

// An empty scheme means the argument is refused, which differs from scheme 0: "0" and "-0" both
// expect the value 0.
struct ArgumentCase {
  std::string arg;
  std::optional<int> scheme;
};

class SchemeArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(SchemeArgumentTest, ReadsTheFirstSixCharacters) {
  const ArgumentCase& c = GetParam();
  EXPECT_EQ(ParseSchemeArgument(c.arg), c.scheme) << "argument \"" << c.arg << "\"";
}

// Schemes run from 0 to 18, so "18" and "19" stand on either side of the upper bound, and "256"
// must be refused although it would wrap to 0 in a byte. A $ starts a hexadecimal number: "$12" is
// 1 * 16 + 2 = 18. Leading blanks are skipped, but a trailing one spoils the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeArgumentTest,
    ::testing::Values(ArgumentCase{"18", 18}, ArgumentCase{"0", 0}, ArgumentCase{"$12", 18},
                      ArgumentCase{"  7", 7}, ArgumentCase{"0000005", 0},  // cut to six zeros
                      ArgumentCase{"+3", 3}, ArgumentCase{"-0", 0}, ArgumentCase{"$a", 10},
                      ArgumentCase{"19", std::nullopt}, ArgumentCase{"256", std::nullopt},
                      ArgumentCase{"-1", std::nullopt}, ArgumentCase{"blue", std::nullopt},
                      ArgumentCase{"5x", std::nullopt}, ArgumentCase{"", std::nullopt},
                      ArgumentCase{"$", std::nullopt}, ArgumentCase{"  ", std::nullopt},
                      ArgumentCase{"7 ", std::nullopt}, ArgumentCase{"$g", std::nullopt}));

TEST(ChooseSchemeArgument, OnlyASingleArgumentCounts) {
  const std::vector<std::string_view> none;
  const std::vector<std::string_view> one_good = {"5"};
  const std::vector<std::string_view> one_bad = {"19"};
  const std::vector<std::string_view> two = {"5", "6"};
  const std::vector<std::string_view> two_bad = {"x", "y"};

  // No scheme and a rejection are separate answers. Without arguments, or with two, there is
  // neither a scheme nor a complaint; a lone bad argument is what gets rejected.
  EXPECT_FALSE(ChooseSchemeArgument(none).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(none).scheme);
  EXPECT_EQ(ChooseSchemeArgument(one_good).scheme, std::optional<uint8_t>(5));
  EXPECT_TRUE(ChooseSchemeArgument(one_bad).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(two).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(two).scheme);
  EXPECT_FALSE(ChooseSchemeArgument(two_bad).rejected);
}

// A row that stops after the action expects no scheme and an empty unknown, since the test
// compares all three fields.
struct CommandLineCase {
  std::vector<std::string_view> args;
  CommandLine::Action action;
  std::optional<uint8_t> scheme = std::nullopt;
  std::string unknown = {};
};

// The quotes keep an empty or blank argument visible in a failure message: {""} gives quire ''.
std::string Joined(const std::vector<std::string_view>& args) {
  std::string s = "quire";
  for (std::string_view a : args) s += " '" + std::string(a) + "'";
  return s;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, OptionsFirstThenTheScheme) {
  const CommandLineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action) << Joined(c.args);
  EXPECT_EQ(line.scheme, c.scheme) << Joined(c.args);
  EXPECT_EQ(line.unknown, c.unknown) << Joined(c.args);
}

using Action = CommandLine::Action;

// The first deciding option wins: --help before --bogus is help, the reverse an unknown option.
// Plain arguments in front do not hide an option. Of a bad short option the dash and one character
// are reported (-xh gives -x), of a bad long one the whole word with its =value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, Action::kRead}, CommandLineCase{{"--help"}, Action::kHelp},
        CommandLineCase{{"-h"}, Action::kHelp}, CommandLineCase{{"--version"}, Action::kVersion},
        // getopt_long takes a long option by any unambiguous start.
        CommandLineCase{{"--vers"}, Action::kVersion},
        CommandLineCase{{"5", "--help"}, Action::kHelp},
        CommandLineCase{{"--help", "--bogus"}, Action::kHelp},
        CommandLineCase{{"--bogus"}, Action::kUnknownOption, std::nullopt, "--bogus"},
        CommandLineCase{{"--bogus", "--help"}, Action::kUnknownOption, std::nullopt, "--bogus"},
        CommandLineCase{{"-x"}, Action::kUnknownOption, std::nullopt, "-x"},
        CommandLineCase{{"-xh"}, Action::kUnknownOption, std::nullopt, "-x"},
        CommandLineCase{{"--help=3"}, Action::kUnknownOption, std::nullopt, "--help=3"},
        CommandLineCase{{"--version", "-q"}, Action::kVersion},
        CommandLineCase{{"-$12"}, Action::kUnknownOption, std::nullopt, "-$"},
        CommandLineCase{{"5", "--bogus"}, Action::kUnknownOption, std::nullopt, "--bogus"},
        CommandLineCase{{"7", "8", "--bogus"}, Action::kUnknownOption, std::nullopt, "--bogus"},
        // A scheme argument is read as it always was, a sign and digits
        // included.
        CommandLineCase{{"-0"}, Action::kRead, 0}, CommandLineCase{{"+5"}, Action::kRead, 5},
        CommandLineCase{{"$12"}, Action::kRead, 18}, CommandLineCase{{"  7"}, Action::kRead, 7},
        CommandLineCase{{"-1"}, Action::kBadScheme}, CommandLineCase{{"19"}, Action::kBadScheme},
        CommandLineCase{{"abc"}, Action::kBadScheme}, CommandLineCase{{"5x"}, Action::kBadScheme},
        CommandLineCase{{""}, Action::kBadScheme}, CommandLineCase{{"-"}, Action::kBadScheme},
        // Two and more are ignored; so is a bad one among them.
        CommandLineCase{{"5", "6"}, Action::kRead}, CommandLineCase{{"x", "-1"}, Action::kRead},
        // "--" ends the options: what follows is a scheme argument.
        CommandLineCase{{"--", "3"}, Action::kRead, 3},
        CommandLineCase{{"--", "--help"}, Action::kBadScheme},
        CommandLineCase{{"--"}, Action::kRead}));

// A dash before a digit stays a number, so -1 ends as a bad scheme and not as an unknown option.
// In "- 1" a blank follows the dash, which makes it an option.
TEST(IsOptionLike, DashAndADigitIsANumber) {
  for (std::string_view arg : {"--", "--bogus", "-x", "-h", "-$1", "- 1", "---"})
    EXPECT_TRUE(IsOptionLike(arg)) << arg;
  for (std::string_view arg : {"", "-", "-1", "-0", "+5", "$12", "  7", "5x", "x--"})
    EXPECT_FALSE(IsOptionLike(arg)) << arg;
}

}  // namespace
}  // namespace quire::app

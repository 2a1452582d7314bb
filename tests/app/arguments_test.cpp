#include "app/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quire::app {
namespace {

struct ArgumentCase {
  std::string arg;
  std::optional<int> scheme;
};

class SchemeArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(SchemeArgumentTest, ReadsTheFirstSixCharacters) {
  const ArgumentCase& c = GetParam();
  EXPECT_EQ(ParseSchemeArgument(c.arg), c.scheme) << "argument \"" << c.arg << "\"";
}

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

  EXPECT_FALSE(ChooseSchemeArgument(none).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(none).scheme);
  EXPECT_EQ(ChooseSchemeArgument(one_good).scheme, std::optional<uint8_t>(5));
  EXPECT_TRUE(ChooseSchemeArgument(one_bad).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(two).rejected);
  EXPECT_FALSE(ChooseSchemeArgument(two).scheme);
  EXPECT_FALSE(ChooseSchemeArgument(two_bad).rejected);
}

}  // namespace
}  // namespace quire::app

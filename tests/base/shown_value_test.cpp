#include "base/shown_value.h"

#include <gtest/gtest.h>

#include <string>

namespace quire::base {
namespace {

struct ShownCase {
  std::string value;
  std::string shown;
};

class ShownValueTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownValueTest, EscapesWhatATerminalWouldActOn) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(ShownValue(c.value), c.shown) << "value \"" << c.value << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownValueTest,
    ::testing::Values(
        ShownCase{"", ""}, ShownCase{"latin1", "latin1"},
        ShownCase{"|lp -d Q -o raw", "|lp -d Q -o raw"},
        ShownCase{"caf\u00E9 \u2500\u2510", "caf\u00E9 \u2500\u2510"},
        // Esc and the sequences it starts, the bell, the line ends.
        ShownCase{"\x1B[2J\x1B]0;title\x07", "\\e[2J\\e]0;title\\x07"},
        ShownCase{"a\tb\nc\rd", "a\\tb\\nc\\rd"}, ShownCase{std::string("n\0l", 3), "n\\x00l"},
        ShownCase{"del\x7F", "del\\x7f"}, ShownCase{"back\\slash", "back\\\\slash"},
        // CSI as one C1 byte, in UTF-8 and alone; bytes that are no UTF-8.
        ShownCase{"\xC2\x9B"
                  "31m",
                  "\\xc2\\x9b31m"},
        ShownCase{"\x9B"
                  "31m",
                  "\\x9b31m"},
        ShownCase{"\xC3(", "\\xc3("}, ShownCase{"\xE2\x94", "\\xe2\\x94"},
        ShownCase{"\xC0\xAF", "\\xc0\\xaf"}, ShownCase{"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        ShownCase{"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        ShownCase{"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
        // Sixty characters are shown whole; past them the value is cut at a
        // whole character or escape.
        ShownCase{std::string(60, 'x'), std::string(60, 'x')},
        ShownCase{std::string(61, 'x'), std::string(60, 'x') + "\u2026"},
        ShownCase{std::string(59, 'x') + "\u00E9\u00E9", std::string(59, 'x') + "\u00E9\u2026"},
        ShownCase{std::string(59, 'x') + "\x1B", std::string(59, 'x') + "\u2026"},
        ShownCase{std::string(1000, '\x1B'), [] {
                    std::string thirty;
                    for (int i = 0; i < 30; ++i) thirty += "\\e";
                    return thirty + "\u2026";
                  }()}));

}  // namespace
}  // namespace quire::base

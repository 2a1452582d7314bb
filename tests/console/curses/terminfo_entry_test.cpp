/*
 * Checks the lookup of capabilities in the machine's terminfo database, the filling in of
 * parameters and the removal of padding. The entries xterm, xterm-256color and vt100 must be
 * installed for these tests to pass. Expansion and padding removal are also tested on literal
 * strings, which need no database.
 */
#include "console/curses/terminfo_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quire::console::curses {
namespace {

TEST(TerminfoEntry, ReadsStandardAndExtendedCapabilitiesByName) {
  const std::unique_ptr<TerminfoEntry> xterm = TerminfoEntry::FromDatabase("xterm-256color");
  ASSERT_NE(xterm, nullptr);
  EXPECT_EQ(xterm->String("cup"), "\033[%i%p1%d;%p2%dH");
  EXPECT_EQ(xterm->String("kPRV5"), "\033[5;5~") << "an extended capability";
  EXPECT_EQ(xterm->Number("colors"), 256);
  EXPECT_TRUE(xterm->Flag("am"));
  EXPECT_FALSE(xterm->Flag("hc"));
  EXPECT_EQ(xterm->String("no-such-capability"), "");
  // An absent string reads as empty and an absent number as -1, so a lookup needs no check
  // beforehand.
  EXPECT_EQ(xterm->Number("no-such-capability"), -1);
  // vt100's sequences carry padding, which only a padding routine reads.
  const std::unique_ptr<TerminfoEntry> vt100 = TerminfoEntry::FromDatabase("vt100");
  ASSERT_NE(vt100, nullptr);
  EXPECT_EQ(vt100->String("el"), "\033[K") << "$<3> dropped";
}

TEST(TerminfoEntry, OnlyNamesTheDatabaseHas) {
  EXPECT_TRUE(InTerminfoDatabase("xterm"));
  EXPECT_FALSE(InTerminfoDatabase("quire-no-such-terminal"));
  EXPECT_FALSE(InTerminfoDatabase(""));
  EXPECT_FALSE(InTerminfoDatabase("../../etc/passwd")) << "a name is no path";
}

TEST(TerminfoEntry, ExpandsParameters) {
  // %i adds one to the first two parameters, so the zero-based 4 and 9 come out as 5 and 10.
  EXPECT_EQ(Expand("\033[%i%p1%d;%p2%dH", 4, 9), "\033[5;10H");
  EXPECT_EQ(Expand("\033[%p1%dX", 12), "\033[12X");
  EXPECT_EQ(Expand("\033[3%p1%dm", 1), "\033[31m");
  EXPECT_EQ(Expand("", 1), "");
}

TEST(TerminfoEntry, PaddingIsDropped) {
  EXPECT_EQ(WithoutPadding("\033[?1049l"), "\033[?1049l");
  EXPECT_EQ(WithoutPadding("\033[H$<5>\033[J$<2/*>"), "\033[H\033[J");
  EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
  // Without its closing bracket this is no padding marker, so it stays whole, as does a lone
  // dollar sign.
  EXPECT_EQ(WithoutPadding("$<unterminated"), "$<unterminated");
  EXPECT_EQ(WithoutPadding(nullptr), "");
}

}  // namespace
}  // namespace quire::console::curses

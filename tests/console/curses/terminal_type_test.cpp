/*
 * Checks how a terminal type is settled when TERM may be unknown. FallbackTypes maps the name to
 * substitutes in order of preference, ChooseTerminalType tries TERM and those substitutes against
 * two lookups passed in as functions, and FallbackNotice words the outcome for the user. The
 * lookups here are plain sets, so the results do not depend on the terminal database of the
 * machine running the tests.
 */
#include "console/curses/terminal_type.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quire::console::curses {
namespace {

using Types = std::vector<std::string>;
const Types kXterm = {"xterm-256color", "xterm"};
const Types kScreen = {"screen-256color", "screen"};
const Types kOther = {"xterm-256color", "vt100"};

// Names match by how they begin, so foot-extra is treated like foot, and case counts: Xterm gets
// the general list. An empty TERM gets that list too, while dumb has no substitutes at all.
TEST(TerminalType, FallbacksFollowTheNamesBeginning) {
  const struct {
    const char* term;
    Types fallbacks;
  } cases[] = {
      {"xterm-kitty", kXterm},
      {"xterm-ghostty", kXterm},
      {"xterm", kXterm},
      {"kitty", kXterm},
      {"alacritty", kXterm},
      {"foot", kXterm},
      {"foot-extra", kXterm},
      {"wezterm", kXterm},
      {"ghostty", kXterm},
      {"rxvt-unicode-256color", kXterm},
      {"konsole-direct", kXterm},
      {"gnome-256color", kXterm},
      {"vte-256color", kXterm},
      {"st-256color", kXterm},
      {"screen", kScreen},
      {"screen.xterm-256color", kScreen},
      {"tmux-256color", kScreen},
      {"tmux", kScreen},
      {"sun", kOther},
      {"linux", kOther},
      {"vt220", kOther},
      {"Xterm", kOther},
      {"", kOther},
      {"dumb", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FallbackTypes(c.term), c.fallbacks) << "TERM=" << c.term;
  }
}

// The database is tried for TERM and all its fallbacks before any built-in entry. For xterm-kitty
// with only vt100 in the database, none of xterm-kitty, xterm-256color and xterm is found there;
// the built-in set lacks xterm-kitty but has xterm-256color, so that is chosen with built_in true.
TEST(TerminalType, TheDatabaseComesFirstThenTheReadersOwnEntries) {
  const std::set<std::string> own = {"xterm-256color", "xterm", "screen-256color", "linux",
                                     "vt100"};
  const struct {
    const char* term;
    std::set<std::string> database;
    const char* name;
    bool built_in;
  } cases[] = {
      {"xterm-kitty", {"xterm-kitty", "xterm-256color"}, "xterm-kitty", false},
      {"xterm-kitty", {"xterm-256color", "xterm"}, "xterm-256color", false},
      {"xterm-kitty", {"xterm", "vt100"}, "xterm", false},
      {"xterm-kitty", {"vt100"}, "xterm-256color", true},
      {"xterm-kitty", {}, "xterm-256color", true},
      {"tmux-256color", {"screen"}, "screen", false},
      {"tmux-256color", {}, "screen-256color", true},
      {"sun", {"vt100"}, "vt100", false},
      {"sun", {}, "xterm-256color", true},
      {"linux", {"xterm-256color"}, "xterm-256color", false},
      {"linux", {}, "linux", true},  // its own copy of TERM's type before a fallback's
      {"", {"vt100"}, "vt100", false},
      {"", {}, "xterm-256color", true},
      {"dumb", {"dumb"}, "dumb", false},
      {"dumb", {}, "dumb", false},  // never another type: curses will not find it
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const TerminalChoice choice = ChooseTerminalType(
        c.term,
        [&](const std::string& type) {
          // Every name asked for is recorded, so the loop below can show that an unset TERM never
          // reaches the database as an empty name.
          asked.push_back(type);
          return c.database.contains(type);
        },
        [&](std::string_view type) { return own.contains(std::string(type)); });
    SCOPED_TRACE(std::string("TERM=") + c.term + ", " + std::to_string(c.database.size()) +
                 " types in the database");
    EXPECT_EQ(choice.requested, c.term);
    EXPECT_EQ(choice.name, c.name);
    EXPECT_EQ(choice.built_in, c.built_in);
    for (const std::string& type : asked)
      EXPECT_FALSE(type.empty()) << "asked the database for \"\"";
  }
}

// The notice is empty whenever the chosen name equals the requested one, even for a built-in
// entry. Control bytes in TERM are spelled out, escape as \e and 0x9b as \x9b, so that showing the
// notice cannot send commands to the terminal.
TEST(TerminalType, TheNoticeNamesTheTypeUsedInsteadOfTerms) {
  const struct {
    TerminalChoice choice;
    const char* notice;
  } cases[] = {
      {{"xterm-kitty", "xterm-kitty", false}, ""},
      {{"linux", "linux", true}, ""},
      {{"xterm-kitty", "xterm-256color", false},
       "TERM=xterm-kitty is not known here; used xterm-256color"},
      {{"tmux-256color", "screen-256color", true},
       "TERM=tmux-256color is not known here; used the reader's own screen-256color"},
      {{"", "xterm-256color", false}, "TERM is not set; used xterm-256color"},
      {{"", "xterm-256color", true}, "TERM is not set; used the reader's own xterm-256color"},
      {{"x\033[2J\x9b", "xterm-256color", false},
       "TERM=x\\e[2J\\x9b is not known here; used xterm-256color"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FallbackNotice(c.choice), c.notice) << "TERM=" << c.choice.requested;
  }
}

}  // namespace
}  // namespace quire::console::curses

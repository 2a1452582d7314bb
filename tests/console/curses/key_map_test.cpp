/*
 * Checks how curses input becomes PC-style keys, each either Plain with a character code or
 * Extended with a scan code. KeyFromCurses takes a flag that says whether the value is a curses
 * key code or a character, and may take a table of codes learnt at run time; it returns nullopt
 * for input with no such key. AlternateSequences and OwnKeyCode serve keys outside the standard
 * curses codes: the first lists escape sequences with their keys, the second packs a key into a
 * code that KeyFromCurses unpacks again.
 */
#include "console/curses/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <map>

namespace quire::console::curses {
namespace {

TEST(KeyMap, CursesKeyCodes) {
  const struct {
    int code;
    Key key;
  } cases[] = {
      {KEY_UP, Extended(72)},     {KEY_DOWN, Extended(80)},   {KEY_LEFT, Extended(75)},
      {KEY_RIGHT, Extended(77)},  {KEY_PPAGE, Extended(73)},  {KEY_NPAGE, Extended(81)},
      {KEY_HOME, Extended(71)},   {KEY_END, Extended(79)},    {KEY_IC, Extended(82)},
      {KEY_DC, Extended(83)},     {KEY_BTAB, Extended(15)},   {KEY_F(1), Extended(59)},
      {KEY_F(5), Extended(63)},   {KEY_F(10), Extended(68)},  {KEY_FIND, Extended(71)},
      {KEY_SELECT, Extended(79)}, {KEY_A1, Extended(71)},     {KEY_C3, Extended(81)},
      {KEY_BACKSPACE, Plain(8)},  {KEY_ENTER, Plain(13)},
      {OwnKeyCode(Extended(kCtrlPgUp)), Extended(132)},
      {OwnKeyCode(Extended(kAltC)), Extended(46)},
      {OwnKeyCode(Plain(27)), Plain(27)},
  };
  // The OwnKeyCode rows are round trips: the key packed into a code must come back unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFromCurses(true, static_cast<unsigned>(c.code)), std::optional<Key>(c.key))
        << "curses code " << c.code;
  }
}

TEST(KeyMap, KeysWithoutAPcCodeAreDropped) {
  for (int code : {KEY_F(11), KEY_MOUSE, KEY_B2, KEY_SLEFT}) {
    EXPECT_EQ(KeyFromCurses(true, static_cast<unsigned>(code)), std::nullopt) << code;
  }
}

TEST(KeyMap, RuntimeCodesOfExtendedNames) {
  // Neither code means anything without this table, so KEY_MAX + 42, which it lacks, yields no
  // key.
  const RuntimeKeyCode runtime[] = {{KEY_MAX + 40, Extended(kCtrlPgUp)},
                                    {KEY_MAX + 41, Extended(kCtrlPgDn)}};
  EXPECT_EQ(KeyFromCurses(true, KEY_MAX + 40, runtime), std::optional<Key>(Extended(132)));
  EXPECT_EQ(KeyFromCurses(true, KEY_MAX + 41, runtime), std::optional<Key>(Extended(118)));
  EXPECT_EQ(KeyFromCurses(true, KEY_MAX + 42, runtime), std::nullopt);
}

TEST(KeyMap, Characters) {
  const struct {
    unsigned value;
    std::optional<Key> key;
  } cases[] = {
      {13, Plain(13)},        {27, Plain(27)},     {9, Plain(9)},       {8, Plain(8)},
      {127, Plain(8)},        {'a', Plain('a')},   {'Q', Plain('Q')},   {'~', Plain('~')},
      {' ', Plain(' ')},      {1, Plain(1)},       {0, std::nullopt},
      {0x00E9, Plain(0x82)},  // e acute
      {0x00A7, Plain(21)},    // the section sign is CP437 code 21
      {0x2592, Plain(0xB1)},  // medium shade
      {0x20AC, std::nullopt}, // euro: no CP437 form
      {0x4E2D, std::nullopt},
  };
  // Characters go from Unicode to CP437, so U+00E9 becomes 0x82; delete (127) becomes backspace
  // (8).
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFromCurses(false, c.value), c.key) << "character " << c.value;
  }
}

TEST(KeyMap, AlternateSequencesCoverTheKeysTerminalsSendDifferently) {
  std::map<std::string, Key> by_bytes;
  for (const AlternateSequence& s : AlternateSequences()) {
    // emplace keeps the first entry for a sequence, so a repeat shows up as inserted being false.
    auto [it, inserted] = by_bytes.emplace(s.bytes, s.key);
    EXPECT_TRUE(inserted) << "sequence listed twice";
    ASSERT_GE(s.bytes.size(), 2u);
    EXPECT_EQ(s.bytes[0], '\033');
  }
  const struct {
    const char* bytes;
    Key key;
  } cases[] = {
      {"\033[1~", Extended(kHome)},     {"\033[4~", Extended(kEnd)},
      {"\033[H", Extended(kHome)},      {"\033[F", Extended(kEnd)},
      {"\033[5;5~", Extended(kCtrlPgUp)}, {"\033[6;5~", Extended(kCtrlPgDn)},
      {"\033\t", Extended(kShiftTab)},  {"\033[Z", Extended(kShiftTab)},
      {"\033[[A", Extended(59)},        {"\033[[E", Extended(63)},
      {"\033[21~", Extended(68)},       {"\033c", Extended(46)},
      {"\033C", Extended(46)},          {"\033q", Extended(16)},
      {"\033z", Extended(44)},
  };
  for (const auto& c : cases) {
    auto it = by_bytes.find(c.bytes);
    // The message skips the leading escape byte so that printing it does not drive the terminal
    // running the tests.
    ASSERT_NE(it, by_bytes.end()) << "missing " << c.bytes + 1;
    EXPECT_EQ(it->second, c.key) << c.bytes + 1;
  }
}

TEST(KeyMap, OwnCodesStayClearOfCursesCodes) {
  EXPECT_GT(OwnKeyCode(Plain(0)), KEY_MAX + 1000);  // room for every extended name curses numbers
  EXPECT_LT(OwnKeyCode(Extended(255)), 0x10000);    // curses keeps key codes in 16 bits
}

}  // namespace
}  // namespace quire::console::curses

// console-demo in a pseudo-terminal: what a person at a real terminal sees
// and what the terminal is left with.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_terminal.h"
#include "temp_dir.h"

namespace quire::e2e {
namespace {

// Repeats the demo's own row number, counted from 1. Nothing ties the two together, so a change of
// the demo's layout has to be made here as well.
constexpr int kKeyRow = 23;

// Where the demo puts things (see console_demo.cpp).
int GlyphColumn(int code) { return 3 + code % 16; }
// Sixteen codes to a row from row 7: code 21 is at column 3 + 5 = 8, row 7 + 1 = 8.
int GlyphRow(int code) { return 7 + code / 16; }
// An attribute takes three cells, two hex digits and a space, and this is the first of them. 0x1F
// starts at column 22 + 15 * 3 = 67, row 8.
int AttrColumn(int attr) { return 22 + (attr % 16) * 3; }
int AttrRow(int attr) { return 7 + attr / 16; }

// Starts the demo and returns once its first screen is complete and output has stopped, so that a
// test can read cells or count bytes from a settled state. Any argv in the options is replaced.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failure the test still gets the terminal.
std::unique_ptr<PtyTerminal> StartDemo(PtyOptions options = {}) {
  options.argv = {BuiltProgram("console-demo")};
  auto terminal = std::make_unique<PtyTerminal>(options);
  const bool up = terminal->WaitFor(
      [&] {
        // The first and the last rows curses sends.
        return terminal->ScreenContains("Quire console demo") &&
               terminal->ScreenContains("S scroll   Q quit");
      },
      Millis(3000));
  EXPECT_TRUE(up) << terminal->ScreenText();
  EXPECT_TRUE(terminal->WaitUntilIdle()) << terminal->ScreenText();
  return terminal;
}

PtyOptions WithTerm(const std::string& term) {
  PtyOptions options;
  options.term = term;
  return options;
}

std::string KeyRowPrefix(const PtyTerminal& t) { return t.RowText(kKeyRow).substr(0, 20); }

// The key row reads "key <code> extended" or "key <code> plain".
::testing::AssertionResult ShowsKey(PtyTerminal& t, int code, bool extended) {
  // The blank after the number keeps 13 from matching 132. The one at the end matches the padding
  // the demo writes out to column 80, so the row text must keep its trailing blanks.
  const std::string want = "key " + std::to_string(code) + (extended ? " extended " : " plain ");
  // Searching backwards from position 0 can match at the start of the row and nowhere else. The
  // wait is needed because the key travels to the demo and its answer comes back through the
  // terminal.
  if (t.WaitFor([&] { return t.RowText(kKeyRow).rfind(want, 0) == 0; }, Millis(1000))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected \"" << want << "\", key row shows \"" << KeyRowPrefix(t) << "\"";
}

TEST(ConsoleDemo, ShowsCodePage437Glyphs) {
  auto t = StartDemo();
  EXPECT_TRUE(t->AlternateScreen());
  EXPECT_FALSE(t->CursorVisible());  // the demo hides it
  // The box of style n spans columns 2 + 16n to 15 + 16n and rows 2 to 5: style 1 is at 18 to 31,
  // style 2 at 34 to 47, style 4 at 66 to 79.
  const struct {
    int column, row;
    char32_t glyph;
  } cases[] = {
      {2, 2, U' '},  // style 0: blanks
      {18, 2, U'┌'},
      {31, 2, U'┐'},
      {18, 5, U'└'},
      {31, 5, U'┘'},
      {19, 2, U'─'},
      {18, 3, U'│'},
      {34, 2, U'╔'},
      {35, 2, U'═'},
      {34, 3, U'║'},
      {47, 5, U'╝'},
      {50, 2, U'╓'},
      {66, 2, U'╒'},
      {79, 5, U'╛'},
      {GlyphColumn(21), GlyphRow(21), U'§'},
      {GlyphColumn(24), GlyphRow(24), U'↑'},
      {GlyphColumn(25), GlyphRow(25), U'↓'},
      {GlyphColumn(1), GlyphRow(1), U'☺'},
      {GlyphColumn(0), GlyphRow(0), U' '},
      {GlyphColumn(65), GlyphRow(65), U'A'},
      {GlyphColumn(0x82), GlyphRow(0x82), U'é'},
      {GlyphColumn(0x9A), GlyphRow(0x9A), U'Ü'},
      {GlyphColumn(0xE1), GlyphRow(0xE1), U'ß'},
      {GlyphColumn(0xDB), GlyphRow(0xDB), U'█'},
      {GlyphColumn(0x7F), GlyphRow(0x7F), U'⌂'},
      {GlyphColumn(0xFE), GlyphRow(0xFE), U'■'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t->CellAt(c.column, c.row).glyph, c.glyph)
        << "at column " << c.column << " row " << c.row << "\n"
        << t->ScreenText();
  }
}

TEST(ConsoleDemo, ShowsPcColoursIn256ColourTerminal) {
  auto t = StartDemo();
  // The attribute's low four bits are the letters and the high four the background, in PC order;
  // the expected indexes are in the terminal's order, with red and blue swapped. 0x4E has letters
  // 14, which become 11, on background 4, which becomes 1.
  const struct {
    int attr;
    Colour fg, bg;
  } cases[] = {
      {0x1F, Colour::Indexed(15), Colour::Indexed(4)},  // bright white on blue
      {0x4E, Colour::Indexed(11), Colour::Indexed(1)},  // yellow on red
      {0xC7, Colour::Indexed(7), Colour::Indexed(9)},   // bit 7: bright red background
      {0x3A, Colour::Indexed(10), Colour::Indexed(6)},  // bright green on cyan
  };
  for (const auto& c : cases) {
    const ScreenCell cell = t->CellAt(AttrColumn(c.attr), AttrRow(c.attr));
    EXPECT_EQ(cell.foreground, c.fg) << "attribute " << c.attr;
    EXPECT_EQ(cell.background, c.bg) << "attribute " << c.attr;
    // With sixteen colours the bright background is a colour of its own, so bit 7 must not come
    // through as blinking too.
    EXPECT_FALSE(cell.blink) << "attribute " << c.attr;
  }
  // Light grey on black is curses' pair 0: either the terminal's own
  // colours or those two explicitly.
  const ScreenCell normal = t->CellAt(AttrColumn(0x07), AttrRow(0x07));
  // Letters and background have to agree: default letters on an explicit black satisfy neither
  // form.
  const bool own = normal.foreground == Colour::Default() && normal.background == Colour::Default();
  const bool explicit_grey =
      normal.foreground == Colour::Indexed(7) && normal.background == Colour::Indexed(0);
  EXPECT_TRUE(own || explicit_grey);
}

TEST(ConsoleDemo, EightColourConsoleShowsBrightAsBoldAndBlink) {
  auto t = StartDemo(WithTerm("linux"));
  // Letters 15 do not fit in eight colours, so they arrive as 7 with bold. In 0xC7 below,
  // background 12 loses its high bit to become PC red 4, the terminal's 1, and the lost bit shows
  // as blink.
  ScreenCell cell = t->CellAt(AttrColumn(0x1F), AttrRow(0x1F));
  EXPECT_EQ(cell.foreground, Colour::Indexed(7));
  EXPECT_EQ(cell.background, Colour::Indexed(4));
  EXPECT_TRUE(cell.bold);
  cell = t->CellAt(AttrColumn(0xC7), AttrRow(0xC7));
  EXPECT_EQ(cell.background, Colour::Indexed(1));
  EXPECT_TRUE(cell.blink);  // what the Linux console shows as a bright background
}

TEST(ConsoleDemo, NoColorGivesTheMonochromeLooks) {
  PtyOptions options;
  options.environment = {{"NO_COLOR", "1"}};
  auto t = StartDemo(options);
  // 0x70 is black on light grey, which has to become reverse video with the terminal's own
  // colours, not an explicit grey background.
  const ScreenCell reversed = t->CellAt(AttrColumn(0x70), AttrRow(0x70));
  EXPECT_TRUE(reversed.reverse);
  EXPECT_EQ(reversed.background, Colour::Default());
  EXPECT_TRUE(t->CellAt(AttrColumn(0x01), AttrRow(0x01)).underline);
  EXPECT_TRUE(t->CellAt(AttrColumn(0x0F), AttrRow(0x0F)).bold);
  // Yellow on blue where there is colour. Here both must stay at the default, which shows that no
  // colour was sent for it.
  const ScreenCell plain = t->CellAt(AttrColumn(0x1E), AttrRow(0x1E));
  EXPECT_EQ(plain.foreground, Colour::Default());
  EXPECT_EQ(plain.background, Colour::Default());
}

TEST(ConsoleDemo, WithoutUtf8LineDrawingAndAsciiStandIns) {
  PtyOptions options;
  options.environment = {{"LANG", "C"}};
  auto t = StartDemo(options);
  EXPECT_EQ(t->CellAt(18, 2).glyph, U'┌');  // the terminal's line-drawing set
  EXPECT_EQ(t->CellAt(34, 2).glyph, U'┌');  // double lines fall back to single
  // The codes that give § and é in a UTF-8 terminal; under LANG=C an ASCII letter takes the place
  // of each.
  EXPECT_EQ(t->CellAt(GlyphColumn(21), GlyphRow(21)).glyph, U'S');
  EXPECT_EQ(t->CellAt(GlyphColumn(0x82), GlyphRow(0x82)).glyph, U'e');
}

// One key press and what the demo must report for it. If bytes is filled it is sent as it stands,
// and vterm_key and modifiers are not looked at. For an extended key, code is the second part of
// the PC's two-part key code; otherwise it is the character, in code page 437.
struct KeyCase {
  const char* name;
  std::string bytes;  // empty: let libvterm encode `key`, as xterm would
  VTermKey vterm_key;
  VTermModifier modifiers;
  int code;
  bool extended;
};

// Keys whose bytes are the same in the three terminal lists below. Both bytes in use for Backspace
// must give 8, the two UTF-8 bytes of é must give the single code 0x82, and ESC followed at once
// by a letter must count as Alt with that letter.
std::vector<KeyCase> CommonKeys() {
  return {
      {"Enter", "\r", VTERM_KEY_NONE, VTERM_MOD_NONE, 13, false},
      {"Tab", "\t", VTERM_KEY_NONE, VTERM_MOD_NONE, 9, false},
      {"Backspace (DEL)", "\x7f", VTERM_KEY_NONE, VTERM_MOD_NONE, 8, false},
      {"Backspace (BS)", "\x08", VTERM_KEY_NONE, VTERM_MOD_NONE, 8, false},
      {"letter", "h", VTERM_KEY_NONE, VTERM_MOD_NONE, 'h', false},
      {"e acute", "\xC3\xA9", VTERM_KEY_NONE, VTERM_MOD_NONE, 0x82, false},
      {"Alt-C", "\033c", VTERM_KEY_NONE, VTERM_MOD_NONE, 46, true},
      {"Alt-X", "\033x", VTERM_KEY_NONE, VTERM_MOD_NONE, 45, true},
      {"Ctrl-PgUp", "\033[5;5~", VTERM_KEY_NONE, VTERM_MOD_NONE, 132, true},
      {"Ctrl-PgDn", "\033[6;5~", VTERM_KEY_NONE, VTERM_MOD_NONE, 118, true},
  };
}

std::vector<KeyCase> XtermKeys() {
  auto keys = CommonKeys();
  // With bytes empty, libvterm encodes these according to the modes the demo has switched on, so
  // they also test that the modes and the expected sequences agree. The two tmux entries are raw
  // because they differ from what xterm sends.
  const std::vector<KeyCase> encoded = {
      {"Up", "", VTERM_KEY_UP, VTERM_MOD_NONE, 72, true},
      {"Down", "", VTERM_KEY_DOWN, VTERM_MOD_NONE, 80, true},
      {"Left", "", VTERM_KEY_LEFT, VTERM_MOD_NONE, 75, true},
      {"Right", "", VTERM_KEY_RIGHT, VTERM_MOD_NONE, 77, true},
      {"PgUp", "", VTERM_KEY_PAGEUP, VTERM_MOD_NONE, 73, true},
      {"PgDn", "", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, 81, true},
      {"Home", "", VTERM_KEY_HOME, VTERM_MOD_NONE, 71, true},
      {"End", "", VTERM_KEY_END, VTERM_MOD_NONE, 79, true},
      {"Ins", "", VTERM_KEY_INS, VTERM_MOD_NONE, 82, true},
      {"Del", "", VTERM_KEY_DEL, VTERM_MOD_NONE, 83, true},
      {"Shift-Tab", "", VTERM_KEY_TAB, VTERM_MOD_SHIFT, 15, true},
      {"Ctrl-PgUp (encoded)", "", VTERM_KEY_PAGEUP, VTERM_MOD_CTRL, 132, true},
      {"Ctrl-PgDn (encoded)", "", VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL, 118, true},
      {"Enter (encoded)", "", VTERM_KEY_ENTER, VTERM_MOD_NONE, 13, false},
      {"Backspace (encoded)", "", VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, 8, false},
      {"Home under tmux", "\033[1~", VTERM_KEY_NONE, VTERM_MOD_NONE, 71, true},
      {"End under tmux", "\033[4~", VTERM_KEY_NONE, VTERM_MOD_NONE, 79, true},
  };
  keys.insert(keys.end(), encoded.begin(), encoded.end());
  for (int f = 1; f <= 10; ++f) {
    // The macro adds the number to an enumerator, which gives an integer, hence the cast. The PC
    // codes run on from 59 for F1 to 68 for F10.
    keys.push_back(
        {"F-key", "", static_cast<VTermKey>(VTERM_KEY_FUNCTION(f)), VTERM_MOD_NONE, 58 + f, true});
  }
  return keys;
}

// What screen/tmux (TERM=screen-256color) sends with the keypad in
// application mode.
std::vector<KeyCase> ScreenKeys() {
  auto keys = CommonKeys();
  // Indexed by f - 1. The numbers jump from 15 for F5 to 17 for F6; the gap belongs to the
  // sequences and is not a missing entry.
  const char* f_keys[] = {"\033OP",   "\033OQ",   "\033OR",   "\033OS",   "\033[15~",
                          "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
  const std::vector<KeyCase> raw = {
      {"Up", "\033OA", VTERM_KEY_NONE, VTERM_MOD_NONE, 72, true},
      {"Down", "\033OB", VTERM_KEY_NONE, VTERM_MOD_NONE, 80, true},
      {"Right", "\033OC", VTERM_KEY_NONE, VTERM_MOD_NONE, 77, true},
      {"Left", "\033OD", VTERM_KEY_NONE, VTERM_MOD_NONE, 75, true},
      {"Home", "\033[1~", VTERM_KEY_NONE, VTERM_MOD_NONE, 71, true},
      {"End", "\033[4~", VTERM_KEY_NONE, VTERM_MOD_NONE, 79, true},
      {"Ins", "\033[2~", VTERM_KEY_NONE, VTERM_MOD_NONE, 82, true},
      {"Del", "\033[3~", VTERM_KEY_NONE, VTERM_MOD_NONE, 83, true},
      {"PgUp", "\033[5~", VTERM_KEY_NONE, VTERM_MOD_NONE, 73, true},
      {"PgDn", "\033[6~", VTERM_KEY_NONE, VTERM_MOD_NONE, 81, true},
      {"Shift-Tab", "\033[Z", VTERM_KEY_NONE, VTERM_MOD_NONE, 15, true},
  };
  keys.insert(keys.end(), raw.begin(), raw.end());
  for (int f = 1; f <= 10; ++f) {
    keys.push_back({"F-key", f_keys[f - 1], VTERM_KEY_NONE, VTERM_MOD_NONE, 58 + f, true});
  }
  return keys;
}

// What the Linux console sends.
std::vector<KeyCase> LinuxKeys() {
  auto keys = CommonKeys();
  // F1 to F5 have a second bracket here, unlike in the screen list; from F6 on the two lists are
  // the same.
  const char* f_keys[] = {"\033[[A",  "\033[[B",  "\033[[C",  "\033[[D",  "\033[[E",
                          "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
  // The arrows come with a bracket where the screen list has the letter O. Shift-Tab comes as ESC
  // and Tab, which must be read as one key, code 15, and not as ESC followed by a plain Tab, code
  // 9.
  const std::vector<KeyCase> raw = {
      {"Up", "\033[A", VTERM_KEY_NONE, VTERM_MOD_NONE, 72, true},
      {"Down", "\033[B", VTERM_KEY_NONE, VTERM_MOD_NONE, 80, true},
      {"Right", "\033[C", VTERM_KEY_NONE, VTERM_MOD_NONE, 77, true},
      {"Left", "\033[D", VTERM_KEY_NONE, VTERM_MOD_NONE, 75, true},
      {"Home", "\033[1~", VTERM_KEY_NONE, VTERM_MOD_NONE, 71, true},
      {"End", "\033[4~", VTERM_KEY_NONE, VTERM_MOD_NONE, 79, true},
      {"Ins", "\033[2~", VTERM_KEY_NONE, VTERM_MOD_NONE, 82, true},
      {"Del", "\033[3~", VTERM_KEY_NONE, VTERM_MOD_NONE, 83, true},
      {"PgUp", "\033[5~", VTERM_KEY_NONE, VTERM_MOD_NONE, 73, true},
      {"PgDn", "\033[6~", VTERM_KEY_NONE, VTERM_MOD_NONE, 81, true},
      {"Shift-Tab", "\033\t", VTERM_KEY_NONE, VTERM_MOD_NONE, 15, true},
  };
  keys.insert(keys.end(), raw.begin(), raw.end());
  for (int f = 1; f <= 10; ++f) {
    keys.push_back({"F-key", f_keys[f - 1], VTERM_KEY_NONE, VTERM_MOD_NONE, 58 + f, true});
  }
  return keys;
}

// A terminal type and the function that lists its keys. The list is built when the test calls the
// function, not when the suite is registered.
struct TermKeys {
  const char* term;
  std::vector<KeyCase> (*keys)();
};

class ConsoleDemoKeys : public ::testing::TestWithParam<TermKeys> {};

TEST_P(ConsoleDemoKeys, EveryListedKeyArrivesAsItsPcCode) {
  auto t = StartDemo(WithTerm(GetParam().term));
  // One demo takes the whole list in turn, so a sequence read wrongly can also upset the keys
  // after it.
  for (const KeyCase& key : GetParam().keys()) {
    // A key shown before must not pass for this one: show a different key first.
    const bool same_as_marker = key.code == 'm' && !key.extended;
    // Neighbouring cases can have the same code, as the two Backspaces do, and the second would
    // pass on the row left by the first. The lists hold no plain m now; n takes over as the marker
    // if one is added.
    t->Send(same_as_marker ? "n" : "m");
    ASSERT_TRUE(ShowsKey(*t, same_as_marker ? 'n' : 'm', false));
    if (key.bytes.empty()) {
      t->SendKey(key.vterm_key, key.modifiers);
    } else {
      t->Send(key.bytes);
    }
    // EXPECT, so that one wrong key is reported by name and the rest are still tried.
    EXPECT_TRUE(ShowsKey(*t, key.code, key.extended)) << key.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleDemoKeys,
                         ::testing::Values(TermKeys{"xterm-256color", XtermKeys},
                                           TermKeys{"screen-256color", ScreenKeys},
                                           TermKeys{"linux", LinuxKeys}),
                         [](const auto& param_info) {
                           // googletest allows letters, digits and underscores in these names, so
                           // xterm-256color becomes xterm_256color.
                           std::string name = param_info.param.term;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ConsoleDemo, LoneEscArrivesAtOnce) {
  auto t = StartDemo();
  // Shows that the demo is reading keys before the clock starts, so the time measured below is
  // that of ESC alone.
  t->Send("m");
  ASSERT_TRUE(ShowsKey(*t, 'm', false));
  const auto sent = std::chrono::steady_clock::now();
  t->Send("\033");
  ASSERT_TRUE(ShowsKey(*t, 27, false));
  // ESC also begins the longer sequences, so a reader has to wait a little for more bytes. The
  // limit covers that wait and the way to the screen and back.
  EXPECT_LT(std::chrono::steady_clock::now() - sent, Millis(250));
  t->Send("x");  // a letter after the pause is a letter, not Alt-X
  EXPECT_TRUE(ShowsKey(*t, 'x', false));
}

TEST(ConsoleDemo, WaitingForAKeyTakesNoCpu) {
  auto t = StartDemo();
  // StartDemo has waited for the output to stop, so the work of drawing the first screen is not in
  // the difference.
  const long before = CpuTicks(t->Pid());
  // Time in which nothing is to happen: no condition to wait for.
  std::this_thread::sleep_for(Millis(400));
  // At the usual 100 ticks a second, a loop that polled without sleeping would use about 40 in
  // this time; two leave room for rounding and a stray wake-up.
  EXPECT_LE(CpuTicks(t->Pid()) - before, 2) << "clock ticks spent while idle";
}

TEST(ConsoleDemo, PopupOpensAndClosesRestoringWhatItCovered) {
  auto t = StartDemo();
  std::vector<std::string> before;
  // Screen rows count from 1 and the vector from 0, hence before[row - 1] in the comparison.
  for (int row = 1; row <= t->Rows(); ++row) before.push_back(t->RowText(row));
  t->Send("p");
  ASSERT_TRUE(t->WaitForText("A pop-up window")) << t->ScreenText();
  // A framed box: the frame one column inside the cleared area. Its last
  // row may still be on its way.
  EXPECT_TRUE(t->WaitFor([&] { return t->CellAt(59, 15).glyph == U'╝'; })) << t->ScreenText();
  EXPECT_EQ(t->CellAt(21, 9).glyph, U'╔');
  EXPECT_EQ(t->CellAt(20, 9).glyph, U' ');
  EXPECT_EQ(t->CellAt(20, 9).background, Colour::Indexed(1));  // PC red
  EXPECT_EQ(t->CellAt(30, 11).background, Colour::Indexed(1));
  t->Send("p");
  ASSERT_TRUE(t->WaitFor([&] { return !t->ScreenContains("A pop-up window"); }));
  // The title can vanish while other rows are still being restored, so the comparison waits for
  // the output to end.
  ASSERT_TRUE(t->WaitUntilIdle());
  // Everything but the key row is as before.
  for (int row = 1; row <= t->Rows(); ++row) {
    // The key row read "key -" before and now shows the second p as "key 112 plain".
    if (row != kKeyRow) {
      EXPECT_EQ(t->RowText(row), before[row - 1]) << "row " << row;
    }
  }
  EXPECT_EQ(t->CellAt(GlyphColumn(0x94), GlyphRow(0x94)).glyph, U'ö');
  // The rows were compared as text, without colours. This attribute is at column 55, row 9, which
  // the pop-up covered; its letters, PC colour 11, are the terminal's 14.
  EXPECT_EQ(t->CellAt(AttrColumn(0x2B), AttrRow(0x2B)).foreground, Colour::Indexed(14));
}

TEST(ConsoleDemo, OneLineScrollSendsAboutOneRow) {
  auto t = StartDemo();
  const std::size_t full_screen = t->BytesWritten();
  t->Send("s");
  // The demo writes the key row before it scrolls, so this shows that the key arrived, not that
  // the scroll is done.
  ASSERT_TRUE(ShowsKey(*t, 's', false));
  ASSERT_TRUE(t->WaitUntilIdle());  // every byte of the scroll counted
  const std::size_t scroll = t->BytesWritten() - full_screen;
  // The grid moved up by one: row 7 now shows codes 16..31, the bottom row 0..15.
  EXPECT_EQ(t->CellAt(GlyphColumn(21 - 16), 7).glyph, U'§');
  EXPECT_EQ(t->CellAt(GlyphColumn(1), 22).glyph, U'☺');
  // Attribute 0x1F was in row 8 and is now in row 7, so the attributes moved up together with the
  // glyphs.
  EXPECT_EQ(t->CellAt(AttrColumn(0x1F), 7).background, Colour::Indexed(4));
  // One new row of 16 glyphs and 16 attributes (each with its colours),
  // the key row and the scroll itself; a redraw of the 16 grid rows is far
  // more.
  EXPECT_LT(scroll, 700u) << "bytes for a one-line scroll";
  // A second limit, relative to the first screen and whatever was sent to set up the terminal: a
  // scroll of 600 bytes needs more than 3600 there.
  EXPECT_LT(scroll * 6, full_screen) << "full screen took " << full_screen;
}

TEST(ConsoleDemo, QuitRestoresTheTerminal) {
  auto t = StartDemo();
  t->Send("q");
  const auto status = t->Wait(Millis(1000));
  // Has to be ASSERT: the lines below read the status, which is empty if the demo did not end in
  // time. In the same way WEXITSTATUS has a meaning only after WIFEXITED holds.
  ASSERT_TRUE(status.has_value()) << "still running after Q";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(TerminalRestored(*t));
}

class ConsoleDemoSignals : public ::testing::TestWithParam<int> {};

TEST_P(ConsoleDemoSignals, SignalEndsTheProgramAndRestoresTheTerminal) {
  auto t = StartDemo();
  t->Signal(GetParam());
  const auto status = t->Wait(Millis(1000));
  ASSERT_TRUE(status.has_value()) << "still running a second after " << strsignal(GetParam());
  // The demo must die of the signal itself after restoring the terminal, not exit with a number,
  // so that its parent sees the true cause.
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), GetParam());
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleDemoSignals,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                           SIGFPE, SIGABRT),
                         [](const auto& param_info) {
                           // Gives the name without its prefix, such as TERM for SIGTERM, which is
                           // valid as a test name.
                           return std::string(sigabbrev_np(param_info.param));
                         });

TEST(ConsoleDemo, HangupEndsTheProgramWithinASecond) {
  // With SIGHUP ignored the signal cannot end the demo, which then has to notice that its terminal
  // is gone. How it ended is not checked, since the two cases may differ in that.
  for (bool ignored : {false, true}) {
    PtyOptions options;
    options.ignore_hangup = ignored;
    auto t = StartDemo(options);
    t->Hangup();
    const auto status = t->Wait(Millis(1000));
    EXPECT_TRUE(status.has_value()) << (ignored ? "SIGHUP ignored" : "SIGHUP default");
  }
}

TEST(ConsoleDemo, ResizeRepaintsWithoutCrashing) {
  auto t = StartDemo();
  t->Resize(100, 30);
  EXPECT_TRUE(t->WaitFor([&] {
    return t->ScreenContains("Quire console demo") &&
           t->CellAt(GlyphColumn(21), GlyphRow(21)).glyph == U'§';
  })) << t->ScreenText();
  t->Resize(80, 24);
  EXPECT_TRUE(t->WaitFor([&] {
    // One sign from the help row and one from the boxes near the top, so the repaint has reached
    // both ends of the screen.
    return t->ScreenContains("P pop-up") && t->CellAt(34, 2).glyph == U'╔';
  })) << t->ScreenText();
  // A scroll while the terminal is too short for the scrolled rows, then
  // back to the full size: the repaint shows the scrolled grid.
  t->Resize(80, 20);
  // The demo must have dealt with the smaller size before the key arrives, or the scroll could
  // still take place on the full screen.
  ASSERT_TRUE(t->WaitUntilIdle());
  t->Send("s");
  // ShowsKey would fail here, as the key row is row 23 and the terminal has 20. The end of output
  // is the sign to wait for instead.
  ASSERT_TRUE(t->WaitUntilIdle());
  t->Resize(80, 25);
  EXPECT_TRUE(t->WaitFor([&] {
    // 115 is the code of s, written while its row was out of sight. Code 21 at row 7 and code 1 at
    // row 22 are where one scroll puts them.
    return t->ScreenContains("key 115 plain") && t->CellAt(GlyphColumn(21 - 16), 7).glyph == U'§' &&
           t->CellAt(GlyphColumn(1), 22).glyph == U'☺';
  })) << t->ScreenText();
  t->Send("q");
  const auto status = t->Wait(Millis(1000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(ConsoleDemo, TooSmallTerminalIsRefusedUntouched) {
  // Each size is one short of the minimum in one direction and exact in the other, so both limits
  // are tested by themselves.
  const struct { int columns, rows; } sizes[] = {{79, 24}, {80, 23}};
  for (const auto& size : sizes) {
    PtyOptions options;
    // StartDemo would wait for a first screen that is not to appear, so the terminal is set up
    // here directly.
    options.argv = {BuiltProgram("console-demo")};
    options.columns = size.columns;
    options.rows = size.rows;
    // Keeps the error message apart from the terminal's own output, so that the count of bytes
    // written can be required to be 0.
    options.capture_stderr = true;
    PtyTerminal t(options);
    const auto status = t.Wait(Millis(1000));
    ASSERT_TRUE(status.has_value()) << size.columns << "x" << size.rows;
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(t.ErrorOutput().find("at least 80 columns and 24 rows"), std::string::npos)
        << t.ErrorOutput();
    EXPECT_EQ(t.BytesWritten(), 0u) << "the terminal was written to";
    // Besides writing nothing, the demo must leave the terminal's modes as they were when it
    // started.
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesAtStart()));
  }
}

TEST(ConsoleDemo, StandardInputNotATerminalIsRefused) {
  // Standard input an empty file of the test's own, standard output a pipe.
  const TempDir dir;
  PtyOptions options;
  options.argv = {BuiltProgram("console-demo")};
  options.stdin_path = (dir.Path() / "no-keys").string();
  // Opening the stream creates the file and nothing is put in it, so standard input exists but is
  // not a terminal.
  std::ofstream(options.stdin_path).flush();
  const PipedRun run = RunPiped(options);
  ASSERT_TRUE(run.status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*run.status));
  EXPECT_NE(WEXITSTATUS(*run.status), 0);
  // The message is checked as well as the status, because another failure at the start would also
  // give a status other than 0.
  EXPECT_NE(run.err.find("standard input is not a terminal"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quire::e2e

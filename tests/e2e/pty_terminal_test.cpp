// The test terminal itself: what it shows must be what a terminal would,
// however the program's bytes arrive, and its waits must end when what
// they wait for has happened, not before.

#include "pty_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace quire::e2e {
namespace {

// A character split between two writes, with a pause between them, comes in
// two reads; a terminal shows it whole, and so must this one. (libvterm
// takes a character's start at the end of a piece of text for a broken
// one.)
TEST(PtyTerminal, ACharacterSplitBetweenReadsShowsWhole) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c",
                  "printf 'a\\342'; sleep 0.3; printf '\\230\\272\\342\\224'; sleep 0.3; "
                  "printf '\\200ok'; sleep 5"};
  PtyTerminal t(options);
  ASSERT_TRUE(t.WaitForText("ok", Millis(3000))) << t.ScreenText();
  EXPECT_EQ(t.CellAt(1, 1).glyph, U'a');
  EXPECT_EQ(t.CellAt(2, 1).glyph, U'☺');
  EXPECT_EQ(t.CellAt(3, 1).glyph, U'─');
  EXPECT_EQ(t.CellAt(4, 1).glyph, U'o');
}

// Once the program is idle it has acted on every key sent, and what it drew
// for them is on this screen without another read: console-demo's key row
// shows the last key. A lone Esc the program times (a poll with a limit),
// and keys that come in one read, are idle only once they have been acted
// on; so is a resize, which comes as a signal.
TEST(PtyTerminal, IdleOnlyOnceEveryKeyAndSignalHasBeenActedOn) {
  PtyOptions options;
  options.argv = {BuiltProgram("console-demo")};
  PtyTerminal t(options);
  ASSERT_TRUE(t.WaitUntilIdle(Millis(5000))) << t.ScreenText();
  EXPECT_TRUE(t.ScreenContains("S scroll   Q quit")) << "the first screen, whole:\n"
                                                     << t.ScreenText();
  const struct {
    const char* name;
    std::string bytes;
    std::string key_row;
  } steps[] = {
      {"a letter", "m", "key 109 plain "},
      {"two letters at once", "xy", "key 121 plain "},
      {"a lone Esc", "\033", "key 27 plain "},
      {"Alt-C", "\033c", "key 46 extended "},
      {"a letter after them", "n", "key 110 plain "},
  };
  for (const auto& step : steps) {
    t.Send(step.bytes);
    ASSERT_TRUE(t.WaitUntilIdle()) << step.name << "\n" << t.ScreenText();
    EXPECT_EQ(t.RowText(23).substr(0, step.key_row.size()), step.key_row) << step.name;
  }
  const std::size_t before = t.BytesWritten();
  t.Resize(100, 30);
  ASSERT_TRUE(t.WaitUntilIdle()) << t.ScreenText();
  EXPECT_GT(t.BytesWritten(), before + 1000) << "not yet repainted for the new size";
  EXPECT_TRUE(t.ScreenContains("S scroll   Q quit")) << t.ScreenText();
}

// A program that waits for anything but input with no time limit, or has
// ended, is never idle.
TEST(PtyTerminal, NoRestWhileTheProgramSleepsOtherwiseOrHasEnded) {
  for (const char* command : {"sleep 5", "exit 0"}) {
    PtyOptions options;
    options.argv = {"/bin/sh", "-c", command};
    PtyTerminal t(options);
    EXPECT_FALSE(t.WaitUntilIdle(Millis(300))) << command;
  }
}

}  // namespace
}  // namespace quire::e2e

// The test terminal itself: what it shows must be what a terminal would,
// however the program's bytes arrive.

#include "pty_terminal.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quire::e2e

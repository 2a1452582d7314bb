/*
 * Puts the question about the output range to a scripted terminal and checks what comes of the
 * answer. The table of cases builds a manuscript, places the viewer, seeds an earlier range,
 * queues the keys and then compares the range that the scope holds. A separate test looks at the
 * prompt line and the cursor as they were presented. Keys have to be pushed before the call that
 * reads them, because nothing types while it runs.
 */
#include "output/output_scope.h"

#include <gtest/gtest.h>

#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Key;
using console::Plain;

struct ScopeCase {
  const char* name;
  bool sections;  // sections at 4 and 30 of 50 lines, else none
  int lines;
  uint16_t current_line;
  std::vector<Key> keys;
  manuscript::LineRange range;
};

class ChooseOutputScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ChooseOutputScopeTest, SetsTheRange) {
  const ScopeCase& c = GetParam();
  TestManuscript m;
  if (c.sections) m.Section(4, "First").Section(30, "Second");
  m.NumberedLines(c.lines);
  ReaderFixture f(m);
  if (c.sections) f.terminal.Push(Plain(27));  // leave the start-up menu
  f.Start();
  f.reader.viewer().MoveTo(c.current_line);
  // No answer in the table yields 7 to 7, so a range left untouched can be told from one that was
  // set; the Esc case expects exactly this value back.
  f.reader.scope().state().OutputRange = {7, 7};
  for (const Key& k : c.keys) f.terminal.Push(k);
  f.reader.scope().ChooseOutputScope();
  EXPECT_EQ(f.reader.scope().range(), c.range) << c.name;
  // Esc as the last key must be left as the prompt's exit key; after an answer it must be 0.
  EXPECT_EQ(f.reader.prompts().PromptExitKey(), c.keys.back() == Plain(27) ? 27 : 0) << c.name;
  // Nothing pending means that the ignored keys were read and dropped, not left for the next
  // prompt.
  EXPECT_EQ(f.terminal.pending_keys(), 0u) << c.name;
  EXPECT_EQ(f.Row(25).substr(0, 4), " L: ") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseOutputScopeTest,
    ::testing::Values(ScopeCase{"whole", true, 50, 10, {Plain('W')}, {1, 50}},
                      ScopeCase{"Enter is the section", true, 50, 31, {Plain(13)}, {30, 50}},
                      ScopeCase{"lower case s", true, 50, 10, {Plain('s')}, {4, 29}},
                      ScopeCase{"before the first section", true, 50, 2, {Plain('S')}, {4, 29}},
                      ScopeCase{"no sections: S is whole", false, 50, 10, {Plain('s')}, {1, 50}},
                      ScopeCase{"no sections: Enter is whole", false, 50, 10, {Plain(13)}, {1, 50}},
                      ScopeCase{"screen", false, 200, 101, {Plain('c')}, {101, 123}},
                      ScopeCase{"screen near the end", false, 110, 101, {Plain('C')}, {101, 110}},
                      ScopeCase{"function and cursor keys ignored",
                                false,
                                50,
                                1,
                                {Extended('W'), Extended(59), Extended(72), Plain('x'), Plain('w')},
                                {1, 50}},
                      ScopeCase{"Esc keeps the earlier range", true, 50, 10, {Plain(27)}, {7, 7}}));

TEST(ChooseOutputScope, AsksWithTheCursorOnTheDefault) {
  TestManuscript m;
  m.NumberedLines(50);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Plain('w'));
  f.reader.scope().ChooseOutputScope();
  const std::string q = " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
  // The S is the 66th of the 67 characters, so column 66, counted from 1, is the default answer
  // and not the blank after it.
  ASSERT_EQ(q.size(), 67u);
  EXPECT_EQ(f.terminal.presented_rows().back().at(24).substr(0, 67), q);
  EXPECT_EQ(f.terminal.presented_cursors().back().column, 66);
}

}  // namespace
}  // namespace quire::testing

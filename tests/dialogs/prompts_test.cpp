/*
 * Calls the bottom-row dialogues directly on a started reader, with their keys queued beforehand
 * because each call blocks until it has read an ending key. What the user saw is taken from the
 * last recorded frame, and the state left behind from the console after the call returns. The
 * number of keys still pending shows which key ended a dialogue.
 */
#include "dialogs/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;

class PromptsTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration: the manuscript first, then the
  // fixture built from it, then the reference into the fixture's reader. Moving a declaration
  // would use an object before it exists. The reader starts last, in the body.
  PromptsTest() : f(m.NumberedLines(40)) { f.Start(); }

  // The bottom row as it was shown while the dialogue waited for its last key.
  std::string BottomRowWhileWaiting() const { return f.terminal.presented_rows().back().at(24); }

  TestManuscript m;
  ReaderFixture f;
  dialogs::Prompts& prompts = f.reader.prompts();
};

TEST_F(PromptsTest, ShowMessageWaitsForAPlainEscOnly) {
  // Five keys that must be passed over come before the one that counts. Extended(27) carries the
  // code of Esc but is an extended key, so it must not end the message.
  for (auto k : {Plain(13), Plain(' '), Plain('x'), Extended(59), Extended(27), Plain(27)}) {
    f.terminal.Push(k);
  }
  f.terminal.Push(Plain('z'));  // must still be waiting afterwards
  prompts.ShowMessage("Printer not ready");
  // The message with its ending takes 34 columns, and 46 blanks fill the row to 80.
  EXPECT_EQ(BottomRowWhileWaiting(), "  Printer not ready.  Press Esc.  " + std::string(46, ' '))
      << "nothing of the bar beside it";
  EXPECT_EQ(f.Row(25).substr(0, 4), " L: ") << "bars restored";
  EXPECT_EQ(f.terminal.pending_keys(), 1u) << "returned at the plain Esc";
}

TEST_F(PromptsTest, MessageOfSixtyThreeCharactersFillsTheRow) {
  f.terminal.Push(Plain(27));
  prompts.ShowMessage(std::string(63, 'm'));
  const std::string shown = BottomRowWhileWaiting();
  // Two blanks, 63 characters and the 15 of the ending make exactly 80, the longest message shown
  // whole.
  EXPECT_EQ(shown, "  " + std::string(63, 'm') + ".  Press Esc.  ");
  EXPECT_EQ(f.Attr(1, 25), f.palette().BarColour);
}

TEST_F(PromptsTest, LongerMessagesAreCutAtTheRightEdge) {
  f.terminal.Push(Plain(27));
  prompts.ShowMessage(std::string(70, 'm'));
  // With 70 characters, 8 columns remain for the ending, so it breaks off after "Press" and
  // nothing runs on to another row.
  EXPECT_EQ(BottomRowWhileWaiting(), "  " + std::string(70, 'm') + ".  Press");
}

struct YesNoCase {
  std::vector<console::Key> keys;
  bool yes;
};

class AskYesNoTest : public PromptsTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(AskYesNoTest, Answers) {
  for (auto k : GetParam().keys) f.terminal.Push(k);
  EXPECT_EQ(prompts.AskYesNo("Pause after each page"), GetParam().yes);
  // An empty queue shows that the keys before the answer were read and ignored, not taken as the
  // answer.
  EXPECT_EQ(f.terminal.pending_keys(), 0u);
  EXPECT_EQ(f.console.OutputAttr(), f.palette().NormalColour);
  EXPECT_EQ(f.console.state().cursor_shape, (console::CursorShape{14, 0}));
}

// Enter accepts the Y shown in the question, and letters count in either case. Esc and extended
// keys are read and passed over until an answer comes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskYesNoTest,
    ::testing::Values(YesNoCase{{Plain(13)}, true}, YesNoCase{{Plain('y')}, true},
                      YesNoCase{{Plain('n')}, false}, YesNoCase{{Plain('N')}, false},
                      YesNoCase{{Plain(27), Plain('n')}, false},  // Esc is no answer
                      YesNoCase{{Extended(49), Extended(21), Plain(27), Plain('Y')}, true}));

TEST_F(PromptsTest, AskYesNoShowsTheQuestionWithTheCursorOnY) {
  f.terminal.Push(Plain('y'));
  prompts.AskYesNo("Pause after each page");
  const std::string text = " Pause after each page ? (Y/N) Y ";
  EXPECT_EQ(BottomRowWhileWaiting().substr(0, text.size()), text);
  const auto& cursor = f.terminal.presented_cursors().back();
  // The text is 33 characters and ends in a blank after the Y, so the Y stands on column 32, one
  // less than the size.
  EXPECT_EQ(cursor.column, static_cast<int>(text.size()) - 1);
  EXPECT_EQ(cursor.row, 25);
  EXPECT_TRUE(cursor.visible);
}

TEST_F(PromptsTest, AskChoiceIgnoresExtendedKeysWhoseCodesMatchALetter) {
  // Home's scan code is the code of G, keypad 5's the code of L.
  f.terminal.Push(Extended('G'));
  f.terminal.Push(Extended('L'));
  f.terminal.Push(Plain('x'));
  f.terminal.Push(Plain('l'));
  // The lower-case l is returned as the capital from the list, after two extended keys and an x
  // that is not in it.
  EXPECT_EQ(prompts.AskChoice(" <G>lobal or <L>ocal search? G ", {13, 27, 'G', 'L'}), 'L');
  EXPECT_EQ(BottomRowWhileWaiting().substr(0, 31), " <G>lobal or <L>ocal search? G ");
  EXPECT_EQ(f.terminal.presented_cursors().back().column, 30);
}

TEST_F(PromptsTest, AskChoiceReturnsEnterAndEscAsSuch) {
  f.terminal.Push(Plain(13));
  // Enter comes back as 13 and not as the S the prompt displays; choosing the default is left to
  // the caller.
  EXPECT_EQ(prompts.AskChoice(" Q? S ", {13, 27, 'S'}), 13);
  f.terminal.Push(Plain(27));
  EXPECT_EQ(prompts.AskChoice(" Q? S ", {13, 27, 'S'}), 27);
}

TEST_F(PromptsTest, PromptLineEscGivesBackTheInitialText) {
  // Typing replaces the initial text, but Esc discards what was typed and returns "old".
  f.terminal.PushText("new");
  f.terminal.Push(Plain(27));
  EXPECT_EQ(prompts.PromptLine("Text to find: ", "old"), "old");
  EXPECT_EQ(prompts.PromptExitKey(), 27);
  EXPECT_EQ(f.console.OutputAttr(), f.palette().NormalColour);
  EXPECT_EQ(f.Row(25).substr(0, 4), " L: ") << "bars back";
}

TEST_F(PromptsTest, PromptLineUpEndsWithTheEditedText) {
  f.terminal.PushText("word");
  f.terminal.Push(Extended(72));
  // The first typed letter clears the initial text, so the result is "word" and not "oldword". An
  // extended key that ends the field keeps the edit and is reported by its bare code.
  EXPECT_EQ(prompts.PromptLine("Text to find: ", "old"), "word");
  EXPECT_EQ(prompts.PromptExitKey(), 72);
}

TEST_F(PromptsTest, PromptLineShowsTheLabelAndAThirtySevenColumnField) {
  f.palette().PromptColour = 0x0F;  // as under schemes 4 and 7
  f.terminal.Push(Plain(13));
  EXPECT_EQ(prompts.PromptLine("Text to find: ", "abc"), "abc");
  EXPECT_EQ(prompts.PromptExitKey(), 13);
  const std::string row = BottomRowWhileWaiting();
  EXPECT_EQ(row.substr(0, 15), " Text to find: ");
  // The label takes columns 1..15 and the field 16..52, which is 37 columns, at indexes 15 to 51.
  EXPECT_EQ(row.substr(15, 37), "abc" + std::string(34, ' '));
  const auto& attrs = f.terminal.presented_attrs().back().at(24);
  EXPECT_EQ(attrs[14], 0x0F) << "the label in white on the prompt's background";
  EXPECT_EQ(attrs[15], 0x1F) << "field colour while editing";
  EXPECT_EQ(attrs[15 + 36], 0x1F);
}

// Every dialogue of the bottom row covers the whole row: the bar's words
// must not show beside a question or after a message (" <G>lobal or
// <L>ocal search? G nd, <F>ind, ..." was seen).
struct BottomRowCase {
  const char* name;
  // A plain function pointer: the lambdas below convert to it because they capture nothing.
  void (*run)(dialogs::Prompts&);
  int text_columns;  // the dialogue's own text from column 1
};

class BottomRowTest : public PromptsTest, public ::testing::WithParamInterface<BottomRowCase> {};

TEST_P(BottomRowTest, TheRestOfTheRowIsBlankInThePromptColour) {
  f.palette().PromptColour = 0x4E;  // unlike the bar (0x70) and the text (0x07)
  // One pair of keys serves all four dialogues. The message, the choice and the field end at the
  // Esc; the yes/no question ignores it and takes the Enter.
  f.terminal.Push(Plain(27));
  f.terminal.Push(Plain(13));
  GetParam().run(prompts);
  const std::string row = BottomRowWhileWaiting();
  const auto& attrs = f.terminal.presented_attrs().back().at(24);
  const int from = GetParam().text_columns;
  // The count of text columns is also the index of the first cell after the text, so nothing is
  // added or subtracted.
  EXPECT_EQ(row.substr(static_cast<std::size_t>(from)), std::string(80 - from, ' ')) << row;
  for (int x = from; x < 80; ++x) {
    EXPECT_EQ(attrs[static_cast<std::size_t>(x)], 0x4E) << "column " << x + 1;
  }
}

// The numbers are the lengths of the dialogues' own text: 34 for the message with its ending, 33
// and 31 for the two questions, and 15 + 37 = 52 for the label with its field.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, BottomRowTest,
    ::testing::Values(
        BottomRowCase{"message", [](dialogs::Prompts& p) { p.ShowMessage("Printer not ready"); },
                      34},
        BottomRowCase{"yes_no", [](dialogs::Prompts& p) { p.AskYesNo("Pause after each page"); },
                      33},
        BottomRowCase{"choice",
                      [](dialogs::Prompts& p) {
                        p.AskChoice(" <G>lobal or <L>ocal search? G ", {13, 27, 'G', 'L'});
                      },
                      31},
        BottomRowCase{"field", [](dialogs::Prompts& p) { p.PromptLine("Text to find: ", ""); },
                      52}),
    [](const ::testing::TestParamInfo<BottomRowCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quire::testing

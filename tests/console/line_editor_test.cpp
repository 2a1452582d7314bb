/*
 * Drives the console's text field with scripted keys and checks the text it returns, the key that
 * ended it and what the screen showed. Keys are queued before the call, since EditField and
 * InputField return only at an ending key. The terminal records a screen before each key is read,
 * so record 0 is the field as it opened and record i shows the effect of key i - 1. Insert mode
 * belongs to the console and outlasts a field, so a fresh fixture is what gives a test a known
 * start. The last tests cover case folding and the characters a field accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

constexpr int kFieldX = 11;
constexpr int kFieldY = 20;

struct Edit {
  std::string result;
  uint8_t end_key = 0;
  bool extended = false;
};

// Passes max_len as both the width and the capacity, so a text edited through this helper never
// scrolls. Tests of scrolling call EditField themselves.
Edit RunEdit(ConsoleFixture& f, std::string_view initial, int max_len,
             const std::vector<Key>& keys) {
  for (const Key& k : keys) f.terminal.Push(k);
  Edit e;
  e.result = f.console.EditField(kFieldX, kFieldY, max_len, max_len, initial, e.end_key);
  // The code alone does not tell an extended key from a plain one with the same code, so the flag
  // is taken along with it.
  e.extended = f.console.ExtendedKey();
  return e;
}

// The field's cells on the screen.
std::string FieldOnScreen(const ConsoleFixture& f, int max_len) {
  // Columns count from 1 and string indexes from 0: column 11 is index 10.
  return f.Row(kFieldY).substr(kFieldX - 1, static_cast<std::size_t>(max_len));
}

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  // char may be signed, so the cast keeps a code above 127 from turning negative on the way.
  for (char c : text) keys.push_back(Plain(static_cast<uint8_t>(c)));
  return keys;
}

// Joins pieces of a key script. The left side is taken by value and grown, so neither operand
// changes.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Key kEnterKey = Plain(kEnter);
const Key kEscKey = Plain(kEsc);

// A case's keys must finish with an ending key. A Key with code 0 carries in its third member a
// character that has no code in the code page.
struct EditCase {
  const char* name;
  std::string initial;
  int max_len;
  std::vector<Key> keys;
  std::string expected;
  int beeps = 0;  // one for each character refused
};

class EditFieldKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldKeys, GiveTheExpectedText) {
  const EditCase& c = GetParam();
  // A new console for each case starts in insert mode, so a single Ins in a script switches to
  // overwriting.
  ConsoleFixture f;
  const Edit e = RunEdit(f, c.initial, c.max_len, c.keys);
  EXPECT_EQ(e.result, c.expected);
  EXPECT_EQ(f.terminal.pending_keys(), 0u) << "the edit ended at the last key";
  EXPECT_EQ(f.terminal.beep_count(), c.beeps);
  // Whatever happened, the field on the screen shows the text.
  const std::string shown = FieldOnScreen(f, c.max_len);
  // The text padded with blanks to max_len must equal the field's cells, which catches leftovers
  // of a longer text, such as the old last character after a deletion.
  EXPECT_EQ(shown,
            e.result + std::string(static_cast<std::size_t>(c.max_len) - e.result.size(), ' '))
      << f.Screen();
}

// An accepted character as the very first key replaces the proposed text; an editing key or a
// refused character keeps it. That is why cases that change the given text begin with a key such
// as Home, End or Left. In a full field the cursor stays on the last character, so overwriting
// abcde with f and then g gives abcdg.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditFieldKeys,
    ::testing::Values(
        EditCase{"FirstLetterReplaces", "hello", 10, Typed("x") + std::vector{kEnterKey}, "x"},
        EditCase{"FirstBlankReplaces", "hello", 10, Typed(" a") + std::vector{kEnterKey}, " a"},
        EditCase{"EndFirstKeeps", "hello", 10,
                 std::vector{Extended(kEnd)} + Typed("x") + std::vector{kEnterKey}, "hellox"},
        EditCase{"RightFirstKeeps", "hello", 10,
                 std::vector{Extended(kRight)} + Typed("x") + std::vector{kEnterKey}, "hellox"},
        EditCase{
            "BackspaceFirstKeeps", "hello", 10,
            std::vector{Plain(kBackspace), Plain(kBackspace)} + Typed("p") + std::vector{kEnterKey},
            "help"},
        EditCase{"DelFirstKeeps", "hello", 10,
                 std::vector{Extended(kDel), Extended(kHome), Extended(kDel), kEnterKey}, "ello"},
        EditCase{"RefusedFirstKeyKeeps", "ab", 10, Typed("~c") + std::vector{kEnterKey}, "abc", 1},
        EditCase{"EnterAtOnce", "hello", 10, {kEnterKey}, "hello"},
        EditCase{"EmptyAnswer", "hello", 10,
                 std::vector{Extended(kHome)} + std::vector<Key>(5, Extended(kDel)) +
                     std::vector{kEnterKey},
                 ""},
        EditCase{"EscRestores", "hello", 10,
                 Typed("xyz") + std::vector{Extended(kLeft), Plain(kBackspace), kEscKey}, "hello"},
        EditCase{"InsertAtAFullFieldIsRefused", "", 5, Typed("abcdefg") + std::vector{kEnterKey},
                 "abcde", 2},
        EditCase{"InsertInsideAFullFieldIsRefused", "abcde", 5,
                 std::vector{Extended(kHome)} + Typed("x") + std::vector{kEnterKey}, "abcde", 1},
        EditCase{"OverwriteKeepsReplacingTheLastCell", "", 5,
                 std::vector{Extended(kIns)} + Typed("abcdefg") + std::vector{kEnterKey}, "abcdg"},
        EditCase{"OverwriteInside", "abcd", 10,
                 std::vector{Extended(kIns), Extended(kHome), Extended(kRight)} + Typed("XY") +
                     std::vector{kEnterKey},
                 "aXYd"},
        EditCase{"EndOnAFullFieldStaysOnTheLastCharacter", "abcde", 5,
                 std::vector{Extended(kEnd), Extended(kIns)} + Typed("x") + std::vector{kEnterKey},
                 "abcdx"},
        EditCase{
            "LeftAtTheStartDoesNothing", "ab", 10,
            std::vector{Extended(kHome), Extended(kLeft)} + Typed("x") + std::vector{kEnterKey},
            "xab"},
        EditCase{
            "RightAtTheEndDoesNothing", "ab", 10,
            std::vector{Extended(kRight), Extended(kRight)} + Typed("x") + std::vector{kEnterKey},
            "abx"},
        EditCase{
            "InsertInTheMiddle", "abc", 10,
            std::vector{Extended(kHome), Extended(kRight)} + Typed("xy") + std::vector{kEnterKey},
            "axybc"},
        EditCase{"BackspaceInTheMiddle", "abcd", 10,
                 std::vector{Extended(kLeft), Extended(kLeft), Plain(kBackspace), kEnterKey},
                 "acd"},
        EditCase{"BackspaceAtTheStartDoesNothing", "abcd", 10,
                 std::vector{Extended(kHome), Plain(kBackspace), kEnterKey}, "abcd"},
        // Code page 437 letters and graphics go in as their codes; the tilde
        // (no line can hold it), 127 and a character the code page lacks
        // are refused with a beep; a control code does nothing.
        EditCase{"EveryCharacterALineHoldsGoesIn", "", 10,
                 std::vector{Plain(0x81), Plain(0x82), Plain(0xAB), Plain(0xE1), Plain(0xC4),
                             Plain(0xFF), Plain('}'), Plain(' '), Plain(7), kEnterKey},
                 "\x81\x82\xAB\xE1\xC4\xFF} "},
        EditCase{"TildeAndCharactersTheCodePageLacksBeep", "", 10,
                 std::vector{Plain('a'), Plain('~'), Plain(127), Key{0, false, U'\u20AC'},
                             Key{0, false, U'\U0001F600'}, Plain('b'), kEnterKey},
                 "ab", 4},
        EditCase{"ARefusedFirstCharacterKeepsTheProposal", "hello", 10,
                 std::vector{Key{0, false, U'\u20AC'}, Plain('!'), kEnterKey}, "hello!", 1},
        EditCase{"OtherExtendedKeysDoNothing", "ab", 10,
                 std::vector{Extended(kF1), Extended(kPgUp), Extended('A')} + Typed("c") +
                     std::vector{kEnterKey},
                 "abc"},
        EditCase{"LettersHAndPAreText", "", 10, Typed("HP") + std::vector{kEnterKey}, "HP"}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) {
      // googletest accepts only letters, digits and underscores here, and no name twice, so the
      // case names are written as single words.
      return std::string(param_info.param.name);
    });

// Up and Down have the scan codes 72 and 80, which as plain codes are the letters H and P. The
// script types those letters, and then the codes of Enter and Esc as extended keys, to show that
// the field looks at the flag and not just at the code.
TEST(EditField, EndsOnEnterEscUpAndDownOnly) {
  struct Case {
    Key key;
    bool extended;
  };
  for (const Case& c : {Case{Plain(kEnter), false}, Case{Plain(kEsc), false},
                        Case{Extended(kUp), true}, Case{Extended(kDown), true}}) {
    ConsoleFixture f;
    const Edit e =
        RunEdit(f, "abc", 10, {Plain('H'), Plain('P'), Extended(kEnter), Extended(kEsc), c.key});
    EXPECT_EQ(e.end_key, c.key.code);
    EXPECT_EQ(e.extended, c.extended);
    // H is the first key typed and so replaces abc; only Esc brings the proposal back.
    EXPECT_EQ(e.result, c.key == Plain(kEsc) ? "abc" : "HP");
  }
}

// The text goes from abc to xabc and then xabcy, which fills the field, so the cursor rests on the
// y in column 15. Backspace removes the c before the cursor and moves it to 14, still on the y;
// Del then removes the y and leaves xab.
TEST(EditField, CursorFollowsTheEditingPosition) {
  struct Step {
    Key key;
    int column;  // the cursor's column after the key
  };
  // Field from column 11, 5 cells, pre-filled "abc".
  const std::vector<Step> steps = {
      {Extended(kEnd), 14},    {Extended(kLeft), 13}, {Extended(kHome), 11}, {Extended(kLeft), 11},
      {Plain('x'), 12},        {Extended(kEnd), 15},  {Plain('y'), 15},      {Extended(kRight), 15},
      {Plain(kBackspace), 14}, {Extended(kDel), 14},  {Plain(kEnter), 14},
  };
  ConsoleFixture f;
  for (const Step& s : steps) f.terminal.Push(s.key);
  uint8_t end_key = 0;
  const std::string result = f.console.EditField(kFieldX, kFieldY, 5, 5, "abc", end_key);
  const auto& cursors = f.terminal.presented_cursors();
  // One screen for each key read: the first comes before any key, and the closing Enter adds none
  // after it.
  ASSERT_EQ(cursors.size(), steps.size());
  EXPECT_EQ(cursors[0].column, 14) << "behind the text at the start";
  // Screen i is compared with step i - 1, whose key was the last one read before it was drawn.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_EQ(cursors[i].column, steps[i - 1].column) << "after step " << i - 1;
    EXPECT_EQ(cursors[i].row, kFieldY);
  }
  EXPECT_EQ(result, "xab");
}

TEST(EditField, FirstTypedKeyBlanksTheWholeField) {
  ConsoleFixture f;
  f.terminal.Push(Plain('z'));
  f.terminal.Push(Plain(kEnter));
  uint8_t end_key = 0;
  f.console.EditField(kFieldX, kFieldY, 8, 8, "proposed", end_key);
  const auto& rows = f.terminal.presented_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][kFieldY - 1].substr(kFieldX - 1, 8), "proposed");
  // Nine cells are compared, the z, the seven blanks that erase the proposal and the cell after
  // the field.
  EXPECT_EQ(rows[1][kFieldY - 1].substr(kFieldX - 1, 9), "z        ");
  EXPECT_EQ(f.terminal.presented_cursors()[1].column, kFieldX + 1);
}

// A field of 5 cells that holds 12 characters: the text scrolls sideways
// under the cursor, and a thirteenth character is refused with a beep
// (names were once cut at the field's width in silence).
struct ScrollStep {
  Key key;
  std::string shown;  // the field's 5 cells after the key
  int column;         // the cursor's column after it
};

// The cursor needs a cell behind the text, so five characters no longer fit in five cells: after e
// the window starts at b and the cursor stands in column 15. Moving left scrolls only when the
// cursor is already in the field's first cell.
TEST(EditField, ALongerTextScrollsSidewaysAndTheCapacityBeeps) {
  const std::vector<ScrollStep> steps = {
      {Plain('a'), "a    ", 12},
      {Plain('b'), "ab   ", 13},
      {Plain('c'), "abc  ", 14},
      {Plain('d'), "abcd ", 15},
      {Plain('e'), "bcde ", 15},  // the window follows the cursor
      {Plain('f'), "cdef ", 15},
      {Extended(kHome), "abcde", 11},
      {Extended(kRight), "abcde", 12},
      {Extended(kEnd), "cdef ", 15},
      {Plain(kBackspace), "bcde ", 15},
      {Extended(kLeft), "bcde ", 14},
      {Extended(kLeft), "bcde ", 13},
      {Extended(kLeft), "bcde ", 12},
      {Extended(kLeft), "bcde ", 11},
      {Extended(kLeft), "abcde", 11},  // and back, a character at a time
  };
  ConsoleFixture f;
  for (const ScrollStep& s : steps) f.terminal.Push(s.key);
  // The last Left put the cursor before the a, so these go in ahead of abcde.
  f.terminal.PushText("ghijklmnop");  // 15 typed in all, at position 1
  f.terminal.Push(Plain(kEnter));
  uint8_t end_key = 0;
  // Width 5 and capacity 12 are separate arguments; the first governs scrolling, the second
  // refusal.
  const std::string result = f.console.EditField(kFieldX, kFieldY, 5, 12, "", end_key);
  const auto& rows = f.terminal.presented_rows();
  const auto& cursors = f.terminal.presented_cursors();
  // Record 0 precedes the first key, hence i + 1. The checked at() makes a missing screen fail the
  // test instead of reading past the end.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(rows.at(i + 1).at(kFieldY - 1).substr(kFieldX - 1, 5), steps[i].shown)
        << "after step " << i;
    EXPECT_EQ(cursors.at(i + 1).column, steps[i].column) << "after step " << i;
  }
  EXPECT_EQ(result, "ghijklmabcde") << "12 kept, the rest refused";
  // Five characters were there, so the seven from g to m fit, and n, o and p beep once each.
  EXPECT_EQ(f.terminal.beep_count(), 3);
}

// Overwriting never makes the text longer than the field: e, f, g and h land on the fifth place in
// turn, and h is what remains. In insert mode the same keys would be refused there.
TEST(EditField, OverwritingAFullFieldNeverBeeps) {
  ConsoleFixture f;
  const Edit e =
      RunEdit(f, "", 5, std::vector{Extended(kIns)} + Typed("abcdefgh") + std::vector{kEnterKey});
  EXPECT_EQ(e.result, "abcdh") << "the last place keeps being replaced";
  EXPECT_EQ(f.terminal.beep_count(), 0);
}

// The capacity of 8 decides the cut, not the width of 5.
TEST(EditField, ATextLongerThanTheCapacityIsCutToIt) {
  ConsoleFixture f;
  f.terminal.Push(Plain(kEnter));
  uint8_t end_key = 0;
  EXPECT_EQ(f.console.EditField(kFieldX, kFieldY, 5, 8, "abcdefghijk", end_key), "abcdefgh");
}

TEST(EditField, DeleteErasesTheOldLastCharacter) {
  ConsoleFixture f;
  // Dots around the field show how far it draws: its six cells must end up as text or blanks, and
  // the seventh must still be a dot.
  f.console.PutString(1, kFieldY, 0x07, std::string(80, '.'));
  const Edit e = RunEdit(f, "abcd", 6, {Extended(kHome), Extended(kDel), Plain(kEnter)});
  EXPECT_EQ(e.result, "bcd");
  EXPECT_EQ(f.Row(kFieldY).substr(kFieldX - 1, 7), "bcd   .") << "the field's cells, and no more";
}

// The typed wxyz takes four cells and the restored ab only two, so the rest has to be blanked to
// get rid of yz. The last field cell, column 16, therefore has the field's attribute, while column
// 17 keeps the screen's.
TEST(EditField, EscRedrawsTheInitialTextWithBlanksToTheEnd) {
  ConsoleFixture f;
  f.console.SetOutputAttr(0x1F);
  const Edit e = RunEdit(f, "ab", 6, {Plain('w'), Plain('x'), Plain('y'), Plain('z'), Plain(kEsc)});
  EXPECT_EQ(e.result, "ab");
  EXPECT_EQ(e.end_key, kEsc);
  EXPECT_EQ(f.Row(kFieldY).substr(kFieldX - 1, 7), "ab     ");
  EXPECT_EQ(f.Attr(kFieldX + 5, kFieldY), 0x1F);
  EXPECT_EQ(f.Attr(kFieldX + 6, kFieldY), 0x07) << "nothing beyond the field";
}

// EditField takes its position relative to the window, while the fixture's Char and Attr count
// from the top of the screen.
TEST(EditField, WritesInOutputAttrInTheConsoleWindow) {
  ConsoleFixture f;
  f.console.SetWindow(1, 2, 80, 24);
  f.console.SetOutputAttr(0x4E);
  const Edit e = RunEdit(f, "", 5, {Plain('a'), Plain(kEnter)});
  EXPECT_EQ(e.result, "a");
  EXPECT_EQ(f.Char(kFieldX, kFieldY + 1), 'a') << "window row 20 is screen row 21";
  EXPECT_EQ(f.Attr(kFieldX, kFieldY + 1), 0x4E);
}

// All three edits run on one console. The first Ins turns insert mode off, so in the second edit x
// replaces the a; the second Ins turns it on again, and x goes in before the a.
TEST(EditField, InsertModeIsKeptBetweenFields) {
  ConsoleFixture f;
  EXPECT_TRUE(f.console.InsertMode());
  EXPECT_EQ(RunEdit(f, "abc", 10, {Extended(kIns), Plain(kEnter)}).result, "abc");
  EXPECT_FALSE(f.console.InsertMode());
  EXPECT_EQ(RunEdit(f, "abc", 10, {Extended(kHome), Plain('x'), Plain(kEnter)}).result, "xbc")
      << "overwriting in the next field";
  EXPECT_EQ(
      RunEdit(f, "abc", 10, {Extended(kIns), Extended(kHome), Plain('x'), Plain(kEnter)}).result,
      "xabc");
  EXPECT_TRUE(f.console.InsertMode());
}

TEST(EditField, SetsTheUnderlineCursor) {
  for (bool colour : {true, false}) {
    ConsoleFixture f(25, colour, colour);
    // Hidden beforehand, so that a visible cursor in the first screen can only come from the edit
    // itself.
    f.console.HideCursor();
    RunEdit(f, "", 5, {Plain(kEnter)});
    // The scan lines depend on the display: 6 to 7 with colour, 12 to 13 without.
    EXPECT_EQ(f.console.state().cursor_shape, colour ? (CursorShape{6, 7}) : (CursorShape{12, 13}));
    EXPECT_TRUE(f.terminal.presented_cursors()[0].visible);
  }
}

// The seven characters of the label take columns 1 to 7 and the ten cells of the field columns 8
// to 17, so index 17 of the row is the first cell that must stay untouched.
TEST(InputField, ShowsLabelAndFieldInTheirColoursThenNormalOnes) {
  struct Case {
    bool colour;
    uint8_t field_attr;
  };
  for (const Case& c : {Case{true, 0x1F}, Case{false, 0x70}}) {
    ConsoleFixture f(25, c.colour, c.colour);
    // The label keeps only the background, 3, and takes the bright white foreground: 0xB4 becomes
    // 0x3F. The field's own colours depend only on whether the display has colour.
    f.console.SetOutputAttr(0xB4);  // bit 7 set: the label clears it
    f.terminal.PushText("abc");
    f.terminal.Push(Plain(kEnter));
    std::string text = "old";
    uint8_t end_key = 0;
    f.console.InputField(1, 25, 10, 10, " Name: ", text, end_key);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(end_key, kEnter);

    // The first recorded screen shows the prompt while it is being edited; screen row 25 has index
    // 24.
    const auto& while_editing = f.terminal.presented_rows()[0][24];
    const auto& attrs = f.terminal.presented_attrs()[0][24];
    EXPECT_EQ(while_editing.substr(0, 18), " Name: old        ");
    EXPECT_EQ(attrs[0], 0x3F) << "bright white on the prompt's background";
    EXPECT_EQ(attrs[6], 0x3F);
    EXPECT_EQ(attrs[7], c.field_attr);
    EXPECT_EQ(attrs[16], c.field_attr);
    EXPECT_EQ(attrs[17], 0x07);

    EXPECT_EQ(f.Row(25).substr(0, 18), " Name: abc        ");
    // After the edit, label and field are both redrawn in the attribute set before the call, bit 7
    // included.
    for (int x = 1; x <= 17; ++x) EXPECT_EQ(f.Attr(x, 25), 0xB4) << "column " << x;
    EXPECT_EQ(f.console.OutputAttr(), 0xB4);
  }
}

// The label takes columns 3 and 4 and the field columns 5 to 10. While typing, the 13 characters
// scroll to keep the cursor in view; afterwards the first six are shown again, though the whole
// answer is returned.
TEST(InputField, ALongAnswerIsShownFromItsStartWithinTheField) {
  ConsoleFixture f;
  f.console.PutString(1, 10, 0x07, std::string(80, '.'));
  f.terminal.PushText("0123456789abc");
  f.terminal.Push(Plain(kEnter));
  std::string text;
  uint8_t end_key = 0;
  f.console.InputField(3, 10, 6, 40, "> ", text, end_key);
  EXPECT_EQ(text, "0123456789abc");
  EXPECT_EQ(f.Row(10).substr(0, 12), "..> 012345..") << "never past the field";
}

// text serves as both proposal and result, so after Esc it must hold what it held before the call.
TEST(InputField, EscGivesBackTheText) {
  ConsoleFixture f;
  f.terminal.PushText("zz");
  f.terminal.Push(Plain(kEsc));
  std::string text = "kept";
  uint8_t end_key = 0;
  f.console.InputField(3, 10, 6, 6, "> ", text, end_key);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(end_key, kEsc);
  EXPECT_EQ(f.Row(10).substr(2, 9), "> kept   ");
}

TEST(UpperCase, ChangesOnlyAToZ) {
  struct Case {
    std::string in, out;
  };
  // The literals are split after \x81 because b and e are hexadecimal digits and would be read as
  // part of the escape. The backquote and the brace are the neighbours of a and z, which checks
  // both ends of the range.
  for (const Case& c : {Case{"", ""}, Case{"abc XYZ 123", "ABC XYZ 123"},
                        Case{"caf\x82 na\x8Bve \x81"
                             "ber",
                             "CAF\x82 NA\x8BVE \x81"
                             "BER"},
                        Case{"`az{", "`AZ{"}, Case{"\xA4\xA0\x87", "\xA4\xA0\x87"}}) {
    EXPECT_EQ(Console::UpperCase(c.in), c.out) << c.in;
  }
  // The result holds at most 255 characters; the rest of a longer text is dropped.
  EXPECT_EQ(Console::UpperCase(std::string(300, 'q')), std::string(255, 'Q'));
}

// Key codes fold by the same rule, scan codes included: Ctrl-PgDn (118)
// becomes 86.
TEST(FoldCase, ChangesOnlyAToZ) {
  // The counter is an int, as a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int code = 0; code < 256; ++code) {
    const int expected = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    EXPECT_EQ(FoldCase(static_cast<uint8_t>(code)), expected) << code;
  }
  // Evaluated while compiling, so FoldCase has to stay constexpr.
  static_assert(FoldCase(kCtrlPgDn) == 86);
}

// The codes from 128 up count as text, since the code page has letters and graphics there.
TEST(FieldChars, AreEveryCharacterButControlsTildeAndDelete) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Console::IsFieldChar(static_cast<uint8_t>(code)),
              code >= 32 && code != 126 && code != 127)
        << code;
  }
}

}  // namespace
}  // namespace quire::console::testing

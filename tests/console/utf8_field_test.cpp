// The field editor over UTF-8: characters of any script, laid out by their
// columns, edited a grapheme cluster at a time.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace quire::console::testing {
namespace {

constexpr int kFieldX = 11;
constexpr int kFieldY = 20;

std::vector<Key> Typed(std::string_view utf8) { return KeysTyping(utf8); }

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Row y of the last screen presented, as UTF-8, without its trailing blanks.
std::string PresentedRow(const ConsoleFixture& f, int y) {
  std::string row =
      f.terminal.PresentedUnicode(static_cast<std::size_t>(f.terminal.present_count() - 1), y - 1);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

const Key kEnterKey = Plain(kEnter);
const Key kHomeKey = Extended(kHome);
const Key kLeftKey = Extended(kLeft);
const Key kInsKey = Extended(kIns);
const Key kBackspaceKey = Plain(kBackspace);

struct Utf8Case {
  const char* name;
  std::string initial;
  int capacity;
  std::vector<Key> keys;
  std::string expected;
  int column;  // the cursor's at the end
  int beeps = 0;
  Key end = kEnterKey;  // follows the keys
};

const Utf8Case kCases[] = {
    {"Cyrillic", "", 10, Typed("привет"), "привет", 17},
    {"wide characters take two columns", "", 10, Typed("日本語"), "日本語", 17},
    {"an emoji takes two columns", "", 10, Typed("😀a"), "😀a", 14},
    {"code page 437 codes go in as their glyphs",
     "",
     10,
     {Plain(0x82), Plain(0xE1), Plain(0xAB)},
     "\u00E9\u00DF\u00BD",
     14},
    {"the tilde and the euro sign go in", "", 10, Typed("~€"), "~€", 13},
    {"controls are refused",
     "ab",
     10,
     {Key{0, false, U'\u0085'}, Plain(127), Key{0, false, char32_t{0xD800}}},
     "ab",
     13,
     3},
    {"a combining mark joins its letter: Left skips both", "", 10,
     Typed("e\u0301x") + std::vector{kLeftKey, kLeftKey} + Typed("a"), "ae\u0301x", 12},
    {"Backspace deletes a wide character whole", "", 10,
     Typed("日本語") + std::vector{kBackspaceKey}, "日本", 15},
    {"Backspace deletes a letter with its mark", "", 10,
     Typed("ae\u0301") + std::vector{kBackspaceKey}, "a", 12},
    {"Backspace deletes an emoji with its skin tone", "", 10,
     Typed("a👍🏽") + std::vector{kBackspaceKey}, "a", 12},
    {"Left over wide characters, then Del", "", 10,
     Typed("日本語") + std::vector{kLeftKey, kLeftKey, Extended(kDel)}, "日語", 13},
    {"inserting before a wide character", "", 10,
     Typed("日本") + std::vector{kHomeKey, Extended(kRight)} + Typed("ж"), "日ж本", 14},
    {"a full field refuses the next character", "", 3, Typed("абвг"), "абв", 14, 1},
    {"a full field refuses a mark too", "", 1, Typed("e\u0301"), "e", 12, 1},
    {"overwrite replaces a whole wide character", "日本語", 10,
     std::vector{kInsKey, kHomeKey} + Typed("a") + std::vector{kInsKey}, "a本語", 12},
    {"overwrite joins a mark instead of replacing", "ab", 10,
     std::vector{kHomeKey, Extended(kRight), kInsKey} + Typed("\u0301") + std::vector{kInsKey},
     "a\u0301b", 12},
    {"overwrite at the end of a full field is refused",
     "абв",
     3,
     {kInsKey, Extended(kEnd), Plain('x'), kInsKey},
     "абв",
     14,
     1},
    {"the first typed character replaces the proposal", "мир", 10, Typed("д"), "д", 12},
    {"an editing key first keeps the proposal", "мир", 10, {kBackspaceKey}, "ми", 13},
    {"Esc gives back the proposal", "мир", 10, Typed("дом"), "мир", 14, 0, Plain(kEsc)},
    {"a proposal longer than the capacity is cut to it", "日本語テキスト", 4, {}, "日本語テ", 19},
};

TEST(EditUtf8Field, KeysGiveTheTextAndCursorExpected) {
  for (const Utf8Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture f;
    for (const Key& k : c.keys) f.terminal.Push(k);
    f.terminal.Push(c.end);
    uint8_t end_key = 0;
    const std::string result =
        f.console.EditUtf8Field(kFieldX, kFieldY, 20, c.capacity, c.initial, end_key);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(end_key, c.end.code);
    f.console.Present();  // the field as the last key left it
    EXPECT_EQ(f.terminal.pending_keys(), 0u);
    EXPECT_EQ(f.terminal.beep_count(), c.beeps);
    EXPECT_EQ(f.terminal.presented_cursors().back().column, c.column);
    EXPECT_EQ(f.terminal.presented_cursors().back().row, kFieldY);
    // Whatever happened, the field on the screen shows the text.
    EXPECT_EQ(PresentedRow(f, kFieldY), std::string(kFieldX - 1, ' ') + c.expected);
  }
}

// A field of 4 columns that holds 10 characters: it scrolls by columns, and
// keeps the whole wide character under the cursor in view.
TEST(EditUtf8Field, ScrollsByColumnsUnderTheCursor) {
  struct Step {
    Key key;
    std::string shown;  // the field's row, without trailing blanks
    int column;
  };
  const std::string pad(kFieldX - 1, ' ');
  const std::vector<Step> steps = {
      {Typed("日")[0], pad + "日", 13},
      {Typed("本")[0], pad + " 本", 14},  // half a wide character shows blank
      {Typed("語")[0], pad + " 語", 14},
      {kHomeKey, pad + "日本", 11},
      {Extended(kRight), pad + "日本", 13},
      {Extended(kRight), pad + "本語", 13},  // 語 whole in view
      {Extended(kEnd), pad + " 語", 14},
  };
  ConsoleFixture f;
  for (const Step& s : steps) f.terminal.Push(s.key);
  f.terminal.Push(kEnterKey);
  uint8_t end_key = 0;
  const std::string result = f.console.EditUtf8Field(kFieldX, kFieldY, 4, 10, "", end_key);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string row = f.terminal.PresentedUnicode(i + 1, kFieldY - 1);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, steps[i].shown) << "after step " << i;
    EXPECT_EQ(f.terminal.presented_cursors().at(i + 1).column, steps[i].column) << "step " << i;
  }
  EXPECT_EQ(result, "日本語");
}

// A field of one column cannot show a wide character: the cursor stays in
// it all the same, over a blank.
TEST(EditUtf8Field, AFieldOfOneColumnKeepsTheCursorInIt) {
  ConsoleFixture f;
  f.console.PutString(kFieldX - 1, kFieldY, 0x07, "|");
  for (const Key& k : Typed("日本")) f.terminal.Push(k);
  f.terminal.Push(kHomeKey);
  f.terminal.Push(Extended(kRight));
  f.terminal.Push(kEnterKey);
  uint8_t end_key = 0;
  EXPECT_EQ(f.console.EditUtf8Field(kFieldX, kFieldY, 1, 10, "", end_key), "日本");
  const auto& cursors = f.terminal.presented_cursors();
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    EXPECT_EQ(cursors[i].column, kFieldX) << "present " << i;
    EXPECT_EQ(f.terminal.presented_rows()[i][kFieldY - 1].substr(kFieldX - 2, 2), "| ")
        << "present " << i;
  }
}

TEST(InputUtf8Field, ShowsTheAnswerFromItsStartInTheNormalColours) {
  ConsoleFixture f;
  f.console.SetOutputAttr(0x30);
  for (const Key& k : Typed("日本語のテキスト")) f.terminal.Push(k);
  f.terminal.Push(kEnterKey);
  std::string text = "old";
  uint8_t end_key = 0;
  f.console.InputUtf8Field(1, kFieldY, 6, 20, " Find: ", text, end_key);
  EXPECT_EQ(text, "日本語のテキスト");
  // While typed, the field showed the text's end under the cursor, the
  // wide character cut by its left edge as a blank.
  std::string typed = f.terminal.PresentedUnicode(
      static_cast<std::size_t>(f.terminal.present_count() - 1), kFieldY - 1);
  EXPECT_EQ(typed.substr(0, 7 + 1 + 6 + 1), " Find:  スト ") << typed;
  f.console.Present();
  EXPECT_EQ(PresentedRow(f, kFieldY), " Find: 日本語");
  for (int x = 1; x <= 13; ++x) EXPECT_EQ(f.Attr(x, kFieldY), 0x30) << x;
}

TEST(InputUtf8Field, EscGivesBackTheText) {
  ConsoleFixture f;
  for (const Key& k : Typed("дом")) f.terminal.Push(k);
  f.terminal.Push(Plain(kEsc));
  std::string text = "мир";
  uint8_t end_key = 0;
  f.console.InputUtf8Field(1, kFieldY, 10, 20, " Find: ", text, end_key);
  EXPECT_EQ(text, "мир");
  EXPECT_EQ(end_key, kEsc);
}

}  // namespace
}  // namespace quire::console::testing

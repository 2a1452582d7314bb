/*
 * Checks what becomes of plain text, Markdown and rendered text on the way to stored content, and
 * the messages given on that way. ReadText and ReadMarkdown run the whole reading through
 * ReadManuscript, while StoreWhole starts at Store with a RenderedText made by hand, whose
 * characters carry offsets into the input so that messages can name a line and column. Characters
 * are replaced by what code page 437 can show, strings and lines are held to the reader's limits,
 * and BuildImage adds the limit on the stored size. The last tests cover how numbers and whole
 * reports are worded. Messages are mostly compared in full, so any change of wording shows up
 * here.
 */
#include "bind/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bind/image.h"
#include "bind/input_format.h"
#include "bind/messages.h"
#include "manuscript/manuscript.h"

namespace quire::bind {
namespace {

// One transliterator for all, as quire-bind has one for a run.
Transliterator& Shared() {
  // Built on the first call and kept until the program ends. Tests may run in any order or alone,
  // so none may depend on what an earlier one left in it.
  static Transliterator transliterator;
  return transliterator;
}

// The name "t.txt" is what the expected messages begin with. Without strict, a character that
// cannot be shown is replaced and warned about.
ReadResult ReadText(std::string_view text, bool strict = false) {
  return ReadManuscript(text, "t.txt", {InputFormat::kText, {}, {}, strict}, Shared());
}

// Formatted text is compared instead of the fields, so place, severity and wording are checked in
// one go, and a failure prints readable lines.
std::vector<std::string> Messages(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) out.push_back(Format(d));
  return out;
}

struct CharacterCase {
  const char* name;
  std::string written;  // UTF-8
  std::string stored;   // code page 437
};

class Characters : public ::testing::TestWithParam<CharacterCase> {};

// Replacement may give warnings or none, and this test does not count them; it insists only that
// none is an error.
TEST_P(Characters, AreKeptOrReplacedAsTheReaderCanShowThem) {
  const CharacterCase& c = GetParam();
  const ReadResult r = ReadText(c.written + "\n");
  // The message guards against an empty list, because a failed read without a diagnostic would
  // otherwise index nothing.
  ASSERT_TRUE(r.content) << (r.diagnostics.empty() ? "" : Format(r.diagnostics[0]));
  ASSERT_EQ(r.content->lines.size(), 1u);
  EXPECT_EQ(r.content->lines[0], c.stored);
  for (const Diagnostic& d : r.diagnostics) EXPECT_TRUE(d.warning) << Format(d);
}

// A Greek word is transliterated whole even if some of its letters have a code, as in "spiti",
// while a letter standing alone keeps its code. A capital that becomes two letters is "Zh" within
// a word and "ZH" alone. The suits, arrows, circle and note have codes that a stored line uses for
// switches, the tab or the line end, so other characters stand in for them. The fullwidth tilde
// first becomes a plain tilde and is then replaced like one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Characters,
    ::testing::Values(
        CharacterCase{"quotes", "\u201Ca\u201D \u2018b\u2019", "\"a\" 'b'"},
        CharacterCase{"dashes", "a \u2013 b \u2014 c", "a - b -- c"},
        CharacterCase{"hyphen", "long\u2010term", "long-term"},
        CharacterCase{"ellipsis", "wait\u2026", "wait..."},
        CharacterCase{"euro", "5 \u20AC", "5 EUR"},
        CharacterCase{"copyright_and_trademark", "\u00A9 Quire\u2122", "(C) QuireTM"},
        CharacterCase{"accent_code_page_437_lacks", "Erd\u0151s", "Erdos"},
        CharacterCase{"nearest_accented_letter", "\u1EBF", "\x88"},  // ế as ê
        CharacterCase{"code_page_437_kept", "caf\u00E9 na\u00EFve \u00BD \u00DF",
                      "caf\x82 na\x8Bve \xAB \xE1"},
        CharacterCase{"cyrillic", "\u0416\u0443\u043A \u0449\u0438", "Zhuk shchi"},
        CharacterCase{"cyrillic_capital_alone", "\u0416", "ZH"},
        CharacterCase{"greek_word", "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", "Ellenika"},
        CharacterCase{"greek_word_with_letters_code_page_437_has", "\u03C3\u03C0\u03AF\u03C4\u03B9",
                      "spiti"},
        CharacterCase{"greek_letters_alone", "\u03B1 = 2\u03C0", "\xE0 = 2\xE3"},
        CharacterCase{"micro", "5 \u03BCs", "5 \xE6s"},
        CharacterCase{"no_break_space", "a\u00A0b",
                      "a\xFF"
                      "b"},
        CharacterCase{"thin_and_narrow_spaces", "a\u2009b\u202Fc", "a b c"},
        CharacterCase{"zero_width_space", "a\u200Bb", "ab"},
        CharacterCase{"combining_accent", "e\u0301t\u00E9", "\x82t\x82"},
        CharacterCase{"emoji", "ok \U0001F642", "ok ?"},
        CharacterCase{"glyphs_of_control_codes", "\u2665\u2666\u2663\u2660\u25BA\u25C4\u25CB\u266A",
                      "<3<>CS\x1A\x1Bo\x0E"},
        CharacterCase{"tilde", "~/notes", "\xF7/notes"},
        CharacterCase{"tilde_from_icu", "\uFF5E", "\xF7"},
        CharacterCase{"rounded_and_heavy_frames", "\u256D\u2500\u256E\u2503\u2501",
                      "\xDA\xC4\xBF\xBA\xCD"},
        CharacterCase{"box_drawing_kept", "\u250C\u2500\u2510\u2502\u2514\u2518",
                      "\xDA\xC4\xBF\xB3\xC0\xD9"}),
    [](const ::testing::TestParamInfo<CharacterCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Replacements, OneWarningPerCharacterWithCountAndFirstPlace) {
  // In the second line the opening quote is at column 1, the closing one at 3 and the tilde at 12.
  // The tilde on the third line adds to the same count rather than giving a second warning.
  // Warnings come in the order of first places, and the emoji, four bytes in UTF-8, is one column.
  const ReadResult r =
      ReadText("plain\n\u201Ca\u201D and \u201Cb\u201D~\n~\u200B\u2009\U0001F642\n");
  ASSERT_TRUE(r.content);
  EXPECT_EQ(
      Messages(r.diagnostics),
      (std::vector<std::string>{
          "t.txt:2:1: warning: \u201C (U+201C) shown as \" (2 times)",
          "t.txt:2:3: warning: \u201D (U+201D) shown as \" (2 times)",
          "t.txt:2:12: warning: a tilde cannot be shown by the reader: shown as \u2248 (2 times)",
          "t.txt:3:2: warning: U+200B ZERO WIDTH SPACE left out",
          "t.txt:3:3: warning: U+2009 THIN SPACE shown as a blank",
          "t.txt:3:4: warning: \U0001F642 (U+1F642) has no form in code page 437: shown as ?",
      }));
}

TEST(Replacements, StrictMakesEachAnErrorAndWritesNothing) {
  // Each message also says what would be shown without strict. The alpha has a code of its own but
  // stands beside a beta, so it belongs to a word and is refused as well.
  const ReadResult r = ReadText("\u201Ca\u201D\n\u2665 ~ \u03B1\u03B2\n", true);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(Messages(r.diagnostics), (std::vector<std::string>{
                                         "t.txt:1:1: error: \u201C (U+201C) has no code page 437 "
                                         "form (without --strict: shown as \")",
                                         "t.txt:1:3: error: \u201D (U+201D) has no code page 437 "
                                         "form (without --strict: shown as \")",
                                         "t.txt:2:1: error: \u2665 (U+2665) is code 3, which a "
                                         "stored line reads as a control code "
                                         "(without --strict: shown as <3)",
                                         "t.txt:2:3: error: a tilde cannot be shown by the reader "
                                         "(without --strict: shown as \u2248)",
                                         "t.txt:2:5: error: \u03B1 (U+03B1) stands in a Greek "
                                         "word, which is transliterated (without --strict: "
                                         "shown as a)",
                                         "t.txt:2:6: error: \u03B2 (U+03B2) has no code page 437 "
                                         "form (without --strict: shown as b)",
                                     }));
}

// Strict is off here: a control character has no replacement and is refused either way. The bell
// is the fifth character of its line.
TEST(Replacements, ControlCharactersAreErrors) {
  const ReadResult r = ReadText("bell\a\n");
  EXPECT_FALSE(r.content);
  EXPECT_EQ(
      Messages(r.diagnostics),
      (std::vector<std::string>{"t.txt:1:5: error: control character U+0007 is not allowed"}));
}

// --- The header's strings and the limits -----------------------------------

RichText Placed(std::u32string_view s, uint32_t from) {
  // Characters get consecutive offsets from `from` on, which fits the input only while each takes
  // one byte there. The strings given here are plain ASCII for that reason.
  RichText text;
  for (char32_t ch : s) text.Append(ch, from++);
  return text;
}

// `input` must be the text that the offsets in `text` point into, since Store works out the line
// and column of a message from the two together.
StoreResult StoreWhole(const RenderedText& text, std::string_view input) {
  return Store(text, InputText(input), {"t.md", "t.md", false}, Shared());
}

// A text of `n` one-character lines, "a" to "z" over and over, each line
// its own line of the input.
std::pair<RenderedText, std::string> Lines(int n) {
  RenderedText text;
  std::string input;
  for (int i = 0; i < n; ++i) {
    // The offset is the size of the input before this line is added, so the character must be
    // placed before the input grows. Line i, counted from 0, starts at offset 2 * i.
    text.lines.push_back(Placed(std::u32string(1, U'a' + static_cast<char32_t>(i % 26)),
                                static_cast<uint32_t>(input.size())));
    input += static_cast<char>('a' + i % 26);
    input += '\n';
  }
  return {text, input};
}

TEST(Limits, TooManySectionsIsOneErrorWithTheNumbers) {
  // 150 lines leave every one of the 141 sections a line to start at.
  auto [text, input] = Lines(150);
  for (std::size_t k = 0; k < 141; ++k) text.sections.push_back({{}, k});
  const StoreResult r = StoreWhole(text, input);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(Messages(r.diagnostics),
            (std::vector<std::string>{
                "t.md:141: error: too many sections: the text has 141; a reader holds 140"}));
}

TEST(Limits, TooManyTitlesIsOneErrorWithTheNumbers) {
  auto [text, input] = Lines(60);
  for (std::size_t k = 0; k < 57; ++k)
    text.sections.push_back({Placed(U"T", static_cast<uint32_t>(2 * k)), k});
  const StoreResult r = StoreWhole(text, input);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(Messages(r.diagnostics),
            (std::vector<std::string>{
                "t.md:57: error: too many section titles: the text has 57; a reader holds 56"}));
}

// The message names the first line that does not fit and the full count, so the text has to be
// counted to its end even though the limit was passed long before.
TEST(Limits, TooManyLinesSaysHowMany) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "x\n";
  const ReadResult r = ReadText(input);
  EXPECT_FALSE(r.content);
  EXPECT_EQ(
      Messages(r.diagnostics),
      (std::vector<std::string>{
          "t.txt:16801: error: too many lines: the text has 20 000 lines; a reader holds 16 800"}));
}

TEST(Limits, TextTooLongSaysHowMuchToCut) {
  // Bytes 128 and up make literal lines that no token shortens: each line
  // stores its 74 characters, the literal mark and the carriage return.
  std::string input;
  for (int i = 0; i < 1000; ++i) {
    for (int k = 0; k < 74; ++k) input += "\u00E9";
    input += "\n";
  }
  const ReadResult r = ReadText(input);
  // Reading succeeds: a thousand lines are within the line limit, and the bytes needed are known
  // only once BuildImage has packed the text.
  ASSERT_TRUE(r.content);
  std::vector<Diagnostic> diagnostics;
  EXPECT_FALSE(BuildImage(*r.content, "t.txt", diagnostics));
  // 76 000 bytes, 11 488 too many; the carriage returns stay, so of the
  // other 75 000 about 16% must go.
  EXPECT_EQ(
      Messages(diagnostics),
      (std::vector<std::string>{
          "t.txt:849: error: the text needs 76 000 bytes; a reader holds 64 512: shorten it by "
          "about 16% (it is full from this line on)"}));
}

TEST(Limits, StringsLongerThanTheirFieldsAreCutWithAWarning) {
  auto [text, input] = Lines(3);
  std::string written = input;
  const auto place = [&](std::u32string_view s) {
    // Taken before the string is appended, so it is the offset of its first character.
    const auto from = static_cast<uint32_t>(written.size());
    for (char32_t ch : s) written += static_cast<char>(ch);
    written += '\n';
    return Placed(s, from);
  };
  // Five more than the 30 that fit, so the first character cut is at column 31.
  text.label = place(std::u32string(35, U'L'));
  text.sections.push_back({place(std::u32string(45, U'T')), 0});
  text.info_lines.push_back(
      place(std::u32string(58, U'I') + U"   "));  // only blanks cut: no warning
  const StoreResult r = StoreWhole(text, written);
  ASSERT_TRUE(r.content);
  // All three strings end up at exactly the length of their field, whether or not the cut was
  // worth a warning.
  EXPECT_EQ(r.content->bar_label, std::string(30, 'L'));
  EXPECT_EQ(r.content->titles, std::vector<std::string>{std::string(40, 'T')});
  EXPECT_EQ(r.content->info_lines, std::vector<std::string>{std::string(58, 'I')});
  EXPECT_EQ(Messages(r.diagnostics), (std::vector<std::string>{
                                         "t.md:4:31: warning: the bar label is 35 characters long, "
                                         "at most 30 fit: the rest is cut off",
                                         "t.md:5:41: warning: the section title is 45 characters "
                                         "long, at most 40 fit: the rest is cut off",
                                     }));
}

// The first wide line is reported with its own width, and the other two are folded into the same
// message with the greatest width, 97, not the last one's 85.
TEST(Limits, ManyWideLinesAreOneWarning) {
  const ReadResult r = ReadText("short\n" + std::string(81, 'a') + "\n" + std::string(97, 'b') +
                                "\n" + std::string(85, 'c') + "\n");
  ASSERT_TRUE(r.content);
  EXPECT_EQ(Messages(r.diagnostics),
            (std::vector<std::string>{
                "t.txt:2: warning: the line is 81 columns wide; 80 fit beside the left margin "
                "(2 more lines are wider, up to 97 columns: the reader scrolls sideways to "
                "them)"}));
}

// The reader shows, prints and writes 255 characters of a line with its
// margin, and no more: a longer line is refused rather than cut in silence
// (a 303-character line once bound with a warning that promised the
// reader would scroll to it, and lost its end everywhere).
struct ReachCase {
  // The expected messages also decide whether content is expected, so a row needs no flag for it.
  const char* name;
  InputFormat format;
  std::string text;
  std::vector<std::string> messages;
};

class Reach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(Reach, ALineTheReaderCannotShowWholeIsAnError) {
  const ReachCase& c = GetParam();
  const ReadResult r = ReadManuscript(c.text, "t", {c.format, {}, {}, false}, Shared());
  EXPECT_EQ(Messages(r.diagnostics), c.messages);
  // A warning keeps the content and an error drops it. The word "error" in the first expected
  // message tells which one the row is about.
  EXPECT_EQ(r.content.has_value(),
            c.messages.empty() || c.messages[0].find("error") == std::string::npos);
}

// At a margin of 0 the limit is 255: that many characters give a warning, one more an error.
// Further lines that are too long are counted in the first message. Markdown has a margin of 2 by
// default, which leaves 253, and the code block is set in by two more blanks, so its 300
// characters make 302. The four blanks that mark the block in the source are not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reach,
    ::testing::Values(
        ReachCase{"just_fits",
                  InputFormat::kText,
                  std::string(255, 'a') + "\n",
                  {"t:1: warning: the line is 255 columns wide; 80 fit beside the left margin"}},
        ReachCase{
            "one_over",
            InputFormat::kText,
            "short\n" + std::string(256, 'a') + "\n" + std::string(300, 'b') + "\n",
            {"t:2: error: the line is 256 characters long; the reader shows, prints and writes 255 "
             "of a "
             "line beside a margin of 0: break it into shorter lines (1 more line is too long)"}},
        // No warning then promises that the reader scrolls to the line.
        ReachCase{"a_code_block_line",
                  InputFormat::kMarkdown,
                  "# T\n\n    " + std::string(300, 'c') + "\n",
                  {"t:3: error: the line is 302 characters long; the reader shows, prints and "
                   "writes 253 of a "
                   "line beside a margin of 2: break it into shorter lines"}}),
    [](const ::testing::TestParamInfo<ReachCase>& param_info) {
      return std::string(param_info.param.name);
    });

// --- The Info box ------------------------------------------------------------

TEST(DefaultInfo, SaysWhatTheTextIsAndWhereItCameFrom) {
  // The form feed starts the second section, so three lines make two sections. The given name
  // heads the box, and of the path only the file's own name is shown.
  const ReadResult r =
      ReadManuscript("one\n\ftwo\nthree\n", "docs/notes.txt",
                     {InputFormat::kText, std::string("My notes"), {}, false}, Shared());
  ASSERT_TRUE(r.content);
  EXPECT_EQ(
      r.content->info_lines,
      (std::vector<std::string>{"My notes", "", "Bound by quire-bind from notes.txt",
                                "3 lines in 2 sections", "", "Press any key to close this box."}));
}

// A single @info line replaces the whole default text; nothing is added to it.
TEST(DefaultInfo, OnlyWhenTheTextHasNone) {
  const ReadResult r =
      ReadManuscript("@info Ours\ntext\n", "s.qm", {InputFormat::kSource, {}, {}, false}, Shared());
  ASSERT_TRUE(r.content);
  EXPECT_EQ(r.content->info_lines, std::vector<std::string>{"Ours"});
}

// --- Markdown, laid out by what the reader shows ---------------------------------

ReadResult ReadMarkdown(std::string_view text, std::optional<int> margin = {}) {
  return ReadManuscript(text, "docs/t.md", {InputFormat::kMarkdown, {}, margin, false}, Shared());
}

// A badge before the first heading makes an introduction, titled by the
// label, which is that heading: the one long title is cut in two places of
// the menu and told once.
TEST(MarkdownStored, ATitleCutInTwoPlacesIsOneWarning) {
  const std::string heading(50, 'H');
  const ReadResult r =
      ReadMarkdown("[![Build](b.svg)](https://ci)\n\n# " + heading + "\n\nText.\n");
  ASSERT_TRUE(r.content);
  // The introduction and the section both carry the heading, each cut to 40 characters.
  EXPECT_EQ(r.content->titles,
            (std::vector<std::string>{heading.substr(0, 40), heading.substr(0, 40)}));
  EXPECT_EQ(Messages(r.diagnostics),
            (std::vector<std::string>{
                "docs/t.md:3:33: warning: the bar label is 50 characters long, at most 30 fit: "
                "the rest is cut off",
                "docs/t.md:3:43: warning: the section title is 50 characters long, at most 40 "
                "fit: the rest is cut off",
            }));
}

// A stored line has one byte to a column, apart from style codes, which take none. The cast
// matters where char is signed and bytes from 128 up would be negative.
std::size_t StoredColumns(const std::string& line) {
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return !manuscript::IsStyleCode(static_cast<uint8_t>(c));
  }));
}

// A dash shown as "--" takes two columns: the table's frame and the
// paragraph's wrapping allow for it.
TEST(MarkdownStored, ReplacedCharactersKeepTablesAndParagraphsInTheirWidth) {
  // Each pair of dash and ellipsis takes 4 columns with its blanks as written but 7 as stored.
  // Wrapping by the written width would pass the 78 columns left beside the margin.
  std::string paragraph = "Words";
  for (int i = 0; i < 40; ++i) paragraph += " \u2014 \u2026";
  const ReadResult r = ReadMarkdown(
      "# T\n\n| Name | Note |\n|---|---|\n| a \u2014 b | c\u2026 |\n| long name | "
      "\u00A9\u2122 |\n\n" +
      paragraph + "\n");
  ASSERT_TRUE(r.content);
  std::set<std::size_t> table_widths;
  for (const std::string& line : r.content->lines) {
    EXPECT_LE(StoredColumns(line), 78u) << line;
    // Table lines are told by their first byte, a vertical bar or a corner of the frame, all
    // within this range. The range also holds other characters, so no paragraph here may begin
    // with one.
    if (!line.empty() && static_cast<uint8_t>(line[0]) >= 0xB3 &&
        static_cast<uint8_t>(line[0]) <= 0xDA)
      table_widths.insert(StoredColumns(line));
  }
  // One distinct width means that all rows and rules line up. It also fails when no table line was
  // found, as the set is then empty.
  EXPECT_EQ(table_widths.size(), 1u) << "the table's lines differ in width";
  // The columns are as wide as their widest stored cell: "long name" with 9, and "(C)TM" with 5.
  // So "a -- b" gets three blanks of padding and "c..." one, besides the blank next to each bar.
  EXPECT_NE(
      std::find(r.content->lines.begin(), r.content->lines.end(), "\xB3 a -- b    \xB3 c...  \xB3"),
      r.content->lines.end());
}

TEST(MarkdownStored, TheMarginNarrowsTheLayout) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  for (const int margin : {2, 10}) {
    // The margin of 2 is not passed on but left empty, which checks the default along with the
    // layout.
    const ReadResult r = ReadMarkdown(words + "\n", margin == 2 ? std::optional<int>() : margin);
    ASSERT_TRUE(r.content);
    EXPECT_EQ(r.content->left_margin, margin);
    const std::size_t room = static_cast<std::size_t>(80 - margin);
    EXPECT_LE(StoredColumns(r.content->lines[0]), room);
    // A word and its blank take 5 columns, so a well-filled line leaves at most 4 unused. At a
    // margin of 2 there is room for 78, and 15 words take 74.
    EXPECT_GT(StoredColumns(r.content->lines[0]), room - 5);
  }
}

// Headings of the first two levels start sections and give titles. A third-level heading does
// neither, so the second text is one section, and both its label and its title fall back to the
// file name.
TEST(MarkdownStored, ALabelFromTheFirstHeadingElseTheFileName) {
  const ReadResult titled = ReadMarkdown("# The Title\n\ntext\n## More\n\nmore\n");
  ASSERT_TRUE(titled.content);
  EXPECT_EQ(titled.content->bar_label, "The Title");
  EXPECT_EQ(titled.content->titles, (std::vector<std::string>{"The Title", "More"}));
  const ReadResult untitled = ReadMarkdown("### Only deeper\n\ntext\n");
  ASSERT_TRUE(untitled.content);
  EXPECT_EQ(untitled.content->bar_label, "t.md");
  EXPECT_EQ(untitled.content->titles, std::vector<std::string>{"t.md"});
}

// The renderer counts the columns of the text with its tabs expanded; the
// message names the column as written.
TEST(MarkdownStored, MessagesNameTheColumnAsWritten) {
  // The tab is one character as written, so the x is at column 2. Once the tab is expanded it
  // stands further right, and that column must not reach the message.
  const ReadResult r = ReadMarkdown("# T\n\n```\n\tx" + std::string(90, 'y') + "\n```\n");
  ASSERT_TRUE(r.content);
  // One message only: the code block's own warning replaces the general one about wide lines.
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(Format(r.diagnostics[0]),
            "docs/t.md:4:2: warning: 1 line of a code block is wider than 78 columns; the "
            "reader scrolls sideways to show it");
}

// --- Messages ----------------------------------------------------------------

TEST(Grouped, ThreeDigitsToAGroup) {
  // Groups are counted from the right, so the first may have one to three digits. 999 is the last
  // number without a blank.
  const std::pair<long long, const char*> cases[] = {{0, "0"},          {999, "999"},
                                                     {1000, "1 000"},   {16800, "16 800"},
                                                     {81233, "81 233"}, {1234567, "1 234 567"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(Grouped(n), text) << n;
}

// Errors and warnings as they come, one after the other: the report gives
// the warnings first and the errors last, each kind capped on its own.
TEST(Report, PutsTheErrorsLastEachKindCappedOnItsOwn) {
  const auto mixed = [](int errors, int warnings) {
    std::vector<Diagnostic> d;
    for (int i = 1; i <= std::max(errors, warnings); ++i) {
      if (i <= errors) d.push_back({"f", i, 0, "e", false});
      if (i <= warnings) d.push_back({"f", 100 + i, 0, "w", true});
    }
    return d;
  };
  // The report as its lines: "w" for a warning, "e" for an error, and the
  // totals as they are.
  const auto shape = [](const std::string& report) {
    // Relies on every line of the report ending with a line end, the last included: each step
    // moves just past the one it found.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < report.size();) {
      const std::size_t end = report.find('\n', at);
      const std::string line = report.substr(at, end - at);
      lines.push_back(line.ends_with(": warning: w") ? "w"
                      : line.ends_with(": error: e") ? "e"
                                                     : line);
      at = end + 1;
    }
    return lines;
  };
  // Takes the list by value and returns it longer, so calls can be nested: the innermost gives the
  // first lines of the report.
  const auto repeat = [](std::vector<std::string> lines, int n, const std::string& line) {
    lines.insert(lines.end(), static_cast<std::size_t>(n), line);
    return lines;
  };
  // Up to 20 of a kind are listed in full. Beyond that a total follows them: 107 warnings are 20
  // lines and "87 more", 203 errors 20 and "183 more". One left over is told in the singular. The
  // total of the warnings stands before the first error.
  const struct {
    int errors, warnings;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {}},
      {2, 3, {"w", "w", "w", "e", "e"}},
      {20, 0, repeat({}, 20, "e")},
      {21, 0, repeat(repeat({}, 20, "e"), 1, "\u2026 and 1 more error")},
      {1, 107, repeat(repeat(repeat({}, 20, "w"), 1, "\u2026 and 87 more warnings"), 1, "e")},
      {203, 25,
       repeat(repeat(repeat(repeat({}, 20, "w"), 1, "\u2026 and 5 more warnings"), 20, "e"), 1,
              "\u2026 and 183 more errors")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shape(Report(mixed(c.errors, c.warnings))), c.lines)
        << c.errors << " errors, " << c.warnings << " warnings";
  }
  // Each kind keeps its order.
  EXPECT_EQ(Report({{"f", 2, 0, "e2", false},
                    {"f", 1, 0, "w1", true},
                    {"f", 3, 4, "e3", false},
                    {"f", 5, 0, "w5", true}}),
            "f:1: warning: w1\nf:5: warning: w5\nf:2: error: e2\nf:3:4: error: e3\n");
}

}  // namespace
}  // namespace quire::bind

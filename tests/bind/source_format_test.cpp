/*
 * Checks the conversion between source text and ManuscriptContent in both directions, and the
 * image compiled from it. Source goes through ParseSource to content and diagnostics; EscapeLine
 * and WriteSource turn stored text back into source, and parsing that again must give the same
 * content. The later tests carry source on through CompileSource to an Image, which ValidateImage
 * checks and a Manuscript reads. Most cases are tables run by a parameterized fixture, and
 * ErrorCase serves three of them, with a different meaning of failure in each. Expected places and
 * numbers follow from the source literals, so a change to a literal usually shifts them.
 */
#include "bind/source_format.h"

#include <gtest/gtest.h>

#include <random>

#include "bind/bind_tool.h"
#include "bind/image.h"
#include "bind/input_format.h"
#include "bind/messages.h"
#include "manuscript/line_decoder.h"
#include "manuscript/sections.h"

namespace quire::bind {
namespace {

namespace m = quire::manuscript;

// For sources that must be free of complaints: a warning fails the test just as an error does.
// ADD_FAILURE does not stop the test, so missing content is replaced by an empty one and the
// caller's own checks still run.
ManuscriptContent Parse(std::string_view source) {
  ParseResult r = ParseSource(source, "test.qs");
  for (const Diagnostic& d : r.diagnostics) ADD_FAILURE() << Format(d);
  return r.content.value_or(ManuscriptContent{});
}

// The comment directive leaves no stored line, so the four text lines are numbered 1 to 4 and the
// sections start at 2, 3 and 4. The first line stands before any section and gets no start of its
// own.
TEST(ParseSource, ReadsEveryDirective) {
  const ManuscriptContent c = Parse(
      "@label Quire guide\n"
      "@colours 5\n"
      "@margin 2\n"
      "@menu-style 3\n"
      "@heading First heading\n"
      "@heading \"  Centred  \"\n"
      "@info Info one\n"
      "@info\n"
      "@output print\n"
      "@packing off\n"
      "@# a comment\n"
      "Before the sections\n"
      "@section Start\n"
      "Line two\n"
      "@section \"\"\n"
      "Line three\n"
      "@section\n"
      "Line four\n");
  EXPECT_EQ(c.bar_label, "Quire guide");
  EXPECT_EQ(c.colour_scheme, 5);
  EXPECT_EQ(c.left_margin, 2);
  EXPECT_EQ(c.menu_style, 3);
  // Quotes around an argument keep its outer blanks, which is how a heading gets centred by hand.
  EXPECT_EQ(c.headings, (std::vector<std::string>{"First heading", "  Centred  "}));
  // A bare @info is an empty line in the box, not a missing argument.
  EXPECT_EQ(c.info_lines, (std::vector<std::string>{"Info one", ""}));
  EXPECT_EQ(c.output_options, 1);
  EXPECT_FALSE(c.packed);
  EXPECT_EQ(c.lines, (std::vector<std::string>{"Before the sections", "Line two", "Line three",
                                               "Line four"}));
  // Three sections but two titles: @section "" has a title that is empty and counts, while a bare
  // @section has none. Titles are matched to sections from the first one on, so the untitled one
  // has to come last.
  EXPECT_EQ(c.titles, (std::vector<std::string>{"Start", ""}));
  EXPECT_EQ(c.section_starts, (std::vector<uint16_t>{2, 3, 4}));
}

// One source line and the bytes it is stored as. The source carries no line end; the test adds it.
struct TextCase {
  const char* name;
  std::string source;
  std::string text;  // CP437 with style codes
};

class ParseText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseText, ConvertsTheLine) {
  const TextCase& c = GetParam();
  const ManuscriptContent content = Parse(c.source + "\n");
  // Fatal, because the next line indexes the vector. The "empty" case also gives one line, since
  // its source is a lone line end.
  ASSERT_EQ(content.lines.size(), 1u);
  EXPECT_EQ(content.lines[0], c.text);
  // And the writer says it back so that it parses to the same.
  auto escaped = EscapeLine(c.text);
  // The escaped form need not equal c.source, as several spellings store the same bytes. Only the
  // stored text has to survive the trip.
  ASSERT_TRUE(escaped);
  EXPECT_EQ(Parse(*escaped + "\n").lines.at(0), c.text) << *escaped;
}

// Literals are split after a style code where the next letter is a hex digit: "\x06b" would be
// read as the single escape 0x6B. In "nested" the three asterisks open bold before italic and also
// close bold first, giving 06 10 and then 05 11. In "two_italic_switches" the explicit \i ends
// what the asterisk began, so nothing is left on and no warning comes. The tab after "a" fills up
// to column 8, hence seven blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseText,
    ::testing::Values(
        TextCase{"plain", "Just text", "Just text"},
        TextCase{"bold", "a **b** c",
                 "a \x06"
                 "b\x05 c"},
        TextCase{"italic", "*i*", "\x10i\x11"}, TextCase{"underline", "__u__", "\x03u\x04"},
        TextCase{"nested", "***bi***",
                 "\x06\x10"
                 "bi\x05\x11"},
        TextCase{"single_underscore_is_literal", "QUIRE_PRINTER", "QUIRE_PRINTER"},
        TextCase{"escapes", "\\* \\_\\_ \\\\ \\@", "* __ \\ @"},
        TextCase{"explicit_styles", "\\B\\B\\b\\I\\i\\U\\u", "\x06\x06\x05\x10\x11\x03\x04"},
        TextCase{"two_italic_switches", "*\\i", "\x10\x11"},
        TextCase{"italic_then_bold", "*\\B*", "\x10\x06\x11"},
        TextCase{"underscore_before_underline", "\\___x__", "_\x03x\x04"},
        TextCase{"tab_to_the_next_stop", "a\tb", "a       b"},
        TextCase{"leading_at_escaped", "\\@home", "@home"},
        TextCase{"accents", "Café Noël", "Caf\x82 No\x89l"},
        TextCase{"box_drawing", "┌─┐│└┘╔═╗║╚╝", "\xDA\xC4\xBF\xB3\xC0\xD9\xC9\xCD\xBB\xBA\xC8\xBC"},
        TextCase{"glyphs_and_nbsp", "☺§¶⌂\u00A0", "\x01\x15\x14\x7F\xFF"},
        TextCase{"crlf", "dos\r", "dos"}, TextCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) {
      // The name becomes part of the test's name, so it may hold only letters, digits and
      // underscores and must be unique within its table.
      return std::string(param_info.param.name);
    });

// A source and the place of its first diagnostic. Lines and columns count from 1, and 0 means that
// the message names none. Columns count characters as written: a tab is one, and so is a letter
// that takes several bytes in UTF-8. message_part is a piece of the message, so the rest of the
// wording may change freely.
struct ErrorCase {
  const char* name;
  std::string source;
  int line, column;
  std::string message_part;
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

// Looks at the first diagnostic alone; an error may be followed by others without failing the
// case.
TEST_P(ParseErrors, ReportsTheSpot) {
  const ErrorCase& c = GetParam();
  const ParseResult r = ParseSource(c.source, "src.qs");
  EXPECT_FALSE(r.content);
  ASSERT_FALSE(r.diagnostics.empty());
  const Diagnostic& d = r.diagnostics.front();
  EXPECT_FALSE(d.warning);
  EXPECT_EQ(d.line, c.line) << Format(d);
  EXPECT_EQ(d.column, c.column) << Format(d);
  EXPECT_NE(d.message.find(c.message_part), std::string::npos) << Format(d);
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Sections(int n, bool titled) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += (titled ? "@section T" + std::to_string(i) : std::string("@section")) + "\nx\n";
  return out;
}

// A bad value is reported at the argument: "@colours " is nine characters, so 19 stands at column
// 10. An unknown directive is reported at its name, just after the @, and too many, repeated or
// misplaced directives at column 1. An empty section followed by another is reported at the second
// directive, where the lack of lines shows. Only a text without lines has no place to name, hence
// 0, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrors,
    ::testing::Values(
        ErrorCase{"control_character",
                  "a\x07"
                  "b\n",
                  1, 2, "control character"},
        ErrorCase{"unknown_escape", "a\\q\n", 1, 2, "unknown escape"},
        ErrorCase{"column_as_written_after_a_tab", "\t\\q\n", 1, 2, "unknown escape"},
        ErrorCase{"trailing_backslash", "a\\\n", 1, 2, "backslash"},
        ErrorCase{"unknown_directive", "@lable x\nx\n", 1, 2, "unknown directive"},
        ErrorCase{"four_headings", Repeat("@heading h\n", 4) + "x\n", 4, 1, "at most 3"},
        ErrorCase{"eleven_info_lines", Repeat("@info i\n", 11) + "x\n", 11, 1, "at most 10"},
        ErrorCase{"141_sections", Sections(140, false) + "@section\nx\n", 281, 1,
                  "the source has 141; a reader holds 140"},
        ErrorCase{"57_titles", Sections(56, true) + "@section T\nx\n", 113, 1,
                  "the source has 57; a reader holds 56"},
        ErrorCase{"titled_after_untitled", "@section\nx\n@section Late\nx\n", 3, 1,
                  "cannot follow"},
        ErrorCase{"empty_section", "@section A\n@section B\nx\n", 2, 1, "no lines"},
        ErrorCase{"section_at_end", "x\n@section A\n", 2, 1, "no lines"},
        ErrorCase{"scheme_out_of_range", "@colours 19\nx\n", 1, 10, "0..18"},
        ErrorCase{"margin_out_of_range", "@margin 81\nx\n", 1, 9, "0..80"},
        ErrorCase{"directive_twice", "@margin 1\n@margin 2\nx\n", 2, 1, "more than once"},
        ErrorCase{"bad_packing", "@packing maybe\nx\n", 1, 10, "on or"},
        ErrorCase{"no_lines", "@label x\n", 0, 0, "no lines"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      return std::string(param_info.param.name);
    });

// What the reader cannot show is replaced with a warning; --strict makes
// each of them an error at the same place.
class StrictErrors : public ::testing::TestWithParam<ErrorCase> {};

// The same source is read twice, and severity and the presence of content must flip together while
// the place stays the same.
TEST_P(StrictErrors, ReportTheSpotAndAreWarningsWithout) {
  const ErrorCase& c = GetParam();
  Transliterator transliterator;
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "--strict" : "not strict");
    // The two empty options leave the name and the left margin at their defaults; the last one is
    // strict.
    const ReadResult r =
        ReadManuscript(c.source, "src.qs", {InputFormat::kSource, {}, {}, strict}, transliterator);
    EXPECT_EQ(r.content.has_value(), !strict);
    ASSERT_FALSE(r.diagnostics.empty());
    const Diagnostic& d = r.diagnostics.front();
    EXPECT_EQ(d.warning, !strict) << Format(d);
    EXPECT_EQ(d.line, c.line) << Format(d);
    EXPECT_EQ(d.column, c.column) << Format(d);
    // The strict and the lenient message are worded differently, so the text is compared in the
    // strict run only.
    if (strict) {
      EXPECT_NE(d.message.find(c.message_part), std::string::npos) << Format(d);
    }
  }
}

// Columns count characters here too: each é takes two bytes, yet the third character is at column
// 3. The heart is code 3 in code page 437, which a stored line reads as underline on, and the
// circle is code 9, the tab. Both have a code, but not one that can stand in a line as a glyph.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictErrors,
    ::testing::Values(ErrorCase{"tilde", "ok\nab~c\n", 2, 3, "tilde"},
                      ErrorCase{"no_cp437_form", "x\n€uro\n", 2, 1, "U+20AC"},
                      ErrorCase{"cjk_after_accents", "éé漢\n", 1, 3, "U+6F22"},
                      ErrorCase{"style_code_glyph", "a♥\n", 1, 2, "control code"},
                      ErrorCase{"tab_glyph", "○\n", 1, 1, "control code"},
                      ErrorCase{"title_with_tilde", "@section a~b\nx\n", 1, 11, "tilde"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A string longer than its header field is cut there, with a warning at
// the first character that is cut off.
class CutWarnings : public ::testing::TestWithParam<ErrorCase> {};

// Cutting is no error, so the content must be there, and exactly one warning must tell of it.
TEST_P(CutWarnings, CutAndNameTheSpot) {
  const ErrorCase& c = GetParam();
  const ParseResult r = ParseSource(c.source, "src.qs");
  ASSERT_TRUE(r.content);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  const Diagnostic& d = r.diagnostics.front();
  EXPECT_TRUE(d.warning);
  EXPECT_EQ(d.line, c.line) << Format(d);
  EXPECT_EQ(d.column, c.column) << Format(d);
  EXPECT_NE(d.message.find(c.message_part), std::string::npos) << Format(d);
  const ManuscriptContent& content = *r.content;
  // Each source fills one of the four fields with the long string, so the maximum picks that field
  // without the table having to name it. The emptiness tests keep [0] from reading an empty
  // vector.
  const std::size_t longest =
      std::max({content.bar_label.size(), content.titles.empty() ? 0 : content.titles[0].size(),
                content.headings.empty() ? 0 : content.headings[0].size(),
                content.info_lines.empty() ? 0 : content.info_lines[0].size()});
  // What is kept: from the argument, which follows the first blank, up to
  // the column warned about.
  const std::size_t argument = c.source.find(' ') + 1;
  // For the label the argument starts at offset 7 and the warning is at column 38, so 37 - 7 = 30
  // characters were kept.
  EXPECT_EQ(longest, static_cast<std::size_t>(c.column - 1) - argument);
}

// Each string is one character longer than its field, so the warned column is the last character
// of the line. For the info line that is 6 characters of "@info ", 58 kept, and then column 65.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutWarnings,
    ::testing::Values(ErrorCase{"label_too_long", "@label " + std::string(31, 'L') + "\nx\n", 1, 38,
                                "at most 30"},
                      ErrorCase{"title_too_long", "@section " + std::string(41, 'T') + "\nx\n", 1,
                                50, "at most 40"},
                      ErrorCase{"heading_too_long", "@heading " + std::string(41, 'H') + "\nx\n", 1,
                                50, "at most 40"},
                      ErrorCase{"info_too_long", "@info " + std::string(59, 'I') + "\nx\n", 1, 65,
                                "at most 58"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Switches shown readably: <b> </b> <i> </i> <u> </u>.
std::string Shown(std::string_view stored) {
  std::string out;
  // Bytes that are no switch pass unchanged, code page 437 letters included. The sources shown
  // this way hold no angle brackets of their own, so a tag in the result can only come from a
  // switch.
  for (char c : stored) {
    switch (c) {
      case m::kBoldOn: out += "<b>"; break;
      case m::kBoldOff: out += "</b>"; break;
      case m::kItalicOn: out += "<i>"; break;
      case m::kItalicOff: out += "</i>"; break;
      case m::kUnderlineOn: out += "<u>"; break;
      case m::kUnderlineOff: out += "</u>"; break;
      default: out += c;
    }
  }
  return out;
}

// Both vectors are compared whole: an empty messages list means that the source must give no
// diagnostics at all.
struct AcrossCase {
  const char* name;
  std::string source;
  std::vector<std::string> lines;  // as Shown
  std::vector<std::string> messages;
};

class StylesAcrossLines : public ::testing::TestWithParam<AcrossCase> {};

// A stored line starts with every style off, so a style that runs on is
// closed at the end of each line and opened again at the start of the next.
TEST_P(StylesAcrossLines, StayOnUntilSwitchedOff) {
  const AcrossCase& c = GetParam();
  const ParseResult r = ParseSource(c.source, "s.qs");
  // A style left on at a section or at the end gives a warning only, so content is expected in
  // every case.
  ASSERT_TRUE(r.content);
  std::vector<std::string> lines, messages;
  for (const std::string& line : r.content->lines) lines.push_back(Shown(line));
  for (const Diagnostic& d : r.diagnostics) messages.push_back(Format(d));
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StylesAcrossLines,
    ::testing::Values(
        AcrossCase{"italic_over_a_line_break",
                   "a *bottom\nbar* b\n",
                   {"a <i>bottom</i>", "<i>bar</i> b"},
                   {}},
        AcrossCase{"bold_over_three_lines",
                   "**one\ntwo\nthree** four\n",
                   {"<b>one</b>", "<b>two</b>", "<b>three</b> four"},
                   {}},
        AcrossCase{
            "two_styles", "**a *b\nc** d*\n", {"<b>a <i>b</b></i>", "<b><i>c</b> d</i>"}, {}},
        AcrossCase{"comments_do_not_end_it", "*a\n@# note\nb*\n", {"<i>a</i>", "<i>b</i>"}, {}},
        AcrossCase{"an_explicit_switch_acts_on_its_line", "\\Bon\nnext\n", {"<b>on", "next"}, {}},
        AcrossCase{"an_explicit_off_ends_it", "*a\n\\ib\n", {"<i>a</i>", "<i></i>b"}, {}},
        AcrossCase{"it_ends_at_a_section",
                   "**open\n@section Next\nplain\n",
                   {"<b>open</b>", "plain"},
                   {"s.qs:1:1: warning: bold switched on here with ** is still on at the section "
                    "on line 2: it "
                    "ends there"}},
        AcrossCase{"it_ends_at_the_end",
                   "x __u\nv\n",
                   {"x <u>u</u>", "<u>v</u>"},
                   {"s.qs:1:3: warning: underline switched on here with __ is still on at the end "
                    "of the text: it "
                    "ends there"}}),
    [](const ::testing::TestParamInfo<AcrossCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Each line written so that it leaves no style on for the next: what is
// bound again is what was stored, line by line.
TEST(WriteSource, LinesThatLeaveAStyleOnRoundTrip) {
  ManuscriptContent c;
  // Bold, italic and underline are each left on at the end of some line. Written as ** or *, they
  // would be carried into the line after, and "plain" would come back with switches it never had.
  // The last line mixes a literal asterisk with repeated switches.
  c.lines = {
      "\x06"
      "a",
      "b\x10",
      "\x03"
      "c\x04\x03",
      "plain", "*\x06\x05\x06"};
  std::string error;
  const std::optional<std::string> source = WriteSource(c, error);
  ASSERT_TRUE(source) << error;
  const ParseResult r = ParseSource(*source, "w.qs");
  ASSERT_TRUE(r.content);
  EXPECT_EQ(r.content->lines, c.lines) << *source;
  // The streamed part runs only when the expectation fails, so front() is not reached on an empty
  // vector.
  EXPECT_TRUE(r.diagnostics.empty()) << Format(r.diagnostics.front());
}

// Empty lines count against the limit like any others. The last check pins the boundary: 16 800
// lines are accepted, and one more is refused.
TEST(ParseSource, TooManyLinesNamesTheFirstLineOver) {
  const ParseResult r = ParseSource(Repeat("\n", 16801), "big.qs");
  EXPECT_FALSE(r.content);
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_EQ(r.diagnostics[0].line, 16801);
  EXPECT_NE(r.diagnostics[0].message.find("16 801 lines; a reader holds 16 800"),
            std::string::npos);
  EXPECT_TRUE(ParseSource(Repeat("\n", 16800), "big.qs").content);
}

TEST(ParseSource, TooManyLinesIsOneMessageWithTheCount) {
  for (int lines : {16801, 17000, 30000}) {
    const ParseResult r = ParseSource(Repeat("x\n", lines), "big.qs");
    EXPECT_FALSE(r.content);
    ASSERT_EQ(r.diagnostics.size(), 1u) << lines;
    EXPECT_EQ(Format(r.diagnostics[0]), "big.qs:16801: error: too many lines: the text has " +
                                            Grouped(lines) + " lines; a reader holds 16 800");
  }
}

// A margin of 4 leaves 80 - 4 = 76 columns. The line of 77 is the third of the source, as the
// directive counts too. The last line has 80 characters in the source but only 76 columns, because
// its bold markers take none, so it gives no warning.
TEST(ParseSource, WideLineIsAWarningWithItsLine) {
  const ParseResult r = ParseSource(
      "@margin 4\nshort\n" + std::string(77, 'w') + "\n**" + std::string(76, 'w') + "**\n", "w.qs");
  ASSERT_TRUE(r.content);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].warning);
  EXPECT_EQ(r.diagnostics[0].line, 3);
  EXPECT_EQ(Format(r.diagnostics[0]),
            "w.qs:3: warning: the line is 77 columns wide; 76 fit beside the left margin");
}

// The reader's menu cuts titles wider than its columns: up to 15 titles
// show 40 characters, up to 30 show 38, more show 22.
TEST(ParseSource, TitleTheMenuWillCutIsAWarningWithItsLine) {
  // Most rows sit on either side of a limit: 38 and 39 characters at 16 titles, 22 and 23 at 31.
  // The quoted title is 28 characters long but 22 without its closing blanks, so it fits.
  const struct {
    int titles;
    std::string long_title;  // the last title, as written after @section
    std::string warning;     // empty: none
  } cases[] = {
      {15, std::string(40, 'a'), ""},
      {16, std::string(38, 'a'), ""},
      {16, std::string(39, 'a'),
       "the title is 39 characters long; a menu of 16 titles in 2 columns shows its first 38"},
      {30, std::string(40, 'a'),
       "the title is 40 characters long; a menu of 30 titles in 2 columns shows its first 38"},
      {31, std::string(22, 'a'), ""},
      {31, std::string(23, 'a'),
       "the title is 23 characters long; a menu of 31 titles in 3 columns shows its first 22"},
      {31, "\"" + std::string(22, 'a') + "      \"", ""},  // the reader trims the blanks
      {1, std::string(40, 'a'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.titles << " titles, the last " << c.long_title);
    std::string source;
    // The titles before the last are short, so only the last one can be warned about. Every
    // section needs its line of text, or parsing would fail.
    for (int k = 1; k < c.titles; ++k) source += "@section T" + std::to_string(k) + "\nline\n";
    source += "@section " + c.long_title + "\nline\n";
    const ParseResult r = ParseSource(source, "t.qs");
    ASSERT_TRUE(r.content);
    if (c.warning.empty()) {
      EXPECT_TRUE(r.diagnostics.empty()) << Format(r.diagnostics.front());
      continue;
    }
    // Fatal, since the lines below read the first diagnostic.
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_TRUE(r.diagnostics[0].warning);
    EXPECT_EQ(Format(r.diagnostics[0]),
              "t.qs:" + std::to_string(2 * c.titles - 1) + ": warning: " + c.warning);
  }
}

// A zero column is left out, and a zero line leaves out both numbers. The final flag picks the
// word: true for warning, false for error.
TEST(Format, NamesFileLineAndColumn) {
  EXPECT_EQ(Format({"a.qs", 3, 7, "bad", false}), "a.qs:3:7: error: bad");
  EXPECT_EQ(Format({"a.qs", 3, 0, "bad", false}), "a.qs:3: error: bad");
  EXPECT_EQ(Format({"a.qs", 0, 0, "bad", false}), "a.qs: error: bad");
  EXPECT_EQ(Format({"a.qs", 3, 7, "odd", true}), "a.qs:3:7: warning: odd");
}

TEST(BuildImage, TextBeyondTheAreaNamesTheSourceLine) {
  // Bytes 128 up make literal lines that no token can shorten: 76 bytes
  // stored per line with the mark and the carriage return.
  std::string source;
  // é is two bytes in the source but one in code page 437, so a line stores 74 bytes and the two
  // that go with it. 900 lines need 68 400 bytes, well beyond the area.
  for (int i = 0; i < 900; ++i) source += Repeat("é", 74) + "\n";
  std::vector<Diagnostic> diagnostics;
  EXPECT_FALSE(CompileSource(source, "full.qs", diagnostics));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].line, 64512 / 76 + 1);
  EXPECT_NE(diagnostics[0].message.find("a reader holds 64 512"), std::string::npos)
      << Format(diagnostics[0]);
}

// The four stored lines are the intro, " the ", the bold b and the last one. The blanks after
// "Two" in the source are not part of the title.
TEST(BuildImage, StoresTheFieldsAReaderReads) {
  std::vector<Diagnostic> diagnostics;
  std::optional<Image> image = CompileSource(
      "@label L\n@margin 3\n@output file\nintro\n@section One\n the \n@section Two  "
      "\n**b**\n@section\nlast\n",
      "t.qs", diagnostics);
  ASSERT_TRUE(image);
  // ValidateImage returns the description of a problem, so an empty result is the good one.
  EXPECT_FALSE(ValidateImage(*image));
  m::Manuscript ms = ManuscriptOver(*image);
  EXPECT_EQ(ms.BarLabel(), "L");
  EXPECT_EQ(ms.LeftMargin(), 3);
  EXPECT_EQ(ms.OutputOptions(), 2);
  EXPECT_EQ(ms.LineCount(), 4);
  EXPECT_EQ(ms.StartCount(), 3);
  EXPECT_EQ(ms.TitleCount(), 2);
  EXPECT_EQ(ms.SectionTitle(2), "Two");
  // SectionRange counts the lines before the first @section as number 1, while SectionTitle counts
  // titles. The section titled Two is therefore 3 here and 2 above.
  EXPECT_EQ(m::SectionRange(ms, 3), (m::LineRange{3, 3}));
  EXPECT_EQ(m::PlainLine(ms, 2, false), " the ");
  EXPECT_EQ(m::PlainLine(ms, 3, true),
            "\x06"
            "b\x05");
  EXPECT_EQ(ms.LineBytes(2).size(), 1u) << "\" the \" is one token";
  // No stored byte may equal the section mark, or it would be taken for one. Lines are numbered
  // from 1.
  for (int n = 1; n <= 4; ++n)
    for (uint8_t b : ms.LineBytes(n)) EXPECT_NE(b, m::kSectionMark) << "line " << n;
}

// One byte to overwrite in a valid image: its offset from the start of the image, the new value,
// and a piece of the complaint expected.
struct InvalidCase {
  const char* name;
  std::size_t at;
  uint8_t value;
  std::string message_part;
};

class ValidateImageTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(ValidateImageTest, NamesFieldAndValue) {
  std::vector<Diagnostic> diagnostics;
  // With packing off the text is stored letter by letter, so the offsets in the table can be
  // counted out: "one" and its carriage return fill bytes 0 to 3, and "two" starts at 4.
  std::optional<Image> image =
      CompileSource("@packing off\n@section A\none\n@section B\ntwo\n", "v.qs", diagnostics);
  ASSERT_TRUE(image);
  const InvalidCase& c = GetParam();
  (*image)[c.at] = c.value;
  const std::optional<std::string> problem = ValidateImage(*image);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find(c.message_part), std::string::npos) << *problem;
}

namespace o = m::offset;

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateImageTest,
    ::testing::Values(InvalidCase{"line_count_zero", o::kLineCount, 0, "LineCount is 0"},
                      InvalidCase{"line_count_high", o::kLineCount + 1, 0x42, "LineCount is 16898"},
                      InvalidCase{"left_margin", o::kLeftMargin, 81, "LeftMargin is 81"},
                      InvalidCase{"colour_scheme", o::kColourScheme, 19, "ColourScheme is 19"},
                      InvalidCase{"start_count", o::kStartCount, 141, "StartCount is 141"},
                      InvalidCase{"title_count", o::kTitleCount, 3,
                                  "TitleCount is 3, must not exceed StartCount 2"},
                      InvalidCase{"heading_count", o::kHeadingCount, 4, "HeadingCount is 4"},
                      InvalidCase{"info_count", o::kInfoCount, 11, "InfoCount is 11"},
                      InvalidCase{"label_length", o::kBarLabel, 31, "BarLabel is 31"},
                      InvalidCase{"title_length", o::kSectionTitles + 41, 41,
                                  "SectionTitles 2 is 41"},
                      InvalidCase{"start_order", o::kSectionStarts + 2, 1, "SectionStarts 2 is 1"},
                      InvalidCase{"start_beyond", o::kSectionStarts + 2, 3, "SectionStarts 2 is 3"},
                      InvalidCase{"line_offset", o::kLineIndex + 3, 0xFC,
                                  "LineIndex 2 is 64516, lies beyond the text area"},
                      InvalidCase{"no_carriage_return", m::kHeaderSize + 7, 'x',
                                  "LineIndex 2 is 4, starts a line with no"},
                      InvalidCase{"a_nul_in_a_line", m::kHeaderSize + 5, 0,
                                  "line 2 holds the byte 0x00 at byte 2, which no line holds"}),
    [](const ::testing::TestParamInfo<InvalidCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Whatever the content, the source written for it parses back to it.
TEST(WriteSource, RoundTripsAwkwardContent) {
  ManuscriptContent c;
  // Each field holds something that reads differently when written bare: outer blanks, quotes that
  // belong to the text, an empty heading, a title of blanks only, and an info line that starts
  // like a directive. Three starts with two titles leave the last section untitled.
  c.bar_label = " padded ";
  c.headings = {"\"quoted\"", ""};
  c.titles = {"Caf\x82", "  "};
  c.section_starts = {2, 3, 4};
  c.info_lines = {"@not a directive"};
  c.output_options = 7;
  c.menu_style = 0;
  // A leading @, a glyph below 32, markup characters that are plain text, and switches that repeat
  // or stay on. The writer has to escape the first and the third, and must not merge the doubled
  // italic switch.
  c.lines = {"@start", "\x01 smile", "*_*__\\", std::string("\x10\x10\x11") + "_" + "\x03"};
  std::string error;
  const std::optional<std::string> source = WriteSource(c, error);
  ASSERT_TRUE(source) << error;
  // Parse fails on a warning as well, so the written source has to be free of complaints, not
  // merely readable.
  ManuscriptContent back = Parse(*source);
  back.line_origin.clear();
  EXPECT_EQ(back.bar_label, c.bar_label);
  EXPECT_EQ(back.headings, c.headings);
  EXPECT_EQ(back.titles, c.titles);
  EXPECT_EQ(back.section_starts, c.section_starts);
  EXPECT_EQ(back.info_lines, c.info_lines);
  EXPECT_EQ(back.output_options, c.output_options);
  EXPECT_EQ(back.menu_style, c.menu_style);
  EXPECT_EQ(back.lines, c.lines) << *source;
}

TEST(EscapeLine, RandomStyleAndMarkupMixesRoundTrip) {
  // The fixed seed makes every run try the same lines. The standard fixes the output of mt19937
  // but not that of the distributions, so taking the remainder gives the same lines with every
  // library.
  std::mt19937 random(80);
  // The characters that mean something in source, a letter and a blank between them, and the codes
  // of the six style switches.
  const char alphabet[] = {'a', ' ', '*', '_', '\\', '@', 6, 5, 16, 17, 3, 4};
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text;
    // 0 to 9 characters, so the empty line is tried too.
    const int length = static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % std::size(alphabet)]);
    const std::optional<std::string> escaped = EscapeLine(text);
    ASSERT_TRUE(escaped);
    const ParseResult r = ParseSource(*escaped + "\n", "r.qs");
    ASSERT_TRUE(r.content) << *escaped;
    // Fatal, so that the first line that fails ends the test with its escaped form shown.
    ASSERT_EQ(r.content->lines.at(0), text) << *escaped;
  }
}

TEST(WriteSource, RefusesWhatItCannotSay) {
  ManuscriptContent c;
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold just "a". No line may hold that byte, so WriteSource returns nothing and names the
  // line in error.
  c.lines = {std::string("a\0b", 3)};
  std::string error;
  EXPECT_FALSE(WriteSource(c, error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace quire::bind

#include "bind/store_unbounded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bind/input_format.h"
#include "manuscript/unbounded.h"

namespace quire::bind {
namespace {

namespace u = quire::manuscript::unbounded;

Transliterator& Shared() {
  static Transliterator transliterator;
  return transliterator;
}

ReadResult Read(const std::string& text, InputFormat format, StoreKind store) {
  return ReadManuscript(text, format == InputFormat::kSource ? "t.qs" : "t.txt",
                        {format, {}, {}, false, store}, Shared());
}

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "a line\n";
  return s;
}

std::string Sections(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "@section Part " + std::to_string(i) + "\ntext\n";
  return s;
}

std::vector<std::string> Messages(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) out.push_back(Format(d));
  return out;
}

struct ChoiceCase {
  const char* name;
  InputFormat format;
  std::string text;
  StoreKind chosen;
  std::string reason;
};

// Without --store the classic image is kept for what it holds as written;
// with --store classic each text is stored as it always was.
TEST(StoreChoice, ClassicWhereItFitsUnboundedWithTheReason) {
  const ChoiceCase cases[] = {
      {"fits", InputFormat::kText, "plain words\n", StoreKind::kClassic, "it fits"},
      {"greek", InputFormat::kText, "a \xCE\xBE b\n", StoreKind::kUnbounded,
       "\xCE\xBE (U+03BE) has no form in code page 437"},
      {"tilde", InputFormat::kText, "a~b\n", StoreKind::kUnbounded,
       "a tilde is the section mark of code page 437 text"},
      {"lines", InputFormat::kText, Lines(16801), StoreKind::kUnbounded,
       "the text has 16 801 lines; a classic reader holds 16 800"},
      {"title", InputFormat::kSource, "@section " + std::string(41, 't') + "\nline\n",
       StoreKind::kUnbounded, "a section title is 41 characters long; a classic reader holds 40"},
      {"sections", InputFormat::kSource, Sections(57), StoreKind::kUnbounded,
       "the text has 57 section titles; a classic reader holds 56"},
  };
  for (const ChoiceCase& c : cases) {
    const ReadResult automatic = Read(c.text, c.format, StoreKind::kAuto);
    EXPECT_EQ(automatic.chosen, c.chosen) << c.name;
    EXPECT_EQ(automatic.store_reason, c.reason) << c.name;
    EXPECT_EQ(automatic.content.has_value(), c.chosen == StoreKind::kClassic) << c.name;
    EXPECT_EQ(automatic.unbounded.has_value(), c.chosen == StoreKind::kUnbounded) << c.name;

    // --store classic is the library's default: the same result, the same
    // messages, whatever the text.
    const ReadResult classic = Read(c.text, c.format, StoreKind::kClassic);
    const ReadResult before =
        ReadManuscript(c.text, c.format == InputFormat::kSource ? "t.qs" : "t.txt",
                       {c.format, {}, {}, false}, Shared());
    EXPECT_EQ(classic.chosen, StoreKind::kClassic) << c.name;
    EXPECT_EQ(Messages(classic.diagnostics), Messages(before.diagnostics)) << c.name;
    ASSERT_EQ(classic.content.has_value(), before.content.has_value()) << c.name;
    if (classic.content) {
      EXPECT_EQ(classic.content->lines, before.content->lines) << c.name;
    }
    if (c.chosen == StoreKind::kClassic) {
      EXPECT_EQ(classic.content->lines, automatic.content->lines);
    }
  }
}

TEST(StoreUnbounded, KeepsTheCharactersAndGivesTheStylesTheirCodes) {
  const ReadResult r = Read(
      "@label \xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 ~ label\n@info first\n@info ~second\n"
      "@section One\n**bold** *it* __under__ a~b \xCE\xBE\n@section " +
          std::string(45, 'T') + "\nlast\n",
      InputFormat::kSource, StoreKind::kUnbounded);
  ASSERT_TRUE(r.unbounded) << (r.diagnostics.empty() ? "" : Format(r.diagnostics[0]));
  const manuscript::UnboundedDescription& d = *r.unbounded;
  EXPECT_EQ(d.BarLabel, "\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 ~ label");
  EXPECT_EQ(d.InfoLines, (std::vector<std::string>{"first", "~second"}));
  const std::string styled = std::string{char(u::kBoldOn)} + "bold" + char(u::kBoldOff) + " " +
                             char(u::kItalicOn) + "it" + char(u::kItalicOff) + " " +
                             char(u::kUnderlineOn) + "under" + char(u::kUnderlineOff) +
                             " a~b \xCE\xBE";
  EXPECT_EQ(d.lines, (std::vector<std::string>{styled, "last"}));
  ASSERT_EQ(d.Sections.size(), 2u);
  EXPECT_EQ(d.Sections[0].Title, "One");
  EXPECT_EQ(d.Sections[0].FirstLine, 1u);
  EXPECT_EQ(d.Sections[1].Title, std::string(45, 'T'));  // no cut
  EXPECT_EQ(d.Sections[1].FirstLine, 2u);
  EXPECT_TRUE(r.diagnostics.empty()) << Format(r.diagnostics[0]);
}

TEST(StoreUnbounded, MarkdownHeadingsKeepTheirLevels) {
  const ReadResult r =
      ReadManuscript("# Top\n\ntext\n\n## Below\n\nmore\n", "t.md",
                     {InputFormat::kMarkdown, {}, {}, false, StoreKind::kUnbounded}, Shared());
  ASSERT_TRUE(r.unbounded);
  ASSERT_EQ(r.unbounded->Sections.size(), 2u);
  EXPECT_EQ(r.unbounded->Sections[0].Level, 1);
  EXPECT_EQ(r.unbounded->Sections[1].Level, 2);
  EXPECT_EQ(r.unbounded->Sections[1].Title, "Below");
}

TEST(StoreUnbounded, AllLinesAreKeptAndTheDefaultInfoCountsThem) {
  const ReadResult r = Read(Lines(20000), InputFormat::kText, StoreKind::kUnbounded);
  ASSERT_TRUE(r.unbounded);
  EXPECT_EQ(r.unbounded->lines.size(), 20000u);
  EXPECT_EQ(r.unbounded->InfoLines,
            (std::vector<std::string>{"t.txt", "", "Bound by quire-bind from t.txt",
                                      "20 000 lines in 1 section", "",
                                      "Press any key to close this box."}));
}

TEST(StoreUnbounded, AControlCharacterIsRefusedWhereItStands) {
  const ReadResult r = Read("fine\nbell\a\n", InputFormat::kText, StoreKind::kUnbounded);
  EXPECT_FALSE(r.unbounded);
  EXPECT_EQ(
      Messages(r.diagnostics),
      (std::vector<std::string>{"t.txt:2:5: error: control character U+0007 is not allowed"}));
}

// The column of a character counts characters as written (a tab is one, a
// byte that is no UTF-8 one, a Greek letter one) however the line is held
// on the way; the line counts the lines before it, form feeds and blank
// lines included.
TEST(StoreUnbounded, AMessageNamesTheLineAndColumnAsWritten) {
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"after_a_tab", "one\n\tx\a\n", "t.txt:2:3"},
      {"after_a_guessed_byte", "one\n\x93q\x94\a\n", "t.txt:2:4"},
      {"after_greek", "\xCE\xB1\xCE\xB2\xCE\xB3 \a\n", "t.txt:1:5"},
      {"after_escapes", "\x1B[1mbold\x1B[0m\a\n", "t.txt:1:13"},
      {"after_a_form_feed", "a\n\fpage\n\nz\a\n", "t.txt:4:2"},
      {"far_into_a_long_line", std::string(5000, 'x') + "\t\xCE\xBE\a\n", "t.txt:1:5003"},
  };
  for (const auto& c : cases) {
    const ReadResult r = Read(c.text, InputFormat::kText, StoreKind::kUnbounded);
    EXPECT_FALSE(r.unbounded) << c.name;
    ASSERT_FALSE(r.diagnostics.empty()) << c.name;
    // After the warning about the guessed bytes, where there are some.
    EXPECT_EQ(Messages(r.diagnostics).back(),
              c.message + ": error: control character U+0007 is not allowed")
        << c.name;
  }
}

}  // namespace
}  // namespace quire::bind

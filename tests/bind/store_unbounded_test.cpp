/*
 * Feeds texts built in memory to ReadManuscript and checks which store takes them, what that store
 * keeps and what the messages say. The small builders make texts that sit just past a limit, and
 * Read passes them on under a name that fits their format, with one Transliterator shared by the
 * tests. A result carries its text in content for the classic store or in unbounded for the other,
 * so the tests look at which of the two is set before they look inside. Tagged turns style codes
 * into readable tags, so that both stores' lines can be compared with plain strings.
 */
#include "bind/store_unbounded.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bind/input_format.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"

namespace quire::bind {
namespace {

namespace u = quire::manuscript::unbounded;

// The static local is built on the first call and then lives until the program ends, so the
// reference stays valid for every read.
Transliterator& Shared() {
  static Transliterator transliterator;
  return transliterator;
}

// The name matters to the expectations: messages begin with it and the default Info lines quote
// it. A format that is neither source nor Markdown falls through to the text name.
const char* Name(InputFormat format) {
  return format == InputFormat::kSource     ? "t.qs"
         : format == InputFormat::kMarkdown ? "t.md"
                                            : "t.txt";
}

// The options are filled by position, so the order of the members counts: the format comes first
// and the store last. The members between are left empty or false.
ReadResult Read(const std::string& text, InputFormat format, StoreKind store) {
  return ReadManuscript(text, Name(format), {format, {}, {}, false, store}, Shared());
}

// Each line has its own newline, so n is exactly the line count: Lines(16801) is one line over the
// classic limit.
std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "a line\n";
  return s;
}

// Every section gets a line of text under it, so the number of titles is the only thing that grows
// past a limit.
std::string Sections(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "@section Part " + std::to_string(i) + "\ntext\n";
  return s;
}

// The closing line of text gives the manuscript a body; the Info lines alone would leave it
// without one.
std::string Info(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "@info line " + std::to_string(i) + "\n";
  return s + "text\n";
}

// `n` Markdown headings of `level`, each over a line of text.
std::string Headings(int n, int level) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    // One '#' for each level: level 3 gives "### Part 1". The blank lines around the text keep
    // heading and paragraph apart as separate Markdown blocks.
    s += std::string(static_cast<std::size_t>(level), '#') + " Part " + std::to_string(i) +
         "\n\ntext\n\n";
  }
  return s;
}

// Formats the diagnostics in the order they were reported, so a comparison checks their order and
// number as well as their wording.
std::vector<std::string> Messages(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) out.push_back(Format(d));
  return out;
}

// The reason is compared word for word, including the space that groups thousands, as in "16 801".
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
  // The cases over a limit exceed it by one: 16 801 lines for 16 800, a title of 41 for 40, 57
  // titles for 56, 11 Info lines for 10. The third-level case has 100 headings, well over 56, and
  // still goes to the classic store because none of them counts as a section there.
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
      {"info_lines", InputFormat::kSource, Info(11), StoreKind::kUnbounded,
       "the text has 11 Info lines; a classic reader holds 10"},
      // Markdown is judged by the sections it makes for the classic store:
      // headings its menu cannot hold, but not those of the third level,
      // which are no sections there.
      {"markdown_headings", InputFormat::kMarkdown, Headings(57, 1), StoreKind::kUnbounded,
       "the document has 57 headings of levels 1 and 2, and a reader's menu holds 56 sections"},
      {"markdown_third_level", InputFormat::kMarkdown, Headings(50, 3) + Headings(50, 3),
       StoreKind::kClassic, "it fits"},
  };
  for (const ChoiceCase& c : cases) {
    const ReadResult automatic = Read(c.text, c.format, StoreKind::kAuto);
    EXPECT_EQ(automatic.chosen, c.chosen) << c.name;
    EXPECT_EQ(automatic.store_reason, c.reason) << c.name;
    // With kAuto exactly one of the two results is filled, and it is the one that chosen names.
    EXPECT_EQ(automatic.content.has_value(), c.chosen == StoreKind::kClassic) << c.name;
    EXPECT_EQ(automatic.unbounded.has_value(), c.chosen == StoreKind::kUnbounded) << c.name;

    // --store classic is the library's default: the same result, the same
    // messages, whatever the text.
    const ReadResult classic = Read(c.text, c.format, StoreKind::kClassic);
    // The store is left out of this initializer, so the member's own default applies. Comparing
    // with the read above, which names kClassic, pins that default down: changing it would show up
    // here.
    const ReadResult before =
        ReadManuscript(c.text, Name(c.format), {c.format, {}, {}, false}, Shared());
    EXPECT_EQ(classic.chosen, StoreKind::kClassic) << c.name;
    EXPECT_EQ(Messages(classic.diagnostics), Messages(before.diagnostics)) << c.name;
    // This has to stop the test on a mismatch, because the comparison below opens both contents
    // after testing only one of them.
    ASSERT_EQ(classic.content.has_value(), before.content.has_value()) << c.name;
    // Some of these texts may give no classic content at all; then equal messages and an equally
    // absent content are all there is to compare.
    if (classic.content) {
      EXPECT_EQ(classic.content->lines, before.content->lines) << c.name;
    }
    if (c.chosen == StoreKind::kClassic) {
      // When kAuto settles on the classic store, it must give the same lines as asking for that
      // store outright.
      EXPECT_EQ(classic.content->lines, automatic.content->lines);
    }
  }
}

// One source puts a tilde, Greek letters and a title of 45 characters through the unbounded store,
// each of which makes kAuto turn away from the classic one. They must come back unchanged and
// without a message.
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
  // The sum must begin with a std::string: a char plus a literal would be pointer arithmetic, not
  // joined text. The casts make each code a single byte.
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
  // The streamed part is evaluated only if the check fails, so element 0 is read only when the
  // list has one.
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

// 20 000 lines are more than the 16 800 a classic reader holds. Without any @info the Info box is
// made up from the file name and the counts, with thousands grouped and "section" in the singular
// for one.
TEST(StoreUnbounded, AllLinesAreKeptAndTheDefaultInfoCountsThem) {
  const ReadResult r = Read(Lines(20000), InputFormat::kText, StoreKind::kUnbounded);
  ASSERT_TRUE(r.unbounded);
  EXPECT_EQ(r.unbounded->lines.size(), 20000u);
  EXPECT_EQ(r.unbounded->InfoLines,
            (std::vector<std::string>{"t.txt", "", "Bound by quire-bind from t.txt",
                                      "20 000 lines in 1 section", "",
                                      "Press any key to close this box."}));
}

// "bell" fills columns 1 to 4, so the control character stands in column 5. One such character
// refuses the whole text, the good first line included.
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
  // The message field holds just the position; the loop adds the rest. In "after_escapes" the
  // first escape takes columns 1 to 4, "bold" 5 to 8 and the second escape 9 to 12, which puts the
  // bell in 13. In the long line, 5000 letters, a tab and one Greek letter come before column
  // 5003.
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
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(r.diagnostics.empty()) << c.name;
    // After the warning about the guessed bytes, where there are some.
    EXPECT_EQ(Messages(r.diagnostics).back(),
              c.message + ": error: control character U+0007 is not allowed")
        << c.name;
  }
}

// A line's bytes with the styles' codes written as tags, for either store.
std::string Tagged(std::string_view bytes, bool unbounded) {
  namespace m = quire::manuscript;
  struct Tag {
    uint8_t code;
    const char* tag;
  };
  const Tag unbounded_tags[] = {
      {u::kBoldOn, "<b>"},      {u::kBoldOff, "</b>"},    {u::kItalicOn, "<i>"},
      {u::kItalicOff, "</i>"},  {u::kUnderlineOn, "<u>"}, {u::kUnderlineOff, "</u>"},
      {u::kCodeOn, "<code>"},   {u::kCodeOff, "</code>"}, {u::kHeadingOn, "<h>"},
      {u::kHeadingOff, "</h>"}, {u::kStrikeOn, "<s>"},    {u::kStrikeOff, "</s>"},
      {u::kLinkOn, "<a>"},      {u::kLinkOff, "</a>"},    {u::kSectionMark, "<mark>"},
      {u::kTabByte, "<tab>"}};
  // The classic store has no codes of its own for code, headings, strikes or links, so the table
  // has no tags for them.
  const Tag classic_tags[] = {{m::kBoldOn, "<b>"},        {m::kBoldOff, "</b>"},
                              {m::kItalicOn, "<i>"},      {m::kItalicOff, "</i>"},
                              {m::kUnderlineOn, "<u>"},   {m::kUnderlineOff, "</u>"},
                              {m::kSectionMark, "<mark>"}};
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, a byte of 0x80 or more would be negative and could never equal an
    // unsigned code.
    const auto byte = static_cast<uint8_t>(ch);
    const char* tag = nullptr;
    // The two tables differ in length and so in type; wrapping both in a span gives the
    // conditional one common type.
    for (const Tag& t :
         unbounded ? std::span<const Tag>(unbounded_tags) : std::span<const Tag>(classic_tags))
      if (t.code == byte) tag = t.tag;
    if (tag != nullptr) {
      out += tag;
    } else {
      // Bytes without a tag pass through as they are, so an unexpected control code stays in the
      // result and makes the comparison fail.
      out.push_back(ch);
    }
  }
  return out;
}

struct StyledCase {
  const char* name;
  InputFormat format;
  std::string text;
  std::string unbounded, classic;  // the first line as each store keeps it
};

// Markdown's styles and a source's escapes reach the unbounded store as its
// own codes; the classic store shows each as it can, and never switches
// one of its styles on twice.
TEST(StoreUnbounded, EveryStyleHasItsCodeAndTheClassicStoreFoldsThem) {
  // The classic store shows headings as bold and strikes as underline, so overlapping styles share
  // one switch. In "strike_and_underline" the underline starts at \X, is not started again at
  // "__", and outlasts \x because "__" is still open: it ends after "c". A source's own doubled \B
  // is different, and both stores keep it as written. In the last case the classic store turns the
  // tab into spaces, drops the mark and stores the typed tilde as byte F7.
  const StyledCase cases[] = {
      {"markdown", InputFormat::kMarkdown, "a `c` ~~s~~ [l](https://x.org) **b**\n",
       "a <code>c</code> <s>s</s> <a>l <https://x.org></a> <b>b</b>",
       "a c <u>s</u> l <https://x.org> <b>b</b>"},
      {"markdown_heading", InputFormat::kMarkdown, "# Top **b**\n", "<h>Top <b>b</b></h>",
       "<b>Top b</b>"},
      {"escapes", InputFormat::kSource, "\\Cc\\c \\Hh\\h \\Xx\\x \\Ll\\l\n",
       "<code>c</code> <h>h</h> <s>x</s> <a>l</a>", "c <b>h</b> <u>x</u> l"},
      {"heading_over_bold", InputFormat::kSource, "**a \\Hb\\h c**\n", "<b>a <h>b</h> c</b>",
       "<b>a b c</b>"},
      {"bold_over_heading", InputFormat::kSource, "\\Ha **b** c\\h d\n", "<h>a <b>b</b> c</h> d",
       "<b>a b c</b> d"},
      {"strike_and_underline", InputFormat::kSource, "\\Xa __b\\x c__ d\n", "<s>a <u>b</s> c</u> d",
       "<u>a b c</u> d"},
      {"a_classic_line_as_written", InputFormat::kSource, "\\B\\Ba\\b\n", "<b><b>a</b>",
       "<b><b>a</b>"},
      {"tab_and_mark", InputFormat::kSource, "a\\tb\\Mc ~\n", "a<tab>b<mark>c ~",
       "a        bc \xF7"},
  };
  for (const StyledCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult unbounded = Read(c.text, c.format, StoreKind::kUnbounded);
    ASSERT_TRUE(unbounded.unbounded) << Messages(unbounded.diagnostics).front();
    EXPECT_EQ(Tagged(unbounded.unbounded->lines[0], true), c.unbounded);
    const ReadResult classic = Read(c.text, c.format, StoreKind::kClassic);
    ASSERT_TRUE(classic.content) << Messages(classic.diagnostics).front();
    EXPECT_EQ(Tagged(classic.content->lines[0], false), c.classic);
  }
}

// @level gives the sections after it their level, for the unbounded store;
// the classic one has none and takes the source all the same.
TEST(StoreUnbounded, ASourceGivesItsSectionsLevels) {
  // A starts at level 1 with no directive before it, and D inherits 3 from the @level above C: a
  // level holds until the next @level.
  const std::string source =
      "@section A\na\n@level 2\n@section B\nb\n@level 3\n@section C\nc\n@section D\nd\n"
      "@level 1\n@section E\ne\n";
  const ReadResult r = Read(source, InputFormat::kSource, StoreKind::kUnbounded);
  ASSERT_TRUE(r.unbounded);
  std::vector<int> levels;
  for (const auto& s : r.unbounded->Sections) levels.push_back(s.Level);
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 3, 1}));
  EXPECT_TRUE(Read(source, InputFormat::kSource, StoreKind::kClassic).content);

  // The values lie just outside the range on both sides, are no number, or are missing. The valid
  // section that follows must not save the read or add a second message.
  for (const char* wrong : {"@level 4\n", "@level 0\n", "@level two\n", "@level\n"}) {
    const ReadResult bad =
        Read(std::string(wrong) + "@section A\na\n", InputFormat::kSource, StoreKind::kUnbounded);
    EXPECT_FALSE(bad.unbounded) << wrong;
    ASSERT_EQ(bad.diagnostics.size(), 1u) << wrong;
    EXPECT_EQ(bad.diagnostics[0].line, 1) << wrong;
    EXPECT_NE(bad.diagnostics[0].message.find("expected a number 1..3"), std::string::npos)
        << bad.diagnostics[0].message;
  }
}

}  // namespace
}  // namespace quire::bind

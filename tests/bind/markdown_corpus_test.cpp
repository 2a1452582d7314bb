// quire-bind's Markdown held to outside judges: the examples of
// CommonMark's reference text and md4c's extension tests (each Markdown
// input with the HTML it should give), and the Markdown files the machine's
// packages carry, with cmark's rendering of each as the oracle. Every word
// the HTML shows must be on the reader's lines, in its order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/executable_search.h"
#include "bind/image.h"
#include "bind/input_format.h"
#include "bind/markdown_front_matter.h"
#include "corpus_files.h"
#include "corpus_words.h"
#include "manuscript/manuscript.h"

namespace quire::bind::corpus {
namespace {

namespace fs = std::filesystem;
namespace m = quire::manuscript;

// Bind, WordsOfHtml and OracleText share this one object, built on the first call, so the expected
// words and the lines they are held to go through the same transliterator.
Transliterator& Shared() {
  static Transliterator transliterator;
  return transliterator;
}

// The expected words take the same stored form as the reader's lines before they are compared.
// "&AElig;sop" is thus looked for as "\x92sop", one byte for the entity, and not as its UTF-8.
std::vector<ExpectedWord> WordsOfHtml(std::string_view html) {
  return ExpectedWords(StoredForm(TextOfHtml(html), Shared()));
}

std::string JoinedWords(const std::vector<ExpectedWord>& words) {
  std::vector<std::string> texts;
  for (const ExpectedWord& w : words) texts.push_back(w.text);
  return Joined(texts);
}

// Keeps what a refused text leaves behind too: content is then empty, lines has nothing in it and
// diagnostics says why. Callers may read lines without asking whether the binding worked.
struct Binding {
  std::vector<std::string> lines;  // empty when the text was refused
  std::vector<Diagnostic> diagnostics;
  std::optional<ManuscriptContent> content;
};

Binding Bind(std::string_view markdown, std::string_view name) {
  ReadResult r = ReadManuscript(markdown, name, {InputFormat::kMarkdown, {}, {}, false}, Shared());
  Binding b;
  // Copied here, before the move below hands content over.
  if (r.content) b.lines = r.content->lines;
  b.diagnostics = std::move(r.diagnostics);
  b.content = std::move(r.content);
  return b;
}

// The expected words looked for in the lines read both ways a table may
// be: the reading that finds more of them.
struct Reading {
  std::vector<ShownWord> words;
  InOrder found;
};

// Returns the words of the chosen reading together with the result of the search, because a
// position in found means something only in the words it was found in. JudgedFile relies on this
// when it goes on searching for the notes.
Reading BestReading(const std::vector<ExpectedWord>& expected,
                    const std::vector<std::string>& lines) {
  Reading best;
  for (TableReading way : {TableReading::kLinesAsRows, TableReading::kOneRow}) {
    Reading r{ShownWords(lines, way), {}};
    r.found = FindInOrder(expected, r.words);
    // A fresh Reading has nothing missing and would beat any real one, so the test for empty words
    // lets the first real reading take its place. After that only fewer missing words win, and a
    // tie stays with kLinesAsRows.
    if (best.words.empty() || r.found.missing.size() < best.found.missing.size()) best = r;
  }
  return best;
}

// Missing words for a message: the first of them, if there are many.
std::string Listed(const std::vector<std::string>& words) {
  constexpr std::size_t kListed = 60;
  if (words.size() <= kListed) return Joined(words);
  // Keeps the message short: of 75 missing words the first 60 are listed, then " ...". The callers
  // print the full count beside it.
  return Joined({words.begin(), words.begin() + kListed}) + " ...";
}

std::string Errors(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  // Warnings are left out, as a text bound with warnings is still bound.
  for (const Diagnostic& d : diagnostics)
    if (!d.warning) out += "  " + Format(d) + "\n";
  return out;
}

// The checker itself: it must see a word lost, out of order or split, and
// let a word wrapped or cut at a line's end pass.

struct CheckCase {
  // One text checked against lines written by hand, so that the checker is tested without the
  // Markdown reader. An empty missing means the lines must pass.
  const char* name;
  std::string html;
  std::vector<std::string> lines;  // as stored: code page 437 with style codes
  std::vector<std::string> missing;
};

// GoogleTest finds this by the type's namespace and prints the case's name, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class WordCheck : public ::testing::TestWithParam<CheckCase> {};

// Compares the missing words themselves and not just whether there are some, so a checker that
// blames the wrong word fails as well.
TEST_P(WordCheck, FindsTheWordsTheLinesLack) {
  const CheckCase& c = GetParam();
  const InOrder found = BestReading(WordsOfHtml(c.html), c.lines).found;
  EXPECT_EQ(found.missing, c.missing) << c.html << "\nshown:\n" << ShownText(c.lines);
}

// Words enough to lie beyond the reach of a word taken at its word.
std::string Filler() {
  // Gives " w1 w2 ... w120". None of these is a word the cases look for, so the filler adds
  // distance and no false match.
  std::string words;
  for (int i = 1; i <= 120; ++i) words += " w" + std::to_string(i);
  return words;
}

// Most cases come in pairs that differ in one thing. "abcde" at a line's end joins "fghij" on the
// next line, but with an "x" after it the word counts as lost. A link to "/u" may part "foo" from
// "bar" where its address is shown, while one to "#u" goes with the unbroken "foobar".
INSTANTIATE_TEST_SUITE_P(
    Cases, WordCheck,
    ::testing::Values(
        CheckCase{"wrapped_words_pass", "<p>alpha beta gamma</p>", {"alpha beta", "gamma"}, {}},
        CheckCase{"added_words_pass", "<p>see <a href=\"/u\">here</a></p>", {"see here </u>"}, {}},
        CheckCase{"a_lost_word", "<p>alpha beta gamma</p>", {"alpha gamma"}, {"beta"}},
        CheckCase{"a_word_lost_alone_where_it_stands_further_on",
                  "<p>lost here now and then</p><p>" + Filler() + " lost</p>",
                  {"here now and then", Filler(), "lost"},
                  {"lost"}},
        CheckCase{"far_on_where_the_next_words_follow",
                  "<p>start here now and then</p>",
                  {"start", Filler(), "here now and then"},
                  {}},
        CheckCase{"out_of_order", "<ul><li>one</li><li>two</li></ul>", {"two", "one"}, {"one"}},
        CheckCase{"a_word_cut_at_the_line_end", "<p>abcdefghij</p>", {"abcde", "fghij"}, {}},
        CheckCase{
            "pieces_not_at_line_ends", "<p>abcdefghij</p>", {"abcde x", "fghij"}, {"abcdefghij"}},
        CheckCase{"a_link_parts_a_word_for_its_address",
                  "<p><a href=\"/u\">foo</a>bar</p>",
                  {"foo </u>bar"},
                  {}},
        CheckCase{
            "a_link_keeps_its_word_whole", "<p><a href=\"#u\">foo</a>bar</p>", {"foobar"}, {}},
        CheckCase{"the_parts_of_a_link_word_in_order",
                  "<p><a href=\"/u\">foo</a>bar</p>",
                  {"bar foo"},
                  {"foobar"}},
        CheckCase{"a_word_split_by_a_blank", "<p>abcdefghij</p>", {"abcde fghij"}, {"abcdefghij"}},
        CheckCase{"styles_inside_a_word",
                  "<p><em>foo</em>bar</p>",
                  {"\x10"
                   "foo\x11"
                   "bar"},
                  {}},
        CheckCase{"blocks_part_words", "<p>one</p><p>two</p>", {"onetwo"}, {"one", "two"}},
        CheckCase{"no_comments_scripts_or_styles",
                  "<!-- hidden --><script>code()</script><style>p{}</style><p>shown</p>",
                  {"shown"},
                  {}},
        CheckCase{"entities_decoded_and_stored",
                  "<p>&AElig;sop &amp; &Dcaron;vo&#x159;&aacute;k</p>",
                  {"\x92sop & Dvor\xA0k"},
                  {}},
        CheckCase{"an_entity_left_as_written", "<p>&AElig;sop</p>", {"&AElig;sop"}, {"\x92sop"}}),
    [](const ::testing::TestParamInfo<CheckCase>& param_info) {
      // GoogleTest takes only letters, digits and underscores here and wants each name once in the
      // suite, so a new case needs a name that keeps to this.
      return std::string(param_info.param.name);
    });

// Tables as quire-bind draws them, held to their Markdown's words in the
// order written: row by row, cell by cell.

struct TableCase {
  const char* name;
  std::string markdown;
  // The way of reading the table's lines that alone finds its words in
  // order; none where both do.
  std::optional<TableReading> only;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableWords : public ::testing::TestWithParam<TableCase> {};

// Goes through the real reader, unlike WordCheck: the table is bound first, and the lines drawn
// are then read back both ways.
TEST_P(TableWords, ReadCellByCell) {
  const TableCase& c = GetParam();
  const Binding b = Bind(c.markdown, "table.md");
  ASSERT_TRUE(b.content) << Errors(b.diagnostics);
  // The Markdown is handed over as if it were HTML. With no tags or entities in it, its text comes
  // out in source order, which is row by row and cell by cell.
  const std::vector<ExpectedWord> expected = WordsOfHtml(c.markdown);
  const std::string shown = ShownText(b.lines);
  EXPECT_EQ(BestReading(expected, b.lines).found.missing, std::vector<std::string>{}) << shown;
  if (!c.only) return;
  // For a case that names one reading, the other has to lose at least one word. Otherwise the case
  // would not show that the choice between the two matters.
  const TableReading other =
      *c.only == TableReading::kOneRow ? TableReading::kLinesAsRows : TableReading::kOneRow;
  EXPECT_FALSE(FindInOrder(expected, ShownWords(b.lines, other)).missing.empty())
      << "read the other way too:\n"
      << shown;
}

// A row of two cells, each too long for half the width.
std::string TallRow(const std::string& prefix, const std::string& first,
                    const std::string& second) {
  // Both cells get the same long tail, so only their first words tell them apart. The prefix
  // stands before the whole row: "> " keeps the row inside a quote.
  const std::string more = " holds a text long enough to wrap in its column, line after line";
  return prefix + "| " + first + more + " | " + second + more + " |\n";
}

// Single-line rows must be found by kLinesAsRows alone and a lone tall row by kOneRow alone, so
// these two cases together need both of the ways BestReading tries. The other cases must pass
// whichever is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableWords,
    ::testing::Values(TableCase{"rules_between_tall_rows",
                                "| One | Two |\n|---|---|\n" + TallRow("", "alpha", "beta") +
                                    TallRow("", "gamma", "delta"),
                                std::nullopt},
                      TableCase{"one_tall_row_under_the_heading",
                                "| One | Two |\n|---|---|\n" + TallRow("", "alpha", "beta"),
                                TableReading::kOneRow},
                      TableCase{"single_line_rows",
                                "| a | b |\n|---|---|\n| one | two |\n| three | four |\n",
                                TableReading::kLinesAsRows},
                      TableCase{"a_word_cut_in_its_cell",
                                "| Word | Note |\n|---|---|\n"
                                "| Pneumonoultramicroscopicsilicovolcanoconiosis and more | x |\n"
                                "| b | c |\n" +
                                    TallRow("", "alpha", "beta"),
                                std::nullopt},
                      TableCase{"a_table_in_a_quote",
                                "> | One | Two |\n> |---|---|\n" + TallRow("> ", "alpha", "beta") +
                                    TallRow("> ", "gamma", "delta"),
                                std::nullopt}),
    [](const ::testing::TestParamInfo<TableCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The examples of the public test suites.

struct Example {
  // The number is the key that kOlderRules and the structure test use, while the line is there for
  // the failure message.
  int number = 0;  // from 1, as the suite counts them
  int line = 0;    // where its Markdown starts in the file
  std::string markdown, html;
};

// The suites write a tab as "→", so that it shows.
std::string WithTabs(std::string text) {
  // Searches from the start each time and ends because a tab put in never makes a new arrow. The
  // arrow is three bytes in UTF-8, hence the size taken from the literal.
  for (std::size_t at; (at = text.find("\u2192")) != std::string::npos;)
    text.replace(at, std::string_view("\u2192").size(), "\t");
  return text;
}

// Each example lies between a line of 32 backticks and " example" and one
// of the backticks alone, its Markdown and its HTML (and md4c's flags)
// apart by lines holding one ".".
std::vector<Example> ReadExamples(const std::string& text) {
  // Works line by line with two pieces of state: open, the example being filled or null between
  // examples, and part, the number of "." lines seen in it. Text outside the fences is passed
  // over.
  const std::string fence(32, '`');
  std::vector<Example> examples;
  std::istringstream in(text);
  std::string line;
  int at = 0;
  // Points into the vector, which may move its elements when it grows. That does no harm, since an
  // example is added only while open is null and the pointer is set anew right after.
  Example* open = nullptr;
  int part = 0;
  while (std::getline(in, line)) {
    ++at;
    if (open == nullptr) {
      if (line != fence + " example") continue;
      examples.push_back({static_cast<int>(examples.size()) + 1, at + 1, "", ""});
      open = &examples.back();
      part = 0;
    } else if (line == fence) {
      // Tabs are put back once the example is complete, in the HTML as well as the Markdown, so
      // that both sides of the comparison hold the same characters.
      open->markdown = WithTabs(open->markdown);
      open->html = WithTabs(open->html);
      open = nullptr;
    } else if (line == ".") {
      // Part 0 is the Markdown and part 1 the HTML. From the second "." on, lines match no branch
      // below and are dropped, which is how md4c's flags are left out.
      ++part;
    } else if (part == 0) {
      // getline takes the line end away, and Markdown depends on it, so it is put back.
      open->markdown += line + "\n";
    } else if (part == 1) {
      open->html += line + "\n";
    }
  }
  return examples;
}

// Read in binary so that line ends and odd bytes arrive as they are. No value means the file could
// not be opened, which the suite tests turn into a skip.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Indented(std::string_view text) {
  std::string out = "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  // Drops the indent added after a final newline: "a\nb\n" gives "    a\n    b\n". For an empty
  // text nothing but blanks is found, npos + 1 wraps to 0 and the result is empty.
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// What is wrong with the reader's lines for one example, or nothing.
std::optional<std::string> Judged(const Example& e, const std::string& file) {
  const std::vector<ExpectedWord> expected = WordsOfHtml(e.html);
  const Binding b = Bind(e.markdown, "example.md");
  const InOrder found = BestReading(expected, b.lines).found;
  if (found.missing.empty()) return std::nullopt;
  std::ostringstream report;
  report << file << " example " << e.number << " (line " << e.line << "): " << found.missing.size()
         << " of " << expected.size() << " words not shown in order: " << Listed(found.missing)
         << "\nMarkdown:\n"
         << Indented(e.markdown) << "expected words: " << JoinedWords(expected) << "\nshown:\n"
         << Indented(ShownText(b.lines));
  // A refused example has no lines, so its expected words are all reported missing. The errors
  // added here tell that apart from a layout that lost them.
  if (!b.content) report << "refused:\n" << Errors(b.diagnostics);
  return report.str();
}

const fs::path kSuites = COMMONMARK_SUITE_PATH;

struct Suite {
  const char* name;
  const char* file;  // in kSuites, as its authors name it
};

void PrintTo(const Suite& s, std::ostream* os) { *os << s.file; }

// Has a name of its own because the structure test below reads the same file.
const Suite kCommonMark{"commonmark", "spec.txt"};

// Examples whose Markdown the installed md4c (0.4.8) reads by an older
// CommonMark's rule, so that no layout of its events can show the words the
// suite expects.
struct OlderRule {
  std::string_view suite;
  int example;
  std::string_view why;
};
// The suite is matched by Suite::name and the example by the number ReadExamples gives it, so a
// suite file with examples added or removed before an entry needs the entry's number changed too.
constexpr OlderRule kOlderRules[] = {
    {"commonmark", 356,
     "a currency sign beside '*' is punctuation only since CommonMark 0.31, so md4c takes "
     "*€*charlie for emphasis and the '*' that part the words are gone"},
};

// The pointer returned is into the constant table and stays valid. Null means the example is to be
// judged like the others.
const OlderRule* ReadByAnOlderRule(std::string_view suite, int example) {
  for (const OlderRule& r : kOlderRules) {
    if (r.suite == suite && r.example == example) return &r;
  }
  return nullptr;
}

class MarkdownSuite : public ::testing::TestWithParam<Suite> {};

// A suite that is not installed is skipped, but a file in which no example is found fails.
// Otherwise a change in how the examples are fenced would turn the whole test into a silent pass.
TEST_P(MarkdownSuite, EveryExampleShowsTheWordsOfItsHtml) {
  const fs::path path = kSuites / GetParam().file;
  const std::optional<std::string> text = ReadText(path);
  if (!text) GTEST_SKIP() << "no test suite at " << path.string();
  const std::vector<Example> examples = ReadExamples(*text);
  ASSERT_FALSE(examples.empty()) << "no example in " << path.string();
  int failed = 0;
  for (const Example& e : examples) {
    // Printed rather than dropped quietly, so that a run's output names the examples it did not
    // judge.
    if (const OlderRule* r = ReadByAnOlderRule(GetParam().name, e.number)) {
      std::printf("[ passed over ] %s example %d: %s\n", GetParam().name, e.number,
                  std::string(r->why).c_str());
      continue;
    }
    if (const std::optional<std::string> report = Judged(e, GetParam().name)) {
      // Does not end the test: the remaining examples are still judged, and the total comes after
      // the loop.
      ADD_FAILURE() << *report;
      ++failed;
    }
  }
  if (failed > 0) {
    ADD_FAILURE() << failed << " of " << examples.size() << " examples of " << path.string()
                  << " lose words";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Suites, MarkdownSuite,
    ::testing::Values(kCommonMark, Suite{"md4c_tables", "md4c-spec-tables.txt"},
                      Suite{"md4c_strikethrough", "md4c-spec-strikethrough.txt"},
                      Suite{"md4c_tasklists", "md4c-spec-tasklists.txt"},
                      Suite{"md4c_permissive_autolinks", "md4c-spec-permissive-autolinks.txt"}),
    [](const ::testing::TestParamInfo<Suite>& param_info) {
      return std::string(param_info.param.name);
    });

// The column at which `word` first starts a word of `lines`, and its line.
struct Found {
  // SIZE_MAX stands for a word not found, since 0 is a real line.
  std::size_t line = SIZE_MAX;
  std::size_t column = 0;
};

// Style codes are taken out before columns are counted, so a column is the place in the visible
// text and two words in different styles can be compared.
Found FirstWord(const std::vector<std::string>& lines, const std::string& word) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text;
    for (char c : lines[i])
      if (!m::IsStyleCode(static_cast<uint8_t>(c))) text += c;
    const std::vector<std::string> words = Words(text);
    if (std::find(words.begin(), words.end(), word) == words.end()) continue;
    // Tries each place in turn, as the first may lie inside a longer word: in "foobar foo" the
    // match at 0 fails at its end and the one at 7 is returned.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      // A neighbour that gives no word when passed to Words by itself is taken as a boundary. This
      // keeps the rule for what parts words in one place. In "- foo" the match is at 2 and the
      // blank at 1 passes.
      const bool starts = at == 0 || Words(text.substr(at - 1, 1)).empty();
      const bool ends =
          at + word.size() == text.size() || Words(text.substr(at + word.size(), 1)).empty();
      if (starts && ends) return {i, at};
    }
  }
  return {};
}

// Lists nested by blanks and a tab: " - foo", "   - bar", "→ - baz".
TEST(MarkdownSuiteStructure, TabIndentedListsNestThreeLevels) {
  const fs::path path = kSuites / kCommonMark.file;
  const std::optional<std::string> text = ReadText(path);
  if (!text) GTEST_SKIP() << "no test suite at " << path.string();
  const std::vector<Example> examples = ReadExamples(*text);
  ASSERT_GE(examples.size(), 9u);
  const Example& e = examples[8];
  // Example 9 is at index 8. Its text is compared first, so that a suite with other numbering
  // fails with a clear message and not with puzzling columns.
  ASSERT_EQ(e.markdown, " - foo\n   - bar\n\t - baz\n") << "CommonMark's example 9 is another";
  const Binding b = Bind(e.markdown, "example.md");
  const Found foo = FirstWord(b.lines, "foo"), bar = FirstWord(b.lines, "bar"),
              baz = FirstWord(b.lines, "baz");
  const std::string shown = ShownText(b.lines);
  // Only foo needs this check. A missing bar has line SIZE_MAX, which is not below baz's line, and
  // a missing baz has column 0, which is not above bar's, so a comparison below fails for either.
  ASSERT_NE(foo.line, SIZE_MAX) << shown;
  EXPECT_LT(foo.line, bar.line) << "bar on a line of its own after foo\n" << shown;
  EXPECT_LT(bar.line, baz.line) << "baz on a line of its own after bar\n" << shown;
  EXPECT_LT(foo.column, bar.column) << "bar indented under foo\n" << shown;
  EXPECT_LT(bar.column, baz.column) << "baz indented under bar\n" << shown;
}

// Markdown files the machine's packages carry.

const fs::path kDocs = "/usr/share/doc";
// Used twice: fewer files found than this skips the test, while enough found but fewer checked
// fails it. The upper limit counts files checked, not those skipped or seen before.
constexpr std::size_t kLeastFiles = 10;
constexpr std::size_t kMostFiles = 50;

// Whether a refusal is for a text too big for the store: it holds 64 512
// bytes of packed text in 16 800 lines.
bool RefusedForSize(const std::vector<Diagnostic>& diagnostics) {
  bool any = false;
  for (const Diagnostic& d : diagnostics) {
    if (d.warning) continue;
    // Goes by how the messages begin, so rewording either of them means changing it here too.
    if (!d.message.starts_with("too many lines") && !d.message.starts_with("the text needs"))
      return false;
    any = true;
  }
  return any;
}

// How often each fragment of Markdown or HTML left as written stands in a
// text: "<!--", "[^" and each named character reference.
std::map<std::string, int> AsWritten(std::string_view text) {
  std::map<std::string, int> count;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 4) == "<!--") ++count["<!--"];
    if (text.substr(i, 2) == "[^") ++count["[^"];
    if (text[i] != '&') continue;
    // The name is the run of letters a to z after the '&', and it counts only if not empty and
    // closed by ';'. In "&amp;" at 0, end stops at 4 and the five bytes are the key. "&#39;" and
    // "AT&T" count nothing.
    std::size_t end = i + 1;
    while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
    if (end > i + 1 && end < text.size() && text[end] == ';')
      ++count[std::string(text.substr(i, end + 1 - i))];
  }
  return count;
}

// The newline after each line keeps the end of one and the start of the next from forming a
// fragment that neither holds.
std::string Unstyled(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    for (char c : line)
      if (!m::IsStyleCode(static_cast<uint8_t>(c))) out += c;
    out += '\n';
  }
  return out;
}

// What cmark shows of a Markdown text, in code page 437, footnote
// references left out.
std::optional<std::string> OracleText(const std::string& markdown,
                                      const std::set<std::string>& labels, const fs::path& file,
                                      const std::string& cmark, std::string& why) {
  std::ofstream out(file, std::ios::binary);
  out << markdown;
  // Closed before the check and before cmark starts: a write may fail only when the buffer is
  // flushed, and cmark has to find the whole file.
  out.close();
  if (!out) {
    why = "cannot write " + file.string();
    return std::nullopt;
  }
  // Without --unsafe cmark leaves raw HTML out and puts a comment in its place, so words inside
  // raw HTML would be missing from the oracle.
  const ProgramOutput html = OutputOf(cmark, {"--unsafe", file.string()});
  if (!html.out) {
    why = html.why;
    return std::nullopt;
  }
  return StoredForm(WithoutFootnoteReferences(TextOfHtml(*html.out), labels), Shared());
}

struct Tools {
  std::string cmark, gzip;
  fs::path scratch;
};

// What is wrong with the reader's lines for one file, or nothing.
std::optional<std::string> JudgedFile(const std::string& markdown, const std::string& path,
                                      const Binding& b, const Tools& tools) {
  // The oracle gets the text without byte order mark and front matter. The end of the front matter
  // is an offset into the whole text, so it replaces start and is not added to it.
  std::size_t start = markdown.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const markdown::FrontMatter front = markdown::ReadFrontMatter(markdown, start);
  if (front.end > 0) start = front.end;
  const FootnoteSplit split = SplitFootnotes(std::string_view(markdown).substr(start));
  std::string why;
  // Text and notes are rendered from two files, because plain cmark knows no footnotes and the
  // notes are looked for separately below.
  const auto text =
      OracleText(split.text, split.labels, tools.scratch / "text.md", tools.cmark, why);
  const auto notes =
      OracleText(split.notes, split.labels, tools.scratch / "notes.md", tools.cmark, why);
  if (!text || !notes) return "cmark cannot render " + path + ": " + why;
  std::ostringstream report;
  const std::string shown = Unstyled(b.lines);
  const std::map<std::string, int> written = AsWritten(*text + *notes);
  // A fragment may be right, as in a code block that shows "&amp;", so cmark's own count is the
  // limit. Three shown where cmark has two are reported, two are not.
  for (const auto& [fragment, count] : AsWritten(shown)) {
    const auto oracle = written.find(fragment);
    const int allowed = oracle == written.end() ? 0 : oracle->second;
    if (count > allowed)
      report << "shows \"" << fragment << "\" " << count << " times, cmark " << allowed << "\n";
  }
  const std::vector<ExpectedWord> text_words = ExpectedWords(*text);
  // With no expected words the search below would have nothing to miss, so a file that cmark shows
  // as empty has to be caught here.
  if (text_words.empty() && !Words(shown).empty()) report << "cmark shows no word of it\n";
  const Reading main = BestReading(text_words, b.lines);
  if (!main.found.missing.empty())
    report << main.found.missing.size() << " of " << text_words.size()
           << " words not shown in order: " << Listed(main.found.missing) << "\n";
  std::vector<ExpectedWord> note_words = ExpectedWords(*notes);
  // The reader's lines are expected to carry a heading "Notes" before the notes. It is asked for
  // only when there are notes.
  if (!note_words.empty()) note_words.insert(note_words.begin(), {"Notes", {}});
  // Searches the words of the same reading from where the text's search ended, so a note's word
  // that also stands in the text cannot be matched there.
  const InOrder after = FindInOrder(note_words, main.words, main.found.end);
  if (!after.missing.empty())
    report << after.missing.size() << " of " << note_words.size()
           << " words of the notes not shown after the text: " << Listed(after.missing) << "\n";
  if (report.str().empty()) return std::nullopt;
  return path + ": " + report.str();
}

TEST(MarkdownRealFiles, ShowEveryWordOfCmarksRendering) {
  // getenv gives null when PATH is not set, and a string must not be made from null, hence the
  // empty one in its place.
  const char* search_path = std::getenv("PATH");
  Tools tools;
  const auto cmark = base::FindExecutable("cmark", search_path ? search_path : "");
  const auto gzip = base::FindExecutable("gzip", search_path ? search_path : "");
  if (!cmark || !gzip)
    GTEST_SKIP() << "cmark or gzip is not on PATH (scripts/bootstrap installs cmark)";
  tools.cmark = *cmark;
  tools.gzip = *gzip;
  const std::vector<std::string> files = MarkdownFilesUnder(kDocs);
  if (files.size() < kLeastFiles) {
    std::string found;
    for (const std::string& f : files) found += "\n  " + f;
    GTEST_SKIP() << "only " << files.size() << " Markdown files under " << kDocs.string()
                 << ", fewer than " << kLeastFiles << ":" << found;
  }
  // Lives until the test ends, as each file judged writes its text.md and notes.md there, over
  // those of the file before.
  const TempDir scratch;
  ASSERT_FALSE(scratch.path().empty()) << "no temporary directory";
  tools.scratch = scratch.path();
  std::set<std::string> seen;
  std::size_t checked = 0;
  for (const std::string& path : files) {
    if (checked == kMostFiles) break;
    SCOPED_TRACE(path);
    const ProgramOutput bytes = ReadMarkdownFile(path, tools.gzip);
    if (!bytes.out) {
      ADD_FAILURE() << path << ": " << bytes.why;
      continue;
    }
    // Compares the bytes that were read and not the paths, so the same file under two packages is
    // judged once and counts once towards the limits.
    if (!seen.insert(*bytes.out).second) continue;  // another package's copy
    const Binding b = Bind(*bytes.out, path);
    std::vector<Diagnostic> packing;
    // A text can be bound and still be too big once packed, so packing is tried as well. Size is
    // accepted as a reason to pass a file over at either stage; other refusals are failures.
    if (b.content && !BuildImage(*b.content, path, packing)) {
      if (!RefusedForSize(packing)) ADD_FAILURE() << path << " is not packed:\n" << Errors(packing);
      std::cout << "[ skipped  ] " << path << ": " << Errors(packing);
      continue;
    }
    if (!b.content) {
      if (!RefusedForSize(b.diagnostics))
        ADD_FAILURE() << path << " is refused:\n" << Errors(b.diagnostics);
      std::cout << "[ skipped  ] " << path << ": " << Errors(b.diagnostics);
      continue;
    }
    // Reached only by files both bound and packed, which makes checked the number of files
    // actually held to cmark.
    ++checked;
    std::cout << "[ checked  ] " << path << ": " << b.lines.size() << " lines\n";
    if (const auto report = JudgedFile(*bytes.out, path, b, tools)) ADD_FAILURE() << *report;
  }
  // Guards against a run that skips nearly everything: with 12 files found and 3 too big, 9 are
  // checked and the test fails.
  EXPECT_GE(checked, kLeastFiles) << "files bound and checked of " << files.size() << " found";
}

}  // namespace
}  // namespace quire::bind::corpus

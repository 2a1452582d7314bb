/*
 * Checks how ParseOptions turns argument lists into either an Options or an error message, and how
 * MismatchedOptions then judges options that parsed. Most tests are tables of arguments beside
 * expected text: Parsed runs the parser and flattens either outcome to one string, so a row needs
 * only a string comparison. Two further tests cover state that outlives a call, namely what getopt
 * remembers and the POSIXLY_CORRECT environment variable. The last table calls ParseOptions
 * directly, because MismatchedOptions needs the Options itself and not its summary.
 */
#include "bind/bind_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace quire::bind {
namespace {

// The options as one line, only those given: "FILE=a.md -o=r --margin=3".
std::string Summary(const Options& o) {
  // The order of the parts is fixed by the tables below, not by the command line, so "-o r a.md"
  // and "a.md -o r" both give "FILE=a.md -o=r". Expected strings must follow this order.
  std::string out;
  // The space goes in only before a later part, so options with nothing given yield an empty
  // string.
  const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  const std::pair<const char*, const std::string*> files[] = {{"FILE", &o.source},
                                                              {"-o", &o.output},
                                                              {"--viewer", &o.viewer},
                                                              {"--image", &o.image},
                                                              {"--extract", &o.extract}};
  for (const auto& [name, value] : files) {
    // For these five strings, empty stands for not given.
    if (!value->empty()) add(std::string(name) + "=" + *value);
  }
  // Described supplies the wording, which differs from the word typed: --format=text is summarised
  // as "plain text".
  if (o.format) add("--format=" + std::string(Described(*o.format)));
  // Label and margin are tested for presence, not for value, so an empty label still shows as
  // "--label=" and a margin of 0 as "--margin=0".
  if (o.label) add("--label=" + *o.label);
  if (o.margin) add("--margin=" + std::to_string(*o.margin));
  const std::pair<const char*, bool> flags[] = {{"--source", o.want_source},
                                                {"--strict", o.strict},
                                                {"-v", o.verbose},
                                                {"--help", o.help},
                                                {"--version", o.version}};
  for (const auto& [name, given] : flags) {
    if (given) add(name);
  }
  return out;
}

// What a command line gives: the summary of its options, or "error: " and
// the message.
std::string Parsed(const std::vector<std::string>& args) {
  // The result holds a string on failure and an Options on success; get_if returns null when it is
  // not the string.
  const auto parsed = ParseOptions(args);
  if (const auto* message = std::get_if<std::string>(&parsed)) return "error: " + *message;
  return Summary(std::get<Options>(parsed));
}

// One table row. In the ParseOptions tables the second field is the text expected from Parsed; in
// the MismatchedOptions table it is the expected complaint, empty when there is none.
struct CommandLine {
  std::vector<std::string> args;
  std::string parsed;
};

// Labels a failing row. Brackets keep empty arguments and inner spaces visible: {"t", "-o", ""}
// becomes "quire-bind [t] [-o] []".
std::string Shown(const std::vector<std::string>& args) {
  std::string out = "quire-bind";
  for (const std::string& a : args) out += " [" + a + "]";
  return out;
}

TEST(ParseOptions, ReadsValuesJoinedOrApartAndOptionsAnywhere) {
  const CommandLine cases[] = {
      {{"a.md", "-o", "r"}, "FILE=a.md -o=r"},
      {{"a.md", "-or"}, "FILE=a.md -o=r"},
      {{"-o", "r", "a.md"}, "FILE=a.md -o=r"},
      {{"a.md", "--margin=3", "-o", "r"}, "FILE=a.md -o=r --margin=3"},
      {{"a.md", "--margin", "3", "-o", "r"}, "FILE=a.md -o=r --margin=3"},
      {{"--viewer=v", "--format=text", "--label=A label", "t"},
       "FILE=t --viewer=v --format=plain text --label=A label"},
      {{"--viewer", "v", "--format", "markdown", "--label", "", "t"},
       "FILE=t --viewer=v --format=Markdown --label="},
      // The value of an option is taken whole, even when it looks like one.
      {{"-o", "-v", "--label", "--strict", "t"}, "FILE=t -o=-v --label=--strict"},
      {{"--image=-", "-o-"}, "-o=- --image=-"},
      {{"--extract", "r", "--source", "-o", "s"}, "-o=s --extract=r --source"},
      {{"-vor", "t"}, "FILE=t -o=r -v"},
      {{"--strict", "--verbose", "t"}, "FILE=t --strict -v"},
      // Names shortened while they name one option.
      {{"--verb", "--vi", "v", "--marg=0", "--str", "--form", "source", "t"},
       "FILE=t --viewer=v --format=the manuscript source format --margin=0 --strict -v"},
      {{"--he"}, "--help"},
      {{"--vers"}, "--version"},
      // A lone - is standard input; after --, everything is the FILE.
      {{"-", "-o", "r"}, "FILE=- -o=r"},
      {{"-o", "r", "--", "-x"}, "FILE=-x -o=r"},
      {{"--", "--help"}, "FILE=--help"},
      {{}, ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails.
  for (const CommandLine& c : cases) EXPECT_EQ(Parsed(c.args), c.parsed) << Shown(c.args);
}

TEST(ParseOptions, AMistakeNamesTheOptionAndTheValue) {
  // Messages about a missing value give the full option name, so "--vi" is reported as --viewer,
  // while an ambiguous or unknown long option is quoted as typed, with the escape character
  // spelled \e. In a cluster of short options only the offending letter is named: "-vx" gives -x.
  const CommandLine cases[] = {
      {{"--bogus"}, "error: unknown option --bogus"},
      {{"--bogus=3", "t"}, "error: unknown option --bogus=3"},
      {{"-x", "t"}, "error: unknown option -x"},
      {{"-vx"}, "error: unknown option -x"},
      {{"--strict", "-Zv"}, "error: unknown option -Z"},
      {{"--\x1B[2J"}, "error: unknown option --\\e[2J"},
      {{"--ver"}, "error: --ver is ambiguous: it may be --verbose or --version"},
      {{"--v", "t"}, "error: --v is ambiguous: it may be --viewer, --verbose or --version"},
      {{"--s=1"}, "error: --s=1 is ambiguous: it may be --source, --store or --strict"},
      {{"--strict=yes", "t"}, "error: --strict takes no value (--strict=yes)"},
      {{"--help=x"}, "error: --help takes no value (--help=x)"},
      {{"t", "-o"}, "error: -o needs a file name"},
      {{"t", "--viewer"}, "error: --viewer needs a file name"},
      {{"t", "--vi"}, "error: --viewer needs a file name"},
      {{"--image"}, "error: --image needs a file name"},
      {{"--extract"}, "error: --extract needs a file name"},
      {{"t", "--label"}, "error: --label needs a text"},
      {{"t", "--format"}, "error: --format needs one of source, markdown, text"},
      {{"t", "--margin"}, "error: --margin needs a number 0..80"},
      {{"t", "--margin=81"}, "error: --margin needs a number 0..80, not 81"},
      {{"t", "--margin", "-1"}, "error: --margin needs a number 0..80, not -1"},
      {{"t", "--margin=2x"}, "error: --margin needs a number 0..80, not 2x"},
      {{"t", "--margin="}, "error: --margin needs a number 0..80, not "},
      {{"t", "--format=rtf"}, "error: unknown --format rtf: give source, markdown or text"},
      {{"t", "-o", ""}, "error: -o needs a file name, not an empty one"},
      {{"t", "-o", "r", "--viewer="}, "error: --viewer needs a file name, not an empty one"},
      {{"", "-o", "r"}, "error: the FILE to bind needs a name, not an empty one"},
      {{"a", "b", "-o", "r"}, "error: only one FILE may be given: a and b are two"},
      {{"a", "--", "-b"}, "error: only one FILE may be given: a and -b are two"},
  };
  for (const CommandLine& c : cases) EXPECT_EQ(Parsed(c.args), c.parsed) << Shown(c.args);
}

// getopt keeps its state between calls: each command line is read afresh,
// whatever the one before it left.
TEST(ParseOptions, EachCallStartsAfresh) {
  // The order of these calls matters. The first fails partway through a cluster and the second
  // fails on a surplus FILE, so the third would go wrong if either left a position behind.
  // Repeating the third checks that a successful parse leaves nothing either.
  EXPECT_EQ(Parsed({"-vx"}), "error: unknown option -x");
  EXPECT_EQ(Parsed({"a", "-o", "r", "--", "b"}),
            "error: only one FILE may be given: a and b are two");
  EXPECT_EQ(Parsed({"t", "-or"}), "FILE=t -o=r");
  EXPECT_EQ(Parsed({"t", "-or"}), "FILE=t -o=r");
}

// With POSIXLY_CORRECT set, getopt would stop at the FILE and leave the
// options after it unread, as the usage writes them.
TEST(ParseOptions, OptionsAfterTheFileStayOptionsWithPosixlyCorrect) {
  const char* was = std::getenv("POSIXLY_CORRECT");
  // Copied before the variable is changed, since setenv may invalidate the pointer getenv
  // returned.
  const std::string saved = was != nullptr ? was : "";
  ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
  const std::string parsed = Parsed({"a.md", "-o", "r", "--margin=3"});
  // The pointer, not the saved text, decides how to restore, because a variable set to an empty
  // string differs from one that is unset. The result is compared only after the environment is
  // back as it was, so later tests do not inherit the change.
  if (was != nullptr) {
    setenv("POSIXLY_CORRECT", saved.c_str(), 1);
  } else {
    unsetenv("POSIXLY_CORRECT");
  }
  EXPECT_EQ(parsed, "FILE=a.md -o=r --margin=3");
}

TEST(MismatchedOptions, NamesWhatDoesNotGoTogether) {
  const CommandLine cases[] = {
      {{}, "nothing to do: give a FILE, --image or --extract"},
      {{"t"}, "-o names the file to write"},
      {{"t", "--image", "i", "-o", "r"}, "give only one of FILE, --image and --extract"},
      {{"t", "-o", "r", "--source"}, "--source goes with --extract"},
      {{"--extract", "r", "--viewer", "v", "-o", "i"},
       "--viewer goes with FILE or --image, not --extract"},
      {{"--image", "i", "-o", "r", "--margin=2"}, "--margin goes with a FILE to bind"},
      {{"-", "--viewer", "-", "-o", "r"}, "only one of the files read can be standard input"},
      {{"t", "-o", "r", "--margin=2", "--strict"}, ""},
  };
  for (const CommandLine& c : cases) {
    const auto parsed = ParseOptions(c.args);
    // ASSERT ends the test here, as std::get would throw if the variant held an error message.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << Shown(c.args);
    // No complaint becomes an empty string, which is what the last row expects.
    EXPECT_EQ(MismatchedOptions(std::get<Options>(parsed)).value_or(""), c.parsed) << Shown(c.args);
  }
}

}  // namespace
}  // namespace quire::bind

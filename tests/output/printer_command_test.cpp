/*
 * Checks how a printer command line is split into words without a shell. One table pairs commands
 * with the words they must give, the other pairs commands that need a real shell with the cause
 * the refusal must name. Every row goes through SplitCommand, whose result carries the words and,
 * when the command cannot be run as it stands, a refusal. The refusal has a short cause and a
 * longer explanation that begins with that cause; a last test pins whole explanations, advice
 * included.
 */
#include "output/printer_command.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quire::output {
namespace {

using Words = std::vector<std::string>;

struct WordsCase {
  const char* command;
  Words words;  // what sh -c 'printf "[%s]" COMMAND' would give
  // GoogleTest finds PrintTo through the argument's namespace and calls it to show the parameter;
  // without it a failing row would be printed as raw bytes.
  friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.command; }
};

class SplitCommandTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SplitCommandTest, GivesTheWordsAShellWould) {
  const WordsCase& c = GetParam();
  const CommandSplit split = SplitCommand(c.command);
  // The message after << is built only when the check fails, so the refusal is read only where
  // there is one.
  EXPECT_FALSE(split.refusal) << c.command << ": " << split.refusal->explained;
  // An empty list is a valid answer: a command of blanks gives no words and no refusal, so callers
  // must test the refusal, not the list.
  EXPECT_EQ(split.words, c.words) << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandTest,
    ::testing::Values(
        WordsCase{"lp -d QUEUE -o raw", {"lp", "-d", "QUEUE", "-o", "raw"}},
        WordsCase{"  lpr\t -o  raw ", {"lpr", "-o", "raw"}}, WordsCase{"", {}},
        WordsCase{" \t ", {}},
        WordsCase{"lp -d \"Office Laser\" -o raw", {"lp", "-d", "Office Laser", "-o", "raw"}},
        WordsCase{"lp -d 'Office Laser'", {"lp", "-d", "Office Laser"}},
        WordsCase{"lp -d Office\\ Laser", {"lp", "-d", "Office Laser"}},
        WordsCase{"lp -t \"\" -o ''", {"lp", "-t", "", "-o", ""}},
        WordsCase{"lp -t it\\'s -T 'it'\\''s'", {"lp", "-t", "it's", "-T", "it's"}},
        WordsCase{"lp \"a\"'b'c\\ d", {"lp", "abc d"}},
        // In double quotes a backslash escapes $ ` " \ only.
        WordsCase{R"(lp "a\"b" "c\\d" "e\$f" "g\`h" "i\nj" "k\ l")",
                  {"lp", "a\"b", "c\\d", "e$f", "g`h", "i\\nj", "k\\ l"}},
        // In single quotes nothing is special, a backslash neither.
        WordsCase{R"(lp '$(x) `y` $Q ; | * ~ "\')", {"lp", "$(x) `y` $Q ; | * ~ \"\\"}},
        WordsCase{R"(lp \$Q \; \| \* \~ \# \")", {"lp", "$Q", ";", "|", "*", "~", "#", "\""}},
        // A $ that starts no expansion is itself.
        WordsCase{"lp $ a$ \"$\" $/x \"$'x'\"", {"lp", "$", "a$", "$", "$/x", "$'x'"}},
        // A line end that a backslash escapes joins the lines; quoted it is kept.
        WordsCase{"lp -d\\\nQ 'a\nb' \"c\\\nd\"", {"lp", "-dQ", "a\nb", "cd"}},
        WordsCase{"lp -o raw # the office", {"lp", "-o", "raw"}},
        WordsCase{"lp a#b '#c'", {"lp", "a#b", "#c"}},
        WordsCase{"lp a~ '~'b x=y {z}", {"lp", "a~", "~b", "x=y", "{z}"}},
        WordsCase{"/opt/spool/bin/print --copies=2 -#2",
                  {"/opt/spool/bin/print", "--copies=2", "-#2"}}));

struct RefusalCase {
  const char* command;
  const char* cause;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.command; }
};

class CommandRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusalTest, NamesWhatOnlyAShellWouldDo) {
  const RefusalCase& c = GetParam();
  const CommandSplit split = SplitCommand(c.command);
  // An ASSERT, because the lines below read through the refusal and must not run without one.
  ASSERT_TRUE(split.refusal) << c.command << " gave " << ::testing::PrintToString(split.words);
  EXPECT_EQ(split.refusal->cause, c.cause) << c.command;
  EXPECT_TRUE(split.refusal->explained.starts_with(c.cause)) << split.refusal->explained;
  // No half of the split may leak out: for lp -d $QUEUE the words lp and -d were already complete
  // when the variable was met.
  EXPECT_TRUE(split.words.empty()) << c.command;
}

// A variable is named as written, braces and default included, and an unclosed ${QUEUE up to the
// end of the command; command and arithmetic expansion shrink to $(...). Double quotes do not
// shield a $ or a backquote, so "$QUEUE"x is refused as well. A ~ counts at the head of a word: in
// a~ ~b' ' it is the second one that causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusalTest,
    ::testing::Values(RefusalCase{"lp -d $(cat /etc/queue)", "the $(...) needs a shell"},
                      RefusalCase{"lp -d \"$(cat q)\"", "the $(...) needs a shell"},
                      RefusalCase{"lp -d $((1+2))", "the $(...) needs a shell"},
                      RefusalCase{"lp -d `cat q`", "the `...` needs a shell"},
                      RefusalCase{"lp -d \"`cat q`\"", "the `...` needs a shell"},
                      RefusalCase{"lp -d $QUEUE", "the $QUEUE needs a shell"},
                      RefusalCase{"lp -d \"$QUEUE\"x", "the $QUEUE needs a shell"},
                      RefusalCase{"lp -d ${QUEUE:-office}", "the ${QUEUE:-office} needs a shell"},
                      RefusalCase{"lp -d ${QUEUE", "the ${QUEUE needs a shell"},
                      RefusalCase{"lp -d $1", "the $1 needs a shell"},
                      RefusalCase{"lp -d $$", "the $$ needs a shell"},
                      RefusalCase{"lp -d \"$@\"", "the $@ needs a shell"},
                      RefusalCase{"lp -o raw | tee log", "the | needs a shell"},
                      RefusalCase{"lp; rm -f x", "the ; needs a shell"},
                      RefusalCase{"lp > out", "the > needs a shell"},
                      RefusalCase{"lp < in", "the < needs a shell"},
                      RefusalCase{"lp &", "the & needs a shell"},
                      RefusalCase{"(lp)", "the ( needs a shell"},
                      RefusalCase{"lp\nrm x", "the \\n needs a shell"},
                      RefusalCase{"lp *.prn", "the * needs a shell"},
                      RefusalCase{"lp page?", "the ? needs a shell"},
                      RefusalCase{"lp [ab]", "the [ needs a shell"},
                      RefusalCase{"~/bin/spool", "the ~ needs a shell"},
                      RefusalCase{"lp a~ ~b' '", "the ~ needs a shell"},
                      RefusalCase{"lp \"$(x) ; * ~\"", "the $(...) needs a shell"},
                      RefusalCase{"lp -d $'\\e'", "the $'...' needs a shell"},
                      RefusalCase{"lp -d 'Office Laser", "a ' is not closed"},
                      RefusalCase{"lp -d \"Office Laser", "a \" is not closed"},
                      RefusalCase{"lp -d \"Office\\\"", "a \" is not closed"},
                      RefusalCase{"lp -d Office\\", "the \\ at its end escapes nothing"},
                      // A control character in the piece is shown escaped.
                      RefusalCase{"lp ${\x1B[2J}", "the ${\\e[2J} needs a shell"}));

// The advice depends on the kind of cause: a command's output is to be written out, a variable
// replaced by its value or quoted, an operator moved into a script or quoted, and an open quote
// closed.
TEST(CommandRefusal, SaysWhyAndWhatToWriteInstead) {
  const struct {
    const char* command;
    const char* explained;
  } cases[] = {
      {"lp -d $(cat q)",
       "the $(...) needs a shell, and the printer command runs without one; write in its place "
       "what "
       "it would give"},
      {"lp -d $QUEUE",
       "the $QUEUE needs a shell, and the printer command runs without one; write its value, or "
       "quote it with '...'"},
      {"lp | tee log",
       "the | needs a shell, and the printer command runs without one; name a script that holds "
       "the "
       "pipeline or redirection, or quote it with '...'"},
      {"lp 'x", "a ' is not closed; close it"},
  };
  for (const auto& c : cases) {
    const CommandSplit split = SplitCommand(c.command);
    ASSERT_TRUE(split.refusal) << c.command;
    EXPECT_EQ(split.refusal->explained, c.explained) << c.command;
  }
}

}  // namespace
}  // namespace quire::output

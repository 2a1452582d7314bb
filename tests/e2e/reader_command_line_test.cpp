// The reader's command line as a shell passes it, with no terminal: its
// answers on standard output and standard error, and its exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

PipedRun RunReader(const std::vector<std::string>& args) { return RunPiped(BasicReader(args)); }

// Folds the wait status into one number as a shell does: an exit code stays as it is, and death by
// signal 9 reads as 128 + 9 = 137. A run killed at the time limit has no status and gives -1,
// which no exit code can equal, so a hang fails every comparison here.
int ExitStatus(const PipedRun& run) {
  if (!run.status) return -1;
  return WIFEXITED(*run.status) ? WEXITSTATUS(*run.status) : 128 + WTERMSIG(*run.status);
}

struct AnswerCase {
  std::vector<std::string> args;
  int status;
  // PROGRAM in it stands for the reader's path, which is known only at build time.
  std::string err;  // the whole of standard error
};

class ReaderCommandLine : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReaderCommandLine, AnswersOnStandardErrorAndTouchesNoTerminal) {
  const AnswerCase& c = GetParam();
  const PipedRun run = RunReader(c.args);
  const std::string program = QUIRE_E2E_BASIC_READER;
  std::string err = c.err;
  // A message can name the program twice, so every PROGRAM is replaced. Each search starts again
  // from the front, so the loop ends only if the path does not itself contain that word.
  for (std::size_t at; (at = err.find("PROGRAM")) != std::string::npos;)
    err.replace(at, 7, program);
  EXPECT_EQ(ExitStatus(run), c.status);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, "");
}

// A dash before a digit is read as a colour number, so -1 gets the range message where -x is an
// unknown option. A valid scheme does not excuse a bad option after it, and an escape byte in an
// argument is expected back as the visible text \e.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ReaderCommandLine,
    ::testing::Values(
        AnswerCase{{"--bogus"}, 2, "PROGRAM: unknown option --bogus; see PROGRAM --help\n"},
        AnswerCase{{"-x"}, 2, "PROGRAM: unknown option -x; see PROGRAM --help\n"},
        AnswerCase{
            {"5", "--colour=3"}, 2, "PROGRAM: unknown option --colour=3; see PROGRAM --help\n"},
        AnswerCase{{"--\x1B[2Jx"}, 2, "PROGRAM: unknown option --\\e[2Jx; see PROGRAM --help\n"},
        AnswerCase{{"-1"}, 2, "\nValid colours 0..18\n"},
        AnswerCase{{"19"}, 2, "\nValid colours 0..18\n"},
        AnswerCase{{"abc"}, 2, "\nValid colours 0..18\n"},
        AnswerCase{{"5x"}, 2, "\nValid colours 0..18\n"},
        AnswerCase{{""}, 2, "\nValid colours 0..18\n"}));

TEST(ReaderCommandLineHelp, PrintsTheUsageAndEndsCleanly) {
  for (const char* option : {"--help", "-h"}) {
    const PipedRun run = RunReader({option});
    EXPECT_EQ(ExitStatus(run), 0) << option;
    EXPECT_EQ(run.err, "") << option;
    // Searching backwards from position 0 can match only there, so a result of 0 means the output
    // begins with this text.
    EXPECT_EQ(run.out.rfind(std::string("Usage: ") + QUIRE_E2E_BASIC_READER + " [SCHEME]\n", 0), 0u)
        << run.out;
    EXPECT_EQ(run.out.find("Valid colours"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with(".\n")) << run.out;
  }
  const PipedRun version = RunReader({"--version"});
  EXPECT_EQ(ExitStatus(version), 0);
  EXPECT_EQ(version.out.rfind("quire ", 0), 0u) << version.out;
}

// A setting the reader does not understand stops it on a terminal before
// anything is written to it.
struct SettingCase {
  const char* variable;
  std::string value;
  std::string message;  // after "PROGRAM: "
};

class ReaderSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ReaderSetting, NotUnderstoodStopsTheStart) {
  const SettingCase& c = GetParam();
  PtyOptions options = BasicReader();
  options.environment = {{c.variable, c.value}};
  // Keeps the message out of the terminal's output, so that the byte count below can be exactly
  // zero.
  options.capture_stderr = true;
  PtyTerminal t(options);
  EXPECT_TRUE(EndedWith(t, 2));
  EXPECT_EQ(t.ErrorOutput(), std::string(QUIRE_E2E_BASIC_READER) + ": " + c.message + "\n");
  EXPECT_EQ(t.BytesWritten(), 0u) << "the terminal was touched:\n" << t.ScreenText();
  // Changing the tty modes writes no bytes, so the count above would not show it.
  EXPECT_TRUE(SameModes(t.Modes(), t.ModesAtStart()));
}

constexpr const char* kPrinterForms =
    "use a device such as /dev/lp0, an existing file, or |COMMAND such as '|lp -d QUEUE -o raw'";

// In the long value the expected text keeps the 6 characters of \e[31m and 54 of the 70 x, 60 in
// all, before the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReaderSetting,
    ::testing::Values(
        SettingCase{
            "QUIRE_TEXT_ENCODING", "latin1",
            "QUIRE_TEXT_ENCODING=latin1 is not known; use utf-8 or cp437, or leave it unset"},
        SettingCase{"QUIRE_TEXT_ENCODING", "\x1B[31m" + std::string(70, 'x'),
                    "QUIRE_TEXT_ENCODING=\\e[31m" + std::string(54, 'x') +
                        "\u2026 is not known; use utf-8 or cp437, or leave it unset"},
        SettingCase{
            "QUIRE_PRINTER", "ipp://host/queue",
            std::string(
                "QUIRE_PRINTER=ipp://host/queue is an address the reader cannot print to; ") +
                kPrinterForms},
        SettingCase{
            "QUIRE_PRINTER", "|",
            std::string("QUIRE_PRINTER=| names no command after the |; ") + kPrinterForms}));

}  // namespace
}  // namespace quire::e2e

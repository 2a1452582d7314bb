// A reader whose standard output is no terminal writes its manuscript as
// plain text there, as man does, and touches no terminal; one whose
// standard input alone is no terminal is still refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// The basic manuscript as the reader writes it: each line behind the
// margin, the style codes gone, LF ends.
std::string BasicText() {
  std::string text;
  for (int n = 1; n <= Basic().LineCount(); ++n) text += Basic().ShownText(n) + '\n';
  return text;
}

::testing::AssertionResult ExitedWith(const PipedRun& run, int code) {
  if (!run.status) return ::testing::AssertionFailure() << "still running at the limit";
  if (!WIFEXITED(*run.status))
    return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*run.status);
  if (WEXITSTATUS(*run.status) != code)
    return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(*run.status);
  return ::testing::AssertionSuccess();
}

TEST(ReaderPlainText, ThroughAPipeAsTheScreenShowsIt) {
  TempDir dir;
  const std::string empty_input = (dir.Path() / "input").string();
  std::ofstream(empty_input).flush();
  // A scheme argument changes nothing; standard input need not be a
  // terminal either.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"5"}}) {
    PtyOptions options = BasicReader(args);
    options.stdin_path = empty_input;
    const PipedRun run = RunPiped(options);
    EXPECT_TRUE(ExitedWith(run, 0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, BasicText());
  }
}

TEST(ReaderPlainText, ABadSchemeIsStillRefused) {
  const PipedRun run = RunPiped(BasicReader({"19"}));
  EXPECT_TRUE(ExitedWith(run, 2));
  EXPECT_EQ(run.err, "\nValid colours 0..18\n");
  EXPECT_EQ(run.out, "");
}

TEST(ReaderPlainText, IntoAFileAndTheGuide) {
  TempDir dir;
  const std::string file = (dir.Path() / "notes.txt").string();
  const PipedRun run = RunPiped(ReaderOptions(BuiltProgram("quire")), {file});
  EXPECT_TRUE(ExitedWith(run, 0)) << run.err;
  const std::string text = ReadBytes(file);
  EXPECT_EQ(text.rfind("  Welcome to Quire\n", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("\u250C\u2500\u2500"), std::string::npos) << "no line drawing";
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_TRUE(text.ends_with("Bon voyage, and happy reading.\n")) << text.substr(text.size() - 200);
}

TEST(ReaderPlainText, AFullDiskIsAFailedRunThatSaysWhy) {
  // A node like /dev/full, where every write fails: only root may make one.
  TempDir dir;
  const std::string full = (dir.Path() / "full").string();
  if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
  }
  const PipedRun run = RunPiped(BasicReader(), {full});
  EXPECT_TRUE(ExitedWith(run, 1));
  EXPECT_EQ(run.err, std::string(QUIRE_E2E_BASIC_READER) +
                         ": cannot write the text to standard output: No space left on device\n");
}

TEST(ReaderPlainText, AFileSizeLimitIsAFailedWriteNotASignal) {
  TempDir dir;
  const std::string file = (dir.Path() / "cut.txt").string();
  PtyOptions options = BasicReader();
  options.file_size_limit = 1000;
  const PipedRun run = RunPiped(options, {file});
  EXPECT_TRUE(ExitedWith(run, 1));
  EXPECT_EQ(run.err, std::string(QUIRE_E2E_BASIC_READER) +
                         ": cannot write the text to standard output: File too large\n");
}

// Standard output a terminal, standard input not: the reader cannot read
// keys, and says so before it writes anything.
TEST(ReaderPlainText, StandardInputThatIsNoTerminalIsStillRefused) {
  TempDir dir;
  const std::string input = (dir.Path() / "keys").string();
  std::ofstream(input) << "q";
  PtyOptions options = BasicReader();
  options.stdin_path = input;
  options.capture_stderr = true;
  PtyTerminal t(options);
  const std::optional<int> status = t.Wait(Millis(2000));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_EQ(t.ErrorOutput(),
            std::string(QUIRE_E2E_BASIC_READER) + ": standard input is not a terminal\n");
  EXPECT_EQ(t.BytesWritten(), 0u) << t.ScreenText();
}

}  // namespace
}  // namespace quire::e2e

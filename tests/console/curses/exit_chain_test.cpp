/*
 * Checks what an ExitChain does as a scope, the process or a signal ends: steps run in reverse
 * order, a terminating signal is recorded and later thrown, and a crash writes the reset bytes
 * first. A second chain cannot be made while one lives, so the tests that loop over signals build
 * and drop one in each round. Endings that would take the test runner with them happen in a forked
 * child through RunInChild, which hands back the child's output and wait status for the checks.
 */
#include "console/curses/exit_chain.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quire::console {
namespace {

// Goes straight to write(2), so that no stdio buffer holds the text back when the child ends by a
// signal or by _exit.
void WriteOut(const char* text) {
  const ssize_t n = write(STDOUT_FILENO, text, std::char_traits<char>::length(text));
  (void)n;
}

struct ChildResult {
  // The raw wait status, to be read with WIFEXITED, WTERMSIG and the like. If the pipe cannot be
  // made, it stays 0, which looks like a normal exit.
  std::string output;
  int status = 0;
};

// Runs `body` in a child whose standard output is a pipe; returns what it
// wrote and how it ended.
ChildResult RunInChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    body();
    // _exit skips the exit handlers and the stdio buffers that the child inherited from the test
    // runner. 99 marks a body that returned.
    _exit(99);
  }
  // While the parent holds a write end, read would not report the end of the pipe and the loop
  // below would hang.
  close(fds[1]);
  ChildResult result;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // The wait comes after the reading: a child blocked on a full pipe could not end.
  waitpid(pid, &result.status, 0);
  return result;
}

TEST(ExitChain, StepsRunLatestFirstAndOnlyOnce) {
  std::vector<int> ran;
  ExitChain chain;
  chain.Push([&] { ran.push_back(1); });
  chain.Push([&] { ran.push_back(2); });
  chain.Push([&] { ran.push_back(3); });
  chain.RunAll();
  chain.RunAll();
  EXPECT_EQ(ran, (std::vector<int>{3, 2, 1}));
}

// Undo(second) runs step 2 at once and the repeated call does nothing. The closing brace then runs
// 3 and 1, which gives 2, 3, 1.
TEST(ExitChain, UndoRunsOneStepNowAndTheRestAtTheEnd) {
  std::vector<int> ran;
  {
    ExitChain chain;
    chain.Push([&] { ran.push_back(1); });
    const int second = chain.Push([&] { ran.push_back(2); });
    chain.Push([&] { ran.push_back(3); });
    chain.Undo(second);
    chain.Undo(second);
    EXPECT_EQ(ran, (std::vector<int>{2}));
  }
  EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
}

TEST(ExitChain, OnlyOneChainAtATime) {
  ExitChain chain;
  EXPECT_THROW(ExitChain second, std::logic_error);
}

TEST(ExitChain, TerminatingSignalIsRecordedAndThrownAsInterrupted) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ExitChain chain;
    // The new chain starts without the signal of the round before.
    EXPECT_EQ(ExitChain::PendingSignal(), 0);
    EXPECT_NO_THROW(ExitChain::ThrowIfInterrupted());
    raise(signal_number);
    EXPECT_EQ(ExitChain::PendingSignal(), signal_number);
    try {
      ExitChain::ThrowIfInterrupted();
      ADD_FAILURE() << "no exception for signal " << signal_number;
    } catch (const InputEnded& ended) {  // programs that only know InputEnded still end
      const auto* interrupted = dynamic_cast<const Interrupted*>(&ended);
      ASSERT_NE(interrupted, nullptr);
      EXPECT_EQ(interrupted->signal_number, signal_number);
    }
  }
}

TEST(ExitChain, SignalEndsABlockingRead) {
  ExitChain chain;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The signal is aimed at the reading thread. Sent to the whole process, it could be handled in
  // the sender and leave the read blocked.
  const pthread_t reader = pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGTERM);
  });
  char c;
  const ssize_t n = read(fds[0], &c, 1);  // nothing ever comes
  // Saved at once, because join may change errno.
  const int error = errno;
  sender.join();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(ExitChain::PendingSignal(), SIGTERM);
  close(fds[0]);
  close(fds[1]);
}

TEST(ExitChain, IgnoredSignalsStayIgnoredAndHandlersGoWithTheChain) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before_hup = {};
  // The old action is kept for the last line of the test, so that later tests do not run with
  // SIGHUP ignored.
  sigaction(SIGHUP, &ignore, &before_hup);
  struct sigaction seen = {};
  {
    ExitChain chain;
    sigaction(SIGHUP, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_NE(seen.sa_handler, SIG_DFL);
    // With SA_RESTART the kernel would resume a blocked read instead of failing it with EINTR.
    EXPECT_EQ(seen.sa_flags & SA_RESTART, 0);
  }
  sigaction(SIGTERM, nullptr, &seen);
  EXPECT_EQ(seen.sa_handler, SIG_DFL);
  sigaction(SIGHUP, &before_hup, nullptr);
}

TEST(ExitChain, CrashSignalsWriteTheResetBytesAndDieByTheSignal) {
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
    const ChildResult child = RunInChild([signal_number] {
      static ExitChain chain;
      ExitChain::SetEmergencyReset("RESET");
      raise(signal_number);
    });
    EXPECT_EQ(child.output, "RESET") << strsignal(signal_number);
    ASSERT_TRUE(WIFSIGNALED(child.status)) << strsignal(signal_number);
    // The death must still show the original signal to the parent, not an ordinary exit code.
    EXPECT_EQ(WTERMSIG(child.status), signal_number);
  }
}

// Each case makes one write fail the way that would otherwise end the
// program by a signal; the writer must see the error instead.
struct FailedWriteCase {
  const char* name;
  int signal_number;
  int error;
  // The functions below also return -1 when their setup fails, which matches no expected error.
  std::function<int()> failing_write;  // returns the errno of the write, or 0
};

int WriteToAPipeWithoutReader() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  const ssize_t n = write(fds[1], "x", 1);
  const int error = n < 0 ? errno : 0;
  close(fds[1]);
  return error;
}

int WritePastTheFileSizeLimit() {
  char path[] = "/tmp/quire_fsize_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  // The open descriptor keeps the file usable, and no name stays behind in /tmp.
  unlink(path);
  rlimit limit = {};
  getrlimit(RLIMIT_FSIZE, &limit);
  // The lowered limit stays in force for the process, so this belongs in a child. Four bytes fit
  // exactly; the fifth must fail with EFBIG.
  limit.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &limit);
  const ssize_t first = write(fd, "1234", 4);
  const ssize_t n = write(fd, "5", 1);
  const int error = first == 4 && n < 0 ? errno : 0;
  close(fd);
  return error;
}

class ExitChainFailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(ExitChainFailedWrite, IsAnErrorNotTheEnd) {
  const FailedWriteCase& c = GetParam();
  const ChildResult child = RunInChild([&c] {
    // Set before the chain is built: if the runner had inherited an ignored signal, the test would
    // pass without the chain's help.
    signal(c.signal_number, SIG_DFL);
    static ExitChain chain;
    WriteOut(c.failing_write() == c.error ? "reported" : "other error");
    _exit(0);
  });
  EXPECT_EQ(child.output, "reported") << c.name;
  EXPECT_TRUE(WIFEXITED(child.status)) << c.name << " ended by signal " << WTERMSIG(child.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitChainFailedWrite,
    ::testing::Values(FailedWriteCase{"pipe", SIGPIPE, EPIPE, WriteToAPipeWithoutReader},
                      FailedWriteCase{"fsize", SIGXFSZ, EFBIG, WritePastTheFileSizeLimit}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ExitChain, IgnoresSigpipeAndSigxfszWhileItLives) {
  for (int signal_number : {SIGPIPE, SIGXFSZ}) {
    struct sigaction before = {};
    // Compared with the earlier action, not with SIG_DFL, as the runner may have been started with
    // these signals ignored.
    sigaction(signal_number, nullptr, &before);
    struct sigaction seen = {};
    {
      ExitChain chain;
      sigaction(signal_number, nullptr, &seen);
      EXPECT_EQ(seen.sa_handler, SIG_IGN) << strsignal(signal_number);
    }
    sigaction(signal_number, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, before.sa_handler) << strsignal(signal_number);
  }
}

TEST(ExitChain, SecondTerminatingSignalRestoresAtOnce) {
  const ChildResult child = RunInChild([] {
    static ExitChain chain;
    ExitChain::SetEmergencyReset("RESET");
    // The first SIGTERM is just recorded, so the body goes on to write "first;". The second writes
    // the reset bytes and kills the child before "survived".
    raise(SIGTERM);
    WriteOut("first;");
    raise(SIGTERM);
    WriteOut("survived");
  });
  EXPECT_EQ(child.output, "first;RESET");
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGTERM);
}

TEST(ExitChain, StdExitRunsTheChain) {
  const ChildResult child = RunInChild([] {
    auto* chain = new ExitChain;  // std::exit never destroys it
    chain->Push([] { WriteOut("undone"); });
    std::exit(3);
  });
  EXPECT_EQ(child.output, "undone");
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 3);
}

TEST(ExitChain, TerminateRunsTheChainBeforeAborting) {
  const ChildResult child = RunInChild([] {
    auto* chain = new ExitChain;
    chain->Push([] {
      WriteOut("undone;");
      // Clears the reset bytes, so the SIGABRT that follows adds nothing. "RESET" in the output
      // would mean that the abort came before the steps.
      ExitChain::SetEmergencyReset({});
    });
    ExitChain::SetEmergencyReset("RESET");
    std::terminate();
  });
  EXPECT_EQ(child.output, "undone;");
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
}

TEST(ExitChain, EndBySignalEndsWithThatSignal) {
  const ChildResult child = RunInChild([] {
    {
      // The chain is gone before EndBySignal, so "undone" comes from its destructor and the signal
      // meets no handler of the chain.
      ExitChain chain;
      chain.Push([] { WriteOut("undone"); });
    }
    ExitChain::EndBySignal(SIGHUP);
  });
  EXPECT_EQ(child.output, "undone");
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGHUP);
}

}  // namespace
}  // namespace quire::console

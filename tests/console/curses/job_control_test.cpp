// The exit chain's part in Ctrl-Z: SIGTSTP and SIGCONT only leave flags for
// the terminal's waits, a shell's "ignore" stays, and StopProgram really
// stops the program until it is continued.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/curses/exit_chain.h"

namespace quire::console {
namespace {

TEST(JobControl, SignalsLeaveFlagsTakenOnce) {
  ExitChain chain;
  EXPECT_FALSE(ExitChain::TakeStopRequest());
  EXPECT_FALSE(ExitChain::TakeContinued());
  raise(SIGTSTP);  // handled: the test goes on
  EXPECT_TRUE(ExitChain::TakeStopRequest());
  EXPECT_FALSE(ExitChain::TakeStopRequest());
  EXPECT_FALSE(ExitChain::TakeContinued());
  raise(SIGCONT);
  EXPECT_TRUE(ExitChain::TakeContinued());
  EXPECT_FALSE(ExitChain::TakeContinued());
  EXPECT_EQ(ExitChain::PendingSignal(), 0) << "Ctrl-Z is no reason to end";
}

TEST(JobControl, HandlersGoWithTheChainAndIgnoredStaysIgnored) {
  struct sigaction before = {};
  sigaction(SIGTSTP, nullptr, &before);
  {
    ExitChain chain;
    struct sigaction during = {};
    sigaction(SIGTSTP, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after = {};
  sigaction(SIGTSTP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);

  signal(SIGTSTP, SIG_IGN);
  {
    ExitChain chain;
    struct sigaction during = {};
    sigaction(SIGTSTP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
  }
  sigaction(SIGTSTP, &before, nullptr);
}

TEST(JobControl, StopProgramStopsUntilContinued) {
  // In a child of its own process group whose parent (this test) is in the
  // same session, so the stop is not dropped as for an orphaned group.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGTSTP, SIG_DFL);
    ExitChain chain;
    (void)!write(ready[1], "r", 1);
    ExitChain::StopProgram();
    // Continued: the handler is back, SIGCONT was recorded.
    struct sigaction now = {};
    sigaction(SIGTSTP, nullptr, &now);
    const bool handler_back = now.sa_handler != SIG_DFL;
    _exit(handler_back && ExitChain::TakeContinued() ? 0 : 1);
  }
  setpgid(pid, pid);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace quire::console

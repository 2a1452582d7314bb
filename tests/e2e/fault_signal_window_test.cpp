// A signal that lands between the reader's look at its signals and the
// wait that follows: the test hook raises it at that last instant, before
// the first wait blocks, and no key is ever typed. A wait that checked a
// flag and then blocked would sleep through it; the reader must act at
// once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pty_terminal.h"

namespace quire::e2e {
namespace {

// How soon the reader must act on the signal once its first screen shows.
constexpr Millis kActWithin(100);

// The guide opens on its section menu; the wait for the first key follows
// the screen at once.
constexpr const char* kMenuHeading = "THE QUIRE READER";

PtyOptions HookedReader(const std::string& signal, bool under_job_shell = false) {
  PtyOptions options;
  if (under_job_shell) options.argv.push_back(QUIRE_E2E_JOB_SHELL);
  options.argv.push_back(QUIRE_E2E_HOOKS_READER);
  options.environment = {{"QUIRE_TEST_SIGNAL_BEFORE_WAIT", signal}};
  return options;
}

// Reads until `done` holds, for at most kActWithin from the moment the
// reader took the terminal: it draws its first screen and waits at once.
// (The test may see the menu only after the reader has acted, or never.)
::testing::AssertionResult ActsInTime(PtyTerminal& t, const std::function<bool()>& done) {
  if (!t.WaitFor([&] { return t.Output().find("\033[?1049h") != std::string::npos; },
                 Millis(5000))) {
    return ::testing::AssertionFailure() << "the reader did not take the terminal:\n"
                                         << t.ScreenText();
  }
  const auto start = std::chrono::steady_clock::now();
  const bool acted = t.WaitFor(done, kActWithin);
  const auto taken = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
  if (!acted) {
    return ::testing::AssertionFailure() << "nothing done within " << kActWithin.count() << " ms:\n"
                                         << t.ScreenText();
  }
  return ::testing::AssertionSuccess() << "acted after " << taken.count() << " ms";
}

// How often the reader cleared the whole screen: once for its first
// screen, once more for each time it sent the screen anew.
int Clears(const PtyTerminal& t) {
  constexpr std::string_view kClear = "\033[H\033[2J";  // xterm-256color's clear
  int count = 0;
  for (std::size_t at = t.Output().find(kClear); at != std::string::npos;
       at = t.Output().find(kClear, at + kClear.size())) {
    ++count;
  }
  return count;
}

class SignalBeforeWait : public ::testing::TestWithParam<int> {};

TEST_P(SignalBeforeWait, EndsTheReaderWithoutAKey) {
  const int signal_number = GetParam();
  const std::string name = signal_number == SIGTERM  ? "term"
                           : signal_number == SIGINT ? "int"
                                                     : "hup";
  PtyTerminal t(HookedReader(name));
  std::optional<int> status;
  EXPECT_TRUE(ActsInTime(t, [&] {
    status = t.Wait(Millis(0));
    return status.has_value();
  }));
  if (!status) status = t.Wait(Millis(2000));
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), signal_number);
  EXPECT_TRUE(TerminalRestored(t));
}

INSTANTIATE_TEST_SUITE_P(Ending, SignalBeforeWait, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& param_info) {
                           return std::string(param_info.param == SIGTERM  ? "SIGTERM"
                                              : param_info.param == SIGINT ? "SIGINT"
                                                                           : "SIGHUP");
                         });

TEST(SignalBeforeWait, StopGivesTheTerminalBackWithoutAKey) {
  // Under a job-control shell, where the stop really stops the reader and
  // the shell says so.
  PtyTerminal t(HookedReader("tstp", true));
  EXPECT_TRUE(ActsInTime(t, [&] { return t.ScreenContains("[job stopped]"); }));
  EXPECT_TRUE(TerminalRestored(t));
  t.Send("\n");  // fg
  EXPECT_TRUE(t.WaitFor([&] { return t.AlternateScreen() && t.ScreenContains(kMenuHeading); }))
      << t.ScreenText();
  t.Signal(SIGTERM);
  EXPECT_TRUE(t.Wait(Millis(2000)).has_value());
}

TEST(SignalBeforeWait, ContinueRepaintsWithoutAKey) {
  PtyTerminal t(HookedReader("cont"));
  EXPECT_TRUE(ActsInTime(t, [&] { return Clears(t) == 2 && t.ScreenContains(kMenuHeading); }))
      << Clears(t) << " clears";
  t.Signal(SIGTERM);
  EXPECT_TRUE(t.Wait(Millis(2000)).has_value());
}

TEST(SignalBeforeWait, ResizeRepaintsWithoutAKey) {
  // The hook sets the terminal's size to 90x30, which sends SIGWINCH. The
  // menu keeps its layout while it is open, but the screen is sent anew
  // for the new size at once; the text is laid out anew when it shows.
  PtyTerminal t(HookedReader("winch:90x30"));
  EXPECT_TRUE(ActsInTime(
      t, [&] { return t.Rows() == 30 && Clears(t) == 2 && t.ScreenContains(kMenuHeading); }))
      << Clears(t) << " clears";
  t.Send("\033");
  EXPECT_TRUE(t.WaitFor([&] { return t.RowText(30).find("<Q>uit") != std::string::npos; }))
      << t.ScreenText();
  t.Signal(SIGTERM);
  EXPECT_TRUE(t.Wait(Millis(2000)).has_value());
}

}  // namespace
}  // namespace quire::e2e

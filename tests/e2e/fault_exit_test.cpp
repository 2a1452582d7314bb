// The real reader in a pseudo-terminal, ended every way it can end: the
// terminal must come back as it was (normal screen, cursor visible, tty
// modes as found), and the program must end the way its parent expects.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_spooler.h"

namespace quire::e2e {
namespace {

// The guide opens on its section menu, under its first heading.
constexpr const char* kMenuHeading = "THE QUIRE READER";

std::unique_ptr<PtyTerminal> StartOnTheMenu(const PtyOptions& options) {
  auto terminal = StartAndSettle(options, kMenuHeading);
  EXPECT_TRUE(terminal->AlternateScreen());
  return terminal;
}

PtyOptions Reader(const std::string& program = BuiltProgram("quire")) {
  PtyOptions options;
  options.argv = {program};
  return options;
}

PtyOptions HookedReader() { return Reader(QUIRE_E2E_HOOKS_READER); }

::testing::AssertionResult ExitedWithZero(const std::optional<int>& status) {
  if (!status) return ::testing::AssertionFailure() << "still running";
  if (!WIFEXITED(*status)) {
    return ::testing::AssertionFailure()
           << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  }
  if (WEXITSTATUS(*status) != 0) {
    return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndedBy(const std::optional<int>& status, int signal_number) {
  if (!status) return ::testing::AssertionFailure() << "still running";
  if (!WIFSIGNALED(*status)) {
    return ::testing::AssertionFailure()
           << "exited with " << (WIFEXITED(*status) ? WEXITSTATUS(*status) : -1);
  }
  if (WTERMSIG(*status) != signal_number) {
    return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
  }
  return ::testing::AssertionSuccess();
}

// A lone Esc is told from Alt plus a key by the pause after it: the next
// key goes once the reader has taken the Esc for itself and acted.
void SendEscape(PtyTerminal& t) {
  t.Send("\033");
  EXPECT_TRUE(t.WaitUntilIdle()) << t.ScreenText();
}

TEST(FaultExit, QuitFromTheTextRestoresTheTerminal) {
  auto t = StartOnTheMenu(Reader());
  SendEscape(*t);  // leaves the menu for the text
  t->Send("q");
  EXPECT_TRUE(ExitedWithZero(t->Wait(Millis(2000))));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(FaultExit, ConfirmedQuitQuestionRestoresTheTerminal) {
  auto t = StartOnTheMenu(Reader());
  SendEscape(*t);
  SendEscape(*t);
  EXPECT_TRUE(t->WaitForText("Quit? (Y/N)")) << t->ScreenText();
  t->Send("y");
  EXPECT_TRUE(ExitedWithZero(t->Wait(Millis(2000))));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(FaultExit, RejectedArgumentLeavesTheTerminalAlone) {
  PtyOptions options = Reader();
  options.argv.push_back("19");
  PtyTerminal t(options);
  const std::optional<int> status = t.Wait(Millis(2000));
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  EXPECT_TRUE(t.ScreenContains("Valid colours 0..18")) << t.ScreenText();
  EXPECT_TRUE(TerminalRestored(t));
}

// A terminating signal ends the program by that same signal, so a shell
// sees how it ended, with the terminal given back first.
class FaultSignal : public ::testing::TestWithParam<int> {};

TEST_P(FaultSignal, EndsByTheSignalWithTheTerminalRestored) {
  for (const bool in_dialog : {false, true}) {
    SCOPED_TRACE(in_dialog ? "during the Find prompt" : "in the section menu");
    auto t = StartOnTheMenu(Reader());
    if (in_dialog) {
      SendEscape(*t);
      t->Send("f");
      EXPECT_TRUE(t->WaitForText("Text to find")) << t->ScreenText();
    }
    t->Signal(GetParam());
    EXPECT_TRUE(EndedBy(t->Wait(Millis(2000)), GetParam()));
    EXPECT_TRUE(TerminalRestored(*t));
  }
}

INSTANTIATE_TEST_SUITE_P(Quit, FaultSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

// Crashes, raised on demand by the tests' own copy of the reader (see
// src/app/test_hooks.h): SIGUSR1 makes it abort, touch a forbidden page,
// execute an illegal instruction, or raise SIGTRAP or SIGSYS.
struct CrashCase {
  const char* fault;
  int signal_number;
};

class FaultCrash : public ::testing::TestWithParam<CrashCase> {
 protected:
  // No core files from the crashes on purpose.
  void SetUp() override {
    rlimit none = {0, 0};
    getrlimit(RLIMIT_CORE, &saved_);
    none.rlim_max = saved_.rlim_max;
    setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override { setrlimit(RLIMIT_CORE, &saved_); }
  rlimit saved_ = {};
};

TEST_P(FaultCrash, RestoresTheTerminalAndDiesByTheFault) {
  PtyOptions options = HookedReader();
  options.environment = {{"QUIRE_TEST_FAULT", GetParam().fault},
                         // The sanitizer build's reports must not take the fault over.
                         {"ASAN_OPTIONS",
                          "handle_segv=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0:"
                          "detect_leaks=0"}};
  auto t = StartOnTheMenu(options);
  t->Signal(SIGUSR1);
  EXPECT_TRUE(EndedBy(t->Wait(Millis(3000)), GetParam().signal_number));
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Crash, FaultCrash,
                         ::testing::Values(CrashCase{"abort", SIGABRT}, CrashCase{"segv", SIGSEGV},
                                           CrashCase{"ill", SIGILL}, CrashCase{"trap", SIGTRAP},
                                           CrashCase{"sys", SIGSYS}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.fault);
                         });

TEST_F(FaultCrash, DuringAPrintTheSpoolerIsEndedToo) {
  // A crash unwinds nothing: the spooler, which waits for more (it has read
  // the whole stream and stays), must be ended by the crash handler itself.
  quire::testing::TestSpooler spooler(quire::testing::TestSpooler::Input::kReadsAllThenStays);
  PtyOptions options = HookedReader();
  options.environment = {{"QUIRE_TEST_FAULT", "segv"},
                         {"QUIRE_PRINTER", spooler.Setting()},
                         {"ASAN_OPTIONS", "handle_segv=0:detect_leaks=0"}};
  auto t = StartOnTheMenu(options);
  t->Send("\033");  // from the menu to the text
  ASSERT_TRUE(t->WaitForText("<P>rint")) << t->ScreenText();
  t->Send("pew13\rn");
  ASSERT_TRUE(t->WaitForText("PRINTING (press Esc to cancel)")) << t->ScreenText();
  const std::optional<pid_t> pid = spooler.AwaitPid();
  ASSERT_TRUE(pid) << "the spooler did not start";
  // The stream is short; once the spooler has it all the reader waits for
  // its end, and that is where the crash comes.
  ASSERT_TRUE(t->WaitFor([&] { return spooler.DoneReading(); }, Millis(3000)));
  t->Signal(SIGUSR1);
  EXPECT_TRUE(EndedBy(t->Wait(Millis(3000)), SIGSEGV));
  EXPECT_TRUE(TerminalRestored(*t));
  EXPECT_TRUE(quire::testing::TestSpooler::Gone(*pid)) << "the spooler outlived the reader";
}

// A signal mask of /proc/PID/status ("SigBlk:", "SigPnd:", "ShdPnd:").
uint64_t SignalMask(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
  }
  return 0;
}

bool Has(uint64_t mask, int signal_number) { return (mask >> (signal_number - 1) & 1) != 0; }

TEST(FaultExit, ASecondSignalWhileTheFirstWaitsRestoresTheTerminalAtOnce) {
  PtyOptions options = HookedReader();
  options.environment = {{"QUIRE_TEST_FAULT", "hang"}};
  auto t = StartOnTheMenu(options);
  t->Signal(SIGUSR1);
  // In the hang: SIGUSR1 is blocked while its handler runs.
  ASSERT_TRUE(t->WaitFor([&] { return Has(SignalMask(t->Pid(), "SigBlk:"), SIGUSR1); }));
  t->Signal(SIGTERM);
  // Taken (no longer pending) and only noted: the program cannot get to
  // its exit path.
  ASSERT_TRUE(t->WaitFor([&] {
    return !Has(SignalMask(t->Pid(), "SigPnd:") | SignalMask(t->Pid(), "ShdPnd:"), SIGTERM);
  }));
  // What is checked is that nothing happens: a time, not a condition.
  EXPECT_FALSE(t->Wait(Millis(50)).has_value()) << "the first signal ended it";
  t->Signal(SIGTERM);
  EXPECT_TRUE(EndedBy(t->Wait(Millis(2000)), SIGTERM));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(FaultExit, WithoutTheHookSigusr1IsNoTestFault) {
  // The real reader has no hook: the variable means nothing to it, and the
  // signal's default action ends it (the terminal is then not its to fix).
  PtyOptions options = Reader();
  options.environment = {{"QUIRE_TEST_FAULT", "segv"}};
  auto t = StartOnTheMenu(options);
  t->Signal(SIGUSR1);
  EXPECT_TRUE(EndedBy(t->Wait(Millis(2000)), SIGUSR1));
}

TEST(FaultExit, HangupEndsTheReaderWithinASecond) {
  for (const bool ignored : {false, true}) {
    for (const bool in_dialog : {false, true}) {
      SCOPED_TRACE(std::string(ignored ? "SIGHUP ignored" : "SIGHUP default") +
                   (in_dialog ? ", in the quit question" : ", in the menu"));
      PtyOptions options = Reader();
      options.ignore_hangup = ignored;
      auto t = StartOnTheMenu(options);
      if (in_dialog) {
        SendEscape(*t);
        SendEscape(*t);
        EXPECT_TRUE(t->WaitForText("Quit? (Y/N)")) << t->ScreenText();
      }
      t->Hangup();
      EXPECT_TRUE(t->Wait(Millis(1000)).has_value());
    }
  }
}

TEST(FaultExit, HangupDuringTheSearchMessageEndsTheReaderWithinASecond) {
  // An unsuccessful search holds its message for 1.5 s: the hangup must not
  // wait for it, also when no SIGHUP comes to cut the wait short.
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP default");
    PtyOptions options = Reader();
    options.ignore_hangup = ignored;
    auto t = StartOnTheMenu(options);
    SendEscape(*t);
    t->Send("fxyzzy-not-in-the-guide\rg");
    ASSERT_TRUE(t->WaitForText("search unsuccessful")) << t->ScreenText();
    t->Hangup();
    EXPECT_TRUE(t->Wait(Millis(1000)).has_value());
  }
}

}  // namespace
}  // namespace quire::e2e

// Ctrl-Z and fg: the reader gives the terminal back as it found it while it
// is stopped, and takes it up again with the whole screen redrawn.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <string_view>

#include "basic_screens.h"
#include "printing_steps.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// Line 23 on top, as after one PgDn on 25 rows.
bool ShowsPageFrom23(const PtyTerminal& t) {
  return t.AlternateScreen() && t.RowStartsWith(2, Basic().ShownText(23)) &&
         t.RowStartsWith(24, Basic().ShownText(45)) && t.RowText(25) == BasicBottomBar(45) &&
         t.RowText(1) == kBasicTopBar;
}

// The basic reader one page down, straight in the terminal or as the job
// of a job-control shell.
std::unique_ptr<PtyTerminal> StartOnLine23(bool under_job_shell) {
  PtyOptions options = BasicReader();
  if (under_job_shell) options.argv.insert(options.argv.begin(), QUIRE_E2E_JOB_SHELL);
  auto t = StartAndSettle(options);
  t->SendKey(VTERM_KEY_PAGEDOWN);
  EXPECT_TRUE(t->WaitFor([&] { return ShowsPageFrom23(*t); })) << t->ScreenText();
  EXPECT_TRUE(t->WaitUntilIdle()) << t->ScreenText();
  return t;
}

// Whether the reader has given the terminal back since `from` bytes: it
// left the alternate screen.
bool GaveTheTerminalBack(const PtyTerminal& t, std::size_t from) {
  return t.Output().find("\033[?1049l", from) != std::string::npos;
}

// How often the job shell has reported the job stopped on the normal screen.
// The report comes only once the reader is stopped, so it is the sign that
// the reader has given the terminal back; leaving the alternate screen is
// not, since the tty modes are set back after that.
int StopReports(const PtyTerminal& t) {
  const std::string text = t.ScreenText();
  const std::string_view report = "[job stopped]";
  int count = 0;
  for (std::size_t at = text.find(report); at != std::string::npos;
       at = text.find(report, at + report.size())) {
    ++count;
  }
  return count;
}

void QuitAndExpectExitZero(PtyTerminal& t) {
  t.Send("q");
  const auto status = t.Wait(Millis(1500));
  ASSERT_TRUE(status.has_value()) << "still running after Q";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(TerminalRestored(t));
}

TEST(SystemSuspend, CtrlZGivesTheTerminalBackAndFgRedraws) {
  auto t = StartOnLine23(true);
  t->Send("\x1a");  // Ctrl-Z: the terminal sends SIGTSTP to the job
  ASSERT_TRUE(t->WaitForText("[job stopped]")) << t->ScreenText();
  EXPECT_TRUE(TerminalRestored(*t));
  // What the shell shows meanwhile is on the screen; fg must send it all.
  t->Send("\n");
  EXPECT_TRUE(t->WaitFor([&] { return ShowsPageFrom23(*t) && !t->CursorVisible(); }))
      << t->ScreenText();
  // The wheel turns into cursor keys again, on the alternate screen.
  EXPECT_TRUE(t->WaitFor([&] { return t->AlternateScrollMode(); }));
  EXPECT_GT(t->Output().rfind("\033[?1007h"), t->Output().rfind("\033[?1049h"));
  // Still reading keys.
  t->SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, Basic().ShownText(24)); }))
      << t->ScreenText();
  // And a second time: the first report is still on the normal screen.
  t->Send("\x1a");
  ASSERT_TRUE(t->WaitFor([&] { return !t->AlternateScreen() && StopReports(*t) == 2; }))
      << t->ScreenText();
  EXPECT_TRUE(TerminalRestored(*t));
  t->Send("\n");
  EXPECT_TRUE(t->WaitFor([&] { return t->AlternateScreen() && t->ScreenContains("<Q>uit"); }));
  QuitAndExpectExitZero(*t);
}

TEST(SystemSuspend, AWindowResizedWhileStoppedIsLaidOutOnFg) {
  auto t = StartOnLine23(true);
  t->Send("\x1a");
  ASSERT_TRUE(t->WaitForText("[job stopped]")) << t->ScreenText();
  t->Resize(80, 40);  // the shell, in the foreground now, gets the SIGWINCH
  t->Send("\n");
  // Lines 23..60 on rows 2..39, the bottom bar on row 40.
  EXPECT_TRUE(t->WaitFor([&] {
    return t->AlternateScreen() && t->RowStartsWith(2, Basic().ShownText(23)) &&
           t->RowStartsWith(39, Basic().ShownText(60)) && t->RowText(40) == BasicBottomBar(60);
  })) << t->ScreenText();
  QuitAndExpectExitZero(*t);
}

TEST(SystemSuspend, StopAndContinueSignalsRedrawTheScreen) {
  // Run straight in the terminal the stop itself is dropped (an orphaned
  // process group), but the terminal must be given back and taken up again.
  auto t = StartOnLine23(false);
  const std::size_t before = t->BytesWritten();
  t->Signal(SIGTSTP);
  ASSERT_TRUE(t->WaitFor([&] { return GaveTheTerminalBack(*t, before); })) << t->ScreenText();
  t->Signal(SIGCONT);
  // The whole screen sent anew, not only what changed.
  EXPECT_TRUE(t->WaitFor([&] { return t->BytesWritten() - before > 1000u && ShowsPageFrom23(*t); }))
      << "sent " << t->BytesWritten() - before << " bytes\n"
      << t->ScreenText();
  t->SendKey(VTERM_KEY_PAGEDOWN);
  EXPECT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, Basic().ShownText(45)); }))
      << t->ScreenText();
  QuitAndExpectExitZero(*t);
}

TEST(SystemSuspend, StoppedFromOutsideIsRedrawnOnContinue) {
  // SIGSTOP cannot be caught; the continue alone tells the reader that the
  // screen may hold anything now.
  auto t = StartOnLine23(false);
  const std::size_t before = t->BytesWritten();
  t->Signal(SIGSTOP);
  ASSERT_TRUE(t->WaitFor([&] { return ProcessState(t->Pid()) == 'T'; })) << "not stopped";
  t->Signal(SIGCONT);
  // The whole screen sent anew, not only what changed.
  EXPECT_TRUE(t->WaitFor([&] { return t->BytesWritten() - before > 1000u && ShowsPageFrom23(*t); }))
      << "sent " << t->BytesWritten() - before << " bytes\n"
      << t->ScreenText();
  QuitAndExpectExitZero(*t);
}

TEST(SystemSuspend, CtrlZDuringAPrintStopsTheReaderAndNotTheSpooler) {
  TestSpooler spooler(TestSpooler::Input::kReadsNothing);
  PtyOptions options = LongReader();
  options.argv.insert(options.argv.begin(), QUIRE_E2E_JOB_SHELL);
  options.environment = {{"QUIRE_PRINTER", spooler.Setting()}};
  auto t = StartAndSettle(options);
  const std::optional<pid_t> pid = StartPrint(*t, spooler);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(ReaderWaits(*t, spooler, PrintWait::kWrite));  // blocked in a write

  t->Send("\x1a");
  ASSERT_TRUE(t->WaitForText("[job stopped]")) << t->ScreenText();
  EXPECT_TRUE(TerminalRestored(*t));
  // In a group of its own, out of the terminal's reach: it goes on
  // sleeping. A spooler in the job's group would have had the stop since
  // Ctrl-Z; with a stop waiting a process is runnable, never asleep, so it
  // could show 'R' a moment (as a spooler just started does) but not 'S'.
  EXPECT_TRUE(t->WaitFor([&] { return ProcessState(*pid) == 'S'; }))
      << "the spooler is in state " << ProcessState(*pid);

  t->Send("\n");  // fg: the banner again, the print still waiting
  EXPECT_TRUE(t->WaitFor([&] { return t->AlternateScreen() && t->ScreenContains(kPrintBanner); }))
      << t->ScreenText();
  t->Send("\033");
  EXPECT_TRUE(t->WaitFor([&] {
    return t->RowText(25).find("<Q>uit") != std::string::npos && !t->ScreenContains(kPrintBanner);
  })) << t->ScreenText();
  EXPECT_TRUE(t->WaitFor([&] { return TestSpooler::Gone(*pid); }));
  QuitAndExpectExitZero(*t);
}

}  // namespace
}  // namespace quire::e2e

/*
 * Takes a print through its questions, sending each answer only once its question shows, then
 * tells from the spooler and the screen together where that print has come to wait.
 */
#include "printing_steps.h"

namespace quire::e2e {

namespace {
constexpr std::string_view kPauseQuestion = " Continue with next page ? (Y/N) Y ";
}  // namespace

std::optional<pid_t> StartPrint(PtyTerminal& t, const TestSpooler& spooler, bool pause) {
  t.Send("p");
  EXPECT_TRUE(t.WaitForText("<E>pson dot matrix compatible ? E ")) << t.ScreenText();
  t.Send("e");
  EXPECT_TRUE(t.WaitForText(kScopeQuestion)) << t.ScreenText();
  t.Send("w");
  EXPECT_TRUE(t.WaitForText("Printing page length: ")) << t.ScreenText();
  t.Send("13\r");
  EXPECT_TRUE(t.WaitForText(" Pause after each page ? (Y/N) Y ")) << t.ScreenText();
  t.Send(pause ? "y" : "n");
  // With a pause, the sign that printing has begun is the question, not the banner.
  EXPECT_TRUE(t.WaitForText(pause ? kPauseQuestion : kPrintBanner)) << t.ScreenText();
  std::optional<pid_t> pid;
  // Each look overwrites pid, so after a timeout it is empty and the caller gets nullopt;
  // EXPECT_TRUE records the failure without leaving the function.
  EXPECT_TRUE(t.WaitFor([&] { return (pid = spooler.RecordedPid()).has_value(); }, Millis(3000)))
      << "the spooler did not start";
  return pid;
}

::testing::AssertionResult ReaderWaits(PtyTerminal& t, const TestSpooler& spooler, PrintWait wait) {
  const auto there = [&] {
    switch (wait) {
      case PrintWait::kWrite: return spooler.InputFull();
      case PrintWait::kSpoolerEnd: return spooler.DoneReading();
      // The spooler is not asked here: the question on the screen alone decides.
      case PrintWait::kPauseQuestion: return true;
    }
    return false;
  };
  const std::string_view shown = wait == PrintWait::kPauseQuestion ? kPauseQuestion : kPrintBanner;
  // The reader draws before it waits, but its bytes may reach the terminal
  // after the spooler's pipe shows the wait: look for both together.
  if (t.WaitFor([&] { return there() && t.ScreenContains(shown); }, Millis(3000))) {
    return ::testing::AssertionSuccess();
  }
  // Looks once more after the timeout, to report which half was missing: the spooler's state or
  // the text.
  if (!there()) return ::testing::AssertionFailure() << "the print did not get to its wait";
  return ::testing::AssertionFailure() << "the print is not waiting:\n" << t.ScreenText();
}

}  // namespace quire::e2e

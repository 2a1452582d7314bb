/*
 * Drives a program in a pseudo-terminal through the stages of a test: start it and let it settle,
 * read its menu or cursor off the screen, then wait for its end and judge the wait status. The
 * checks return assertion results that carry what was actually seen, so the calling test decides
 * whether a failure stops it.
 */
#include "reader_session.h"

#include <sys/wait.h>

namespace quire::e2e {

std::unique_ptr<PtyTerminal> StartAndSettle(const PtyOptions& options,
                                            std::string_view ready_text) {
  auto t = StartReader(options);
  EXPECT_TRUE(t->WaitForText(ready_text, Millis(5000))) << t->ScreenText();
  // Text on the screen does not prove that keys are being read yet, hence this second wait. Both
  // expectations are non-fatal, so the terminal is returned even when one fails.
  EXPECT_TRUE(t->WaitUntilIdle()) << "the program did not come to wait for a key:\n"
                                  << t->ScreenText();
  return t;
}

std::vector<std::string> MenuEntries(const PtyTerminal& t) {
  std::vector<std::string> out;
  for (int row = 2; row < 23; ++row) {
    const std::string inside = t.CellsText(2, row, 78);
    const auto from = inside.find_first_not_of(' ');
    if (from == std::string::npos) continue;
    // For "  Alpha  " the first non-blank is at 2 and the last at 6, giving length 6 + 1 - 2 = 5.
    // The blank-row check above guarantees that both exist.
    out.push_back(inside.substr(from, inside.find_last_not_of(' ') + 1 - from));
  }
  return out;
}

::testing::AssertionResult CursorAt(PtyTerminal& t, int column, int row) {
  if (t.WaitFor([&] {
        return t.CursorVisible() && t.CursorColumn() == column && t.CursorRow() == row;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "cursor " << (t.CursorVisible() ? "shown" : "hidden") << " at column "
         << t.CursorColumn() << " row " << t.CursorRow();
}

::testing::AssertionResult EndedWith(PtyTerminal& t, int code, Millis limit) {
  const auto status = t.Wait(limit);
  if (!status) return ::testing::AssertionFailure() << "still running";
  // WEXITSTATUS means something only after a normal exit, so death by a signal is ruled out first.
  if (!WIFEXITED(*status)) {
    return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
  }
  if (WEXITSTATUS(*status) != code) {
    return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndedBySignal(PtyTerminal& t, int signal_number, Millis limit) {
  const auto status = t.Wait(limit);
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

}  // namespace quire::e2e

// The real reader under load and at rest: no CPU while it waits for a key,
// and a storm of random keys through a real terminal without a crash.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"

namespace quire::e2e {
namespace {

constexpr const char* kMenuHeading = "THE QUIRE READER";

PtyOptions Quire() {
  PtyOptions options;
  options.argv = {BuiltProgram("quire")};
  return options;
}

TEST(FaultLoad, WaitingForAKeyTakesNoCpu) {
  auto t = StartAndSettle(Quire(), kMenuHeading);
  // Idle in the section menu, in the text, and in the field editor of the
  // Find prompt.
  for (const char* step : {"", "\033", "f"}) {
    t->Send(step);
    ASSERT_TRUE(t->WaitUntilIdle()) << step;
    const long before = CpuTicks(t->Pid());
    // A second in which nothing is to happen: a time, not a condition.
    t->Settle(Millis(1000), Millis(1000));
    EXPECT_LE(CpuTicks(t->Pid()) - before, 2) << "clock ticks spent in a second of waiting";
  }
}

// Keys as a terminal sends them: characters, control keys, and the
// sequences of the cursor, function and Alt keys. Not Q (the reader would
// simply end), not F and R (an unsuccessful search holds its message for
// 1.5 s), not '/' (file names stay in the test's directory), and Esc only
// alone, followed by a pause, so that it is not read as Alt.
std::vector<std::string> KeyAlphabet() {
  std::vector<std::string> keys;
  for (char c = ' '; c <= '~'; ++c) {
    if (c == 'q' || c == 'Q' || c == 'f' || c == 'F' || c == 'r' || c == 'R' || c == '/') continue;
    keys.emplace_back(1, c);
  }
  for (const char* s :
       {"\r",       "\t",       "\x7f",    "\x08",      "\033[A",    "\033[B",
        "\033[C",   "\033[D",   "\033[5~", "\033[6~",   "\033[H",    "\033[F",
        "\033[2~",  "\033[3~",  "\033[Z",  "\033[5;5~", "\033[6;5~", "\033OP",
        "\033[15~", "\033[21~", "\033c",   "\033x",     "\xc3\xa9",  "\xe2\x94\x80"}) {
    keys.emplace_back(s);
  }
  // The keys that move and answer come more often than one letter each.
  for (int i = 0; i < 6; ++i) {
    for (const char* s : {"\r", "\033[B", "\033[6~", "\033[C", "y", "n", "m", "t", "p", "i"}) {
      keys.emplace_back(s);
    }
  }
  return keys;
}

TEST(FaultLoad, TenThousandRandomKeysDoNotCrashTheReader) {
  // Send to file and printing really write: into a directory of this test.
  const TempDir dir;
  const std::filesystem::path printer = dir.Path() / "printer.out";
  std::ofstream(printer).put('\n');
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());

  PtyOptions options = Quire();
  options.environment = {{"QUIRE_PRINTER", printer.string()}};
  auto t = StartAndSettle(options, kMenuHeading);
  std::filesystem::current_path(here);

  // The pauses below are part of the storm, not waits for anything: a lone
  // Esc is told from Alt and a key by the time after it.
  const std::vector<std::string> alphabet = KeyAlphabet();
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> percent(0, 999);
  constexpr int kKeys = 10000;
  std::string burst;
  for (int i = 1; i <= kKeys; ++i) {
    if (percent(random) < 4) {
      t->Send(burst);
      burst.clear();
      t->Settle(Millis(5), Millis(200));
      // A lone Esc, then N: leaves a dialog, or declines the quit question.
      t->Send("\033");
      t->Settle(Millis(40), Millis(300));
      burst += 'n';
    } else {
      burst += alphabet[pick(random)];
    }
    if (i % 50 == 0) {
      t->Send(burst);
      burst.clear();
      t->Settle(Millis(3), Millis(200));
      ASSERT_FALSE(t->Wait(Millis(0)).has_value()) << "the reader ended after " << i << " keys\n"
                                                   << t->ScreenText();
    }
  }
  t->Send(burst);
  ASSERT_TRUE(t->WaitUntilIdle(Millis(5000))) << "the reader took no more keys\n"
                                              << t->ScreenText();

  // Still answering: it ends by SIGTERM like any healthy reader.
  t->Signal(SIGTERM);
  const auto status = t->Wait(Millis(3000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
  EXPECT_FALSE(t->AlternateScreen());
}

}  // namespace
}  // namespace quire::e2e

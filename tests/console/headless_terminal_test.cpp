/*
 * Pins down how the scripted terminal plays back its input and what it records of its output. Keys
 * and pauses form one script, from which both plain reads and waits for a key or a descriptor are
 * answered. The wait cases run against a real pipe that is first put into a known state. The last
 * tests look at the recorded delays, presents, scroll hints and beeps, and at clearing them.
 */
#include "console/testing/headless_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quire::console {
namespace {

TEST(HeadlessTerminal, PausesHoldBackTypedAheadKeys) {
  HeadlessTerminal t;
  t.PushText("ab");
  t.PushPause();
  t.Push(Extended(kDown));
  // The pause is no key: four items were pushed, but three count.
  EXPECT_EQ(t.pending_keys(), 3u);
  EXPECT_TRUE(t.KeyWaiting());
  EXPECT_EQ(t.ReadKey(), Plain('a'));
  EXPECT_EQ(t.ReadKey(), Plain('b'));
  EXPECT_FALSE(t.KeyWaiting()) << "the next key comes after the pause";
  EXPECT_EQ(t.pending_keys(), 1u);
  EXPECT_EQ(t.ReadKey(), Extended(kDown)) << "a blocking read waits the pause out";
  EXPECT_FALSE(t.KeyWaiting());
  EXPECT_THROW(t.ReadKey(), InputEnded);
}

TEST(HeadlessTerminal, OnlyPausesLeftMeansInputEnded) {
  HeadlessTerminal t;
  t.PushPause();
  t.PushPause();
  EXPECT_EQ(t.pending_keys(), 0u);
  EXPECT_THROW(t.ReadKey(), InputEnded);
}

// A pipe whose ends are in a known state for WaitForKeyOr.
class TestPipe {
 public:
  // Both ends are non-blocking, which Fill depends on to come to an end.
  TestPipe() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  }
  ~TestPipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  // The destructor closes both descriptors, so a copy would close them a second time.
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void Fill() {
    const std::string block(4096, 'x');
    // Once the pipe is full, the non-blocking write fails with -1 and ends the loop; a blocking
    // one would hang here, as nobody reads.
    while (write(fds_[1], block.data(), block.size()) > 0) {
    }
  }
  void PutByte() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

 private:
  int fds_[2] = {-1, -1};
};

// The two pauses differ in a wait on a descriptor: the plain one holds its key back until the time
// runs out, the other lets the key come as soon as the descriptor turns out not to be ready.
enum class Script { kNothing, kKey, kPauseThenKey, kPauseUntilBlockedThenKey };
enum class Watched { kNone, kWritable, kFull, kReadable, kEmpty };

struct WaitCase {
  const char* name;
  Script script;
  Watched watched;
  WaitEnd end;
  // Counted after the wait, which reports a key without taking it: a case that ends with kKey
  // still has 1 left.
  std::size_t keys_left;
};

class HeadlessWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(HeadlessWait, EndsAsTheScriptAndTheDescriptorSay) {
  const WaitCase& c = GetParam();
  HeadlessTerminal t;
  if (c.script == Script::kPauseThenKey) t.PushPause();
  if (c.script == Script::kPauseUntilBlockedThenKey) t.PushPauseUntilBlocked();
  if (c.script != Script::kNothing) t.Push(Plain(27));
  TestPipe pipe;
  // -1 means no descriptor, which leaves the wait only keys and the time limit.
  int fd = -1;
  Readiness readiness = Readiness::kWritable;
  switch (c.watched) {
    case Watched::kNone: break;
    case Watched::kWritable: fd = pipe.write_end(); break;
    case Watched::kFull:
      pipe.Fill();
      fd = pipe.write_end();
      break;
    // The byte is the only difference from kEmpty; both then watch the read end.
    case Watched::kReadable: pipe.PutByte(); [[fallthrough]];
    case Watched::kEmpty:
      fd = pipe.read_end();
      readiness = Readiness::kReadable;
      break;
  }
  // A time limit, so that a descriptor that never gets ready ends the wait.
  EXPECT_EQ(t.WaitForKeyOr(fd, readiness, 20), c.end) << c.name;
  EXPECT_EQ(t.pending_keys(), c.keys_left) << c.name;
  EXPECT_EQ(t.fd_wait_count(), 1) << c.name;
  if (c.end == WaitEnd::kKey) {
    EXPECT_EQ(t.ReadKey(), Plain(27)) << c.name << ": the key is still there to read";
  }
}

// The cases also fix the precedence: a key already typed wins over a writable pipe, but a writable
// pipe wins over a key behind a pause until blocked.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessWait,
    ::testing::Values(
        WaitCase{"KeyTypedFirst", Script::kKey, Watched::kWritable, WaitEnd::kKey, 1},
        WaitCase{"WritablePipe", Script::kNothing, Watched::kWritable, WaitEnd::kReady, 0},
        WaitCase{"ReadablePipe", Script::kNothing, Watched::kReadable, WaitEnd::kReady, 0},
        WaitCase{"FullPipeTimesOut", Script::kNothing, Watched::kFull, WaitEnd::kTimeout, 0},
        WaitCase{"EmptyPipeTimesOut", Script::kNothing, Watched::kEmpty, WaitEnd::kTimeout, 0},
        WaitCase{"PauseKeepsItsKeyForAKeyWait", Script::kPauseThenKey, Watched::kFull,
                 WaitEnd::kTimeout, 1},
        WaitCase{"KeyAfterPauseUntilBlockedTypedNow", Script::kPauseUntilBlockedThenKey,
                 Watched::kFull, WaitEnd::kKey, 1},
        WaitCase{"ReadyDescriptorBeforeThatKey", Script::kPauseUntilBlockedThenKey,
                 Watched::kWritable, WaitEnd::kReady, 1},
        WaitCase{"NoDescriptorTimeAlone", Script::kNothing, Watched::kNone, WaitEnd::kTimeout, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HeadlessTerminal, AWaitForTheTimeAloneIsRecordedAsADelay) {
  HeadlessTerminal t;
  EXPECT_EQ(t.WaitForKeyOr(-1, Readiness::kWritable, 50), WaitEnd::kTimeout);
  EXPECT_EQ(t.total_delay_ms(), 50);
}

TEST(HeadlessTerminal, RecordsEachPresentAndClearsTheDirtyRows) {
  HeadlessTerminal t(24, false, false);
  EXPECT_EQ(t.Rows(), 24);
  EXPECT_FALSE(t.IsColour());
  EXPECT_FALSE(t.HasEgaOrVga());
  std::vector<Cell> cells(24 * kColumns);
  // Row 2, column 3 counted from 1, which the records below hold at indexes [1][2].
  cells[kColumns + 2] = Cell{'Z', 0x9C};
  std::vector<bool> dirty(24, true);
  Frame frame{24, &cells, &dirty, 3, 2, false, true};
  t.Present(frame);
  ASSERT_EQ(t.present_count(), 1);
  EXPECT_EQ(t.presented_rows()[0].size(), 24u);
  EXPECT_EQ(t.presented_rows()[0][1].substr(0, 4), "  Z ");
  EXPECT_EQ(t.presented_attrs()[0][1][2], 0x9C);
  EXPECT_EQ(t.presented_cursors()[0].column, 3);
  EXPECT_EQ(t.presented_cursors()[0].row, 2);
  EXPECT_FALSE(t.presented_cursors()[0].visible);
  EXPECT_TRUE(t.presented_bright_background()[0]);
  // The frame holds a pointer to the flags, so Present clears them in the caller's own vector.
  for (bool d : dirty) EXPECT_FALSE(d);

  // One scroll hint, one delay and one beep, so that ClearRecords has something of each kind to
  // wipe besides the present.
  t.ScrollHint(2, 23, -1);
  t.WaitForKeyOr(-1, Readiness::kReadable, 40);
  t.Beep();
  t.ClearRecords();
  EXPECT_EQ(t.present_count(), 0);
  EXPECT_TRUE(t.scroll_hints().empty());
  EXPECT_EQ(t.total_delay_ms(), 0);
  EXPECT_EQ(t.beep_count(), 0);
}

}  // namespace
}  // namespace quire::console

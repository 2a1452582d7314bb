#include "output/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_test_support.h"

namespace quire::testing {
namespace {

using output::BiosStatusFromLp;
using output::JobStatus;
using output::PrinterDevice;
using output::PrinterStatusReady;

// The wait of a print command at which no key is ever typed: the
// descriptor, or the time, for real.
bool JustWait(int fd, console::Readiness readiness, int milliseconds) {
  pollfd p = {fd, static_cast<short>(readiness == console::Readiness::kWritable ? POLLOUT : POLLIN), 0};
  ::poll(&p, fd >= 0 ? 1 : 0, milliseconds);
  return true;
}

bool Wrote(PrinterDevice& device, std::string_view bytes) {
  return device.Write(bytes, JustWait) == JobStatus::kOk;
}

bool Ended(PrinterDevice& device) { return device.EndJob(JustWait) == JobStatus::kOk; }

struct StatusCase {
  const char* name;
  int raw;          // as LPGETSTATUS reports it
  uint8_t bios;     // the PC BIOS status byte it stands for
  bool ready;       // parallel port
  bool usb_ready;   // the same byte from a USB printer, which has no busy bit
};

class PrinterStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatusTest, ConvertsAndTests) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(BiosStatusFromLp(c.raw), c.bios) << c.name;
  EXPECT_EQ(PrinterStatusReady(BiosStatusFromLp(c.raw)), c.ready) << c.name;
  EXPECT_EQ(PrinterStatusReady(BiosStatusFromLp(c.raw), false), c.usb_ready) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterStatusTest,
    ::testing::Values(
        // not busy, acknowledge idle (high), selected, error line high (no error)
        StatusCase{"ready", 0xD8, 0x90, true, true},
        StatusCase{"busy", 0x58, 0x10, false, true},
        StatusCase{"out of paper", 0xF8, 0xB0, false, false},
        StatusCase{"not selected", 0xC8, 0x80, false, false},
        StatusCase{"I/O error", 0xD0, 0x98, false, false},
        StatusCase{"acknowledge pulse ignored", 0x98, 0xD0, true, true},
        StatusCase{"low bits ignored", 0xDF, 0x90, true, true},
        StatusCase{"switched off", 0x00, 0x48, false, false},
        // A USB printer reports select and not-error only.
        StatusCase{"USB ready", 0x18, 0x50, false, true},
        StatusCase{"USB paper empty", 0x38, 0x70, false, false}));

TEST(CommandWords, SplitsAtBlanks) {
  EXPECT_EQ(output::CommandWords("lp -d QUEUE -o raw"),
            (std::vector<std::string>{"lp", "-d", "QUEUE", "-o", "raw"}));
  EXPECT_EQ(output::CommandWords("  lpr\t -o  raw "), (std::vector<std::string>{"lpr", "-o", "raw"}));
  EXPECT_TRUE(output::CommandWords("   ").empty());
}

TEST(CommandFound, LooksOnTheSearchPathOrAtAPath) {
  const std::string dir = ::testing::TempDir() + "quire_path_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string exe = dir + "/spooler";
  const std::string plain = dir + "/notes";
  std::ofstream(exe) << "#!/bin/sh\n";
  std::ofstream(plain) << "text\n";
  ::chmod(exe.c_str(), 0755);
  ::chmod(plain.c_str(), 0644);

  EXPECT_TRUE(output::CommandFound("spooler", "/nonexistent:" + dir));
  EXPECT_FALSE(output::CommandFound("notes", dir)) << "not executable";
  EXPECT_FALSE(output::CommandFound("spooler", "/nonexistent"));
  EXPECT_TRUE(output::CommandFound(exe, "")) << "a path is not searched for";
  EXPECT_FALSE(output::CommandFound(plain, ""));
  EXPECT_FALSE(output::CommandFound(dir, "")) << "a directory is not a command";

  ::unlink(exe.c_str());
  ::unlink(plain.c_str());
  ::rmdir(dir.c_str());
}

TEST(PrinterDevice, EmptySettingMeansTheFirstParallelPort) {
  PrinterDevice device("");
  EXPECT_EQ(device.state().setting, "/dev/lp0");
}

TEST(PrinterDevice, AppendsToAnExistingFile) {
  TempFile file;
  file.Write("earlier print\n");
  PrinterDevice device(file.path());
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  EXPECT_TRUE(Wrote(device, std::string("\x1B" "C\x42", 3)));
  EXPECT_TRUE(Wrote(device, std::string("a\0b\r\n", 5)));
  EXPECT_TRUE(Ended(device));
  EXPECT_EQ(file.Read(), std::string("earlier print\n\x1B" "C\x42" "a\0b\r\n", 22));
  EXPECT_LT(device.state().job_fd, 0) << "the file is closed after the job";
}

TEST(PrinterDevice, AMissingPathIsNotReadyAndIsNotCreated) {
  const std::string path = ::testing::TempDir() + "quire_no_such_printer_" + std::to_string(::getpid());
  PrinterDevice device(path);
  EXPECT_FALSE(device.Ready());
  EXPECT_FALSE(device.BeginJob());
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(PrinterDevice, ADirectoryIsNotReady) {
  PrinterDevice device(::testing::TempDir());
  EXPECT_FALSE(device.Ready());
}

TEST(PrinterDevice, AFileThatCannotBeWrittenIsNotReady) {
  TempFile file;
  ::chmod(file.path().c_str(), 0444);
  EXPECT_TRUE(AsUnprivilegedUser([&] { return !PrinterDevice(file.path()).Ready(); }));
}

TEST(PrinterDevice, ACharacterDeviceIsOpenedOnceAndAskedForItsStatus) {
  std::vector<int> asked;
  int raw = 0xD8;
  PrinterDevice device("/dev/null", [&](int fd) -> std::optional<int> {
    asked.push_back(fd);
    return raw;
  });
  EXPECT_TRUE(device.Ready());
  raw = 0xF8;  // out of paper
  EXPECT_FALSE(device.Ready());
  raw = 0xD8;
  EXPECT_TRUE(device.Ready());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_GE(asked[0], 0);
  EXPECT_EQ(asked[1], asked[0]);
  EXPECT_EQ(asked[2], asked[0]) << "the device stays open";
  ASSERT_TRUE(device.BeginJob());
  EXPECT_TRUE(Wrote(device, "text\r\n"));
  EXPECT_TRUE(Ended(device));
  EXPECT_EQ(device.state().device_fd, asked[0]) << "kept after the job";
}

TEST(PrinterDevice, ADeviceWithoutAReadableStatusIsNotReady) {
  PrinterDevice silent("/dev/null", [](int) -> std::optional<int> { return std::nullopt; });
  EXPECT_FALSE(silent.Ready());
  // /dev/null is no printer port: the real status request fails.
  PrinterDevice real("/dev/null");
  EXPECT_FALSE(real.Ready());
}

TEST(PrinterDevice, AFullDeviceFailsAtTheFirstWrite) {
  PrinterDevice device("/dev/full", [](int) -> std::optional<int> { return 0xD8; });
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  EXPECT_FALSE(Wrote(device, "page"));
  EXPECT_FALSE(Wrote(device, "more")) << "nothing is tried after a failure";
  EXPECT_FALSE(Ended(device));
  ASSERT_TRUE(device.BeginJob()) << "the next print starts afresh";
  EXPECT_FALSE(Wrote(device, "x"));
  EXPECT_FALSE(Ended(device));
}

TEST(PrinterDevice, ACommandTakesTheStreamOnItsInput) {
  TempFile file;
  PrinterDevice device("|tee " + file.path());
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  EXPECT_GT(device.state().child, 0);
  EXPECT_TRUE(Wrote(device, std::string("\x1B&l66P\0\x0C", 8)));
  EXPECT_TRUE(Ended(device));
  EXPECT_EQ(file.Read(), std::string("\x1B&l66P\0\x0C", 8)) << "complete once the command has ended";
  EXPECT_EQ(device.state().child, -1);
}

TEST(PrinterDevice, ACommandIsReadyOnlyWhenFound) {
  EXPECT_TRUE(PrinterDevice("|sh -c exit").Ready());
  EXPECT_TRUE(PrinterDevice("|/bin/sh").Ready());
  EXPECT_FALSE(PrinterDevice("|quire-no-such-spooler -o raw").Ready());
  EXPECT_FALSE(PrinterDevice("|").Ready());
  EXPECT_FALSE(PrinterDevice("|   ").Ready());
  EXPECT_FALSE(PrinterDevice("|/etc/passwd").Ready());
}

TEST(PrinterDevice, ACommandThatFailsIsAFailedPrint) {
  PrinterDevice device("|false");
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  Wrote(device, "a short page\r\n");  // may still fit the pipe before false has gone
  EXPECT_FALSE(Ended(device));
}

TEST(PrinterDevice, ACommandThatStopsReadingFailsTheWriteWithoutEndingTheReader) {
  struct sigaction before {};
  ::sigaction(SIGPIPE, nullptr, &before);
  PrinterDevice device("|true");
  ASSERT_TRUE(device.BeginJob());
  // More than a pipe holds: once true has exited, a write meets the closed pipe.
  const std::string block(64 * 1024, 'x');
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i) failed = !Wrote(device, block);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(Ended(device));
  struct sigaction after {};
  ::sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "SIGPIPE handling restored";
}

TEST(PrinterDevice, ACommandDoesNotWriteToTheScreen) {
  // The command's output goes nowhere: were it to inherit our stdout, the
  // captured text would show it.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    PrinterDevice device("|sh -c cat;echo>&2;echo");
    ASSERT_TRUE(device.BeginJob());
    Wrote(device, "visible?\n");
    EXPECT_TRUE(Ended(device));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quire::testing

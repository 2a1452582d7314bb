/*
 * Drives PrinterDevice against real files, device nodes and child processes, with a status
 * function from the test in place of a real port's answer. A print runs from Ready, where it is
 * asked, through BeginJob and Write to EndJob or CancelJob, and the tests then look at the bytes
 * that arrived, the reported cause and the descriptors and child in state(). Tables cover the
 * status bits and the wording of causes, and the last part covers how a spooler process is
 * started, waited for and ended. Tests that need device nodes or an unprivileged user skip
 * themselves where the machine offers none.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "output/printer_device.h"
#include "test_spooler.h"

namespace quire::testing {
namespace {

using output::BiosStatusFromLp;
using output::JobStatus;
using output::PrinterDevice;
using output::PrinterStatusReady;

// The wait of a print command at which no key is ever typed: the
// descriptor, or the time, for real.
bool JustWait(int fd, console::Readiness readiness, int milliseconds) {
  // A negative fd passes a count of 0 to poll, which then just sleeps for the given time.
  pollfd p = {fd, static_cast<short>(readiness == console::Readiness::kWritable ? POLLOUT : POLLIN),
              0};
  ::poll(&p, fd >= 0 ? 1 : 0, milliseconds);
  // True tells the device to carry on, whether the descriptor became ready or the time ran out. A
  // wait that returns false cancels instead, as in AWaitThatCancelsLeavesTheJobForCancelJob.
  return true;
}

// Failed and cancelled both come out as false here; a test that must tell them apart calls the
// device itself.
bool Wrote(PrinterDevice& device, std::string_view bytes) {
  return device.Write(bytes, JustWait) == JobStatus::kOk;
}

bool Ended(PrinterDevice& device) { return device.EndJob(JustWait) == JobStatus::kOk; }

struct StatusCase {
  const char* name;
  int raw;              // as LPGETSTATUS reports it
  // In the table this is raw with its low three bits cleared and the bits 0x40 and 0x08 flipped:
  // 0xD8 gives 0x90, and 0xDF gives 0x97, then 0x90.
  uint8_t bios;         // the PC BIOS status byte it stands for
  bool ready;           // parallel port
  bool usb_ready;       // the same byte from a USB printer, which has no busy bit
  // One problem is named even where several bits are wrong. Switched off, 0x48, is unselected, in
  // error and busy, yet reads \"off line\"; 0x70 is out of paper and busy, and reads \"out of
  // paper\".
  const char* problem;  // what the message says of a parallel port
};

class PrinterStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatusTest, ConvertsAndTests) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(BiosStatusFromLp(c.raw), c.bios) << c.name;
  EXPECT_EQ(PrinterStatusReady(BiosStatusFromLp(c.raw)), c.ready) << c.name;
  // The false says that the printer has no busy bit, so a clear 0x80 no longer counts against it:
  // 0x10 is busy on a parallel port and ready on USB.
  EXPECT_EQ(PrinterStatusReady(BiosStatusFromLp(c.raw), false), c.usb_ready) << c.name;
  EXPECT_EQ(output::PrinterStatusProblem(BiosStatusFromLp(c.raw)), c.problem) << c.name;
  // The problem must be empty exactly when the same byte counts as ready, or a refusal would come
  // without a reason.
  EXPECT_EQ(output::PrinterStatusProblem(BiosStatusFromLp(c.raw), false).empty(), c.usb_ready)
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterStatusTest,
    ::testing::Values(
        // not busy, acknowledge idle (high), selected, error line high (no error)
        StatusCase{"ready", 0xD8, 0x90, true, true, ""},
        StatusCase{"busy", 0x58, 0x10, false, true, "busy"},
        StatusCase{"out of paper", 0xF8, 0xB0, false, false, "out of paper"},
        StatusCase{"not selected", 0xC8, 0x80, false, false, "off line"},
        StatusCase{"I/O error", 0xD0, 0x98, false, false, "printer error"},
        StatusCase{"acknowledge pulse ignored", 0x98, 0xD0, true, true, ""},
        StatusCase{"low bits ignored", 0xDF, 0x90, true, true, ""},
        StatusCase{"switched off", 0x00, 0x48, false, false, "off line"},
        // A USB printer reports select and not-error only.
        StatusCase{"USB ready", 0x18, 0x50, false, true, "busy"},
        StatusCase{"USB paper empty", 0x38, 0x70, false, false, "out of paper"}));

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
  EXPECT_TRUE(Wrote(device, std::string("\x1B"
                                        "C\x42",
                                        3)));
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // Data must pass through unchanged, zero bytes and CR LF included.
  EXPECT_TRUE(Wrote(device, std::string("a\0b\r\n", 5)));
  EXPECT_TRUE(Ended(device));
  // 14 bytes from before, 3 of the first write and 5 of the second make 22.
  EXPECT_EQ(file.Read(), std::string("earlier print\n\x1B"
                                     "C\x42"
                                     "a\0b\r\n",
                                     22));
  EXPECT_LT(device.state().job_fd, 0) << "the file is closed after the job";
}

TEST(PrinterDevice, AMissingPathIsNotReadyAndIsNotCreated) {
  // The process id keeps the name apart from that of another test process using the same
  // directory.
  const std::string path =
      ::testing::TempDir() + "quire_no_such_printer_" + std::to_string(::getpid());
  PrinterDevice device(path);
  EXPECT_FALSE(device.Ready());
  EXPECT_FALSE(device.BeginJob());
  // Neither Ready nor BeginJob may create the file, so a mistyped setting does not silently
  // collect prints.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(PrinterDevice, ADirectoryIsNotReady) {
  PrinterDevice device(::testing::TempDir());
  EXPECT_FALSE(device.Ready());
}

TEST(PrinterDevice, AFileThatCannotBeWrittenIsNotReady) {
  // Root may write to a file whatever its mode, so the refusal shows only to an unprivileged user.
  if (const std::string why = WhyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFile file;
  ::chmod(file.path().c_str(), 0444);
  EXPECT_TRUE(AsUnprivilegedUser([&] { return !PrinterDevice(file.path()).Ready(); }));
}

TEST(PrinterDevice, ACharacterDeviceIsOpenedOnceAndAskedForItsStatus) {
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("lp");
  if (const std::string why = MakeDeviceLike(node, "/dev/null"); !why.empty()) GTEST_SKIP() << why;
  std::vector<int> asked;
  int raw = 0xD8;
  // The function reads raw by reference, so the test can change the printer's state between calls.
  // Three calls of Ready must ask three times, as the status is not remembered, but on one and the
  // same descriptor.
  PrinterDevice device(node, [&](int fd) -> std::optional<int> {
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
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("lp");
  if (const std::string why = MakeDeviceLike(node, "/dev/null"); !why.empty()) GTEST_SKIP() << why;
  // The node opens without trouble, so it is the missing status alone that makes it not ready.
  PrinterDevice silent(node, [](int) -> std::optional<int> { return std::nullopt; });
  EXPECT_FALSE(silent.Ready());
  // The null device is no printer port: the real status request fails.
  PrinterDevice real(node);
  EXPECT_FALSE(real.Ready());
}

TEST(PrinterDevice, AFullDeviceFailsAtTheFirstWrite) {
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("full");
  if (const std::string why = MakeDeviceLike(node, "/dev/full"); !why.empty()) GTEST_SKIP() << why;
  // The status is always good here, so the failure can only come from the write: /dev/full refuses
  // data as if no space were left.
  PrinterDevice device(node, [](int) -> std::optional<int> { return 0xD8; });
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  EXPECT_FALSE(Wrote(device, "page"));
  EXPECT_FALSE(Wrote(device, "more")) << "nothing is tried after a failure";
  // The failure of a write carries over to the end of its job, so a caller that looks at EndJob
  // alone still learns of it.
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
  // Without the length of 8 the string would end at the zero byte and hold 6 bytes.
  EXPECT_TRUE(Wrote(device, std::string("\x1B&l66P\0\x0C", 8)));
  EXPECT_TRUE(Ended(device));
  EXPECT_EQ(file.Read(), std::string("\x1B&l66P\0\x0C", 8))
      << "complete once the command has ended";
  // The child is -1 whenever no job runs; during one it is the process id.
  EXPECT_EQ(device.state().child, -1);
}

// The words reach the command as its arguments, quotes and all taken as a
// shell takes them; a shell would also have run the $(...) that stays text
// here, and written the > file.
TEST(PrinterDevice, ACommandGetsItsWordsAsAShellSplitsThem) {
  TempDir dir;
  const std::string script = dir.File("spool");
  // The stream is a temporary and is closed at the end of this statement, so the script is
  // complete before it is started. It first reads its input to the end, then writes each argument
  // in brackets, which makes empty ones and inner blanks visible.
  std::ofstream(script) << "#!/bin/sh\ncat > " << dir.File("stream")
                        << "\nfor a; do printf '[%s]' \"$a\"; done > " << dir.File("args") << "\n";
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const std::string command =
      script + R"( -d "Office Laser" 'it''s' a\ b "" '$(touch made)' "x\"y" '>' out # a comment)";
  PrinterDevice device("|" + command);
  ASSERT_TRUE(device.Ready()) << device.NotReadyCause();
  ASSERT_TRUE(device.BeginJob());
  EXPECT_TRUE(Wrote(device, "page\f"));
  EXPECT_TRUE(Ended(device));
  // Adjacent quoted parts join into one word, so 'it''s' arrives as its. The empty \"\" remains an
  // argument of its own, and the text from the # on is dropped.
  EXPECT_EQ(ReadWholeFile(dir.File("args")),
            "[-d][Office Laser][its][a b][][$(touch made)][x\"y][>][out]");
  EXPECT_EQ(ReadWholeFile(dir.File("stream")), "page\f");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"args", "spool", "stream"}))
      << "nothing else ran";
}

// A command that only a shell could run as written is never started.
TEST(PrinterDevice, ACommandOnlyAShellCouldRunIsNotReady) {
  TempDir dir;
  const std::string made = dir.File("made");
  const struct {
    std::string command;
    const char* cause;
  } cases[] = {
      {"touch " + made + " $(touch " + made + ")", "the $(...) needs a shell"},
      {"touch `touch " + made + "`", "the `...` needs a shell"},
      {"touch " + made + "; touch " + made, "the ; needs a shell"},
      {"touch \"$HOME\"/x " + made, "the $HOME needs a shell"},
      {"touch '" + made, "a ' is not closed"},
  };
  // The commands share one file, made, both as a plain argument and inside the substitutions, so a
  // run of either would leave it behind. BeginJob has to refuse by itself as well, not rely on the
  // caller having heeded Ready.
  for (const auto& c : cases) {
    PrinterDevice device("|" + c.command);
    EXPECT_FALSE(device.Ready()) << c.command;
    EXPECT_EQ(device.NotReadyCause(), c.cause) << c.command;
    EXPECT_FALSE(device.BeginJob()) << c.command;
    EXPECT_FALSE(ReadWholeFile(made)) << c.command << ": a command was run";
  }
}

// A bare name is looked up as a command and a path is taken as it stands. A bar followed by
// nothing or by blanks names no command.
TEST(PrinterDevice, ACommandIsReadyOnlyWhenFound) {
  EXPECT_TRUE(PrinterDevice("|sh -c exit").Ready());
  EXPECT_TRUE(PrinterDevice("|/bin/sh").Ready());
  EXPECT_FALSE(PrinterDevice("|quire-no-such-spooler -o raw").Ready());
  EXPECT_FALSE(PrinterDevice("|").Ready());
  EXPECT_FALSE(PrinterDevice("|   ").Ready());
  // The file exists but is not executable, so being there is not enough.
  EXPECT_FALSE(PrinterDevice("|/etc/passwd").Ready());
}

TEST(PrinterDevice, ACommandThatFailsIsAFailedPrint) {
  PrinterDevice device("|false");
  ASSERT_TRUE(device.Ready());
  ASSERT_TRUE(device.BeginJob());
  Wrote(device, "a short page\r\n");  // may still fit the pipe before false has gone
  // The command's non-zero exit makes the print fail even if the pipe took all the bytes.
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
  // At most 64 blocks of 64 KiB, 4 MiB, are offered, so the loop ends even if no write ever fails.
  // A write may succeed while the pipe still has room or the command has not yet exited.
  for (int i = 0; i < 64 && !failed; ++i) failed = !Wrote(device, block);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(Ended(device));
  struct sigaction after {};
  ::sigaction(SIGPIPE, nullptr, &after);
  // Writing to a pipe without a reader raises SIGPIPE, whose default action would end this whole
  // process; whatever the device does about that must leave the handler as it was.
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "SIGPIPE handling restored";
}

TEST(PrinterDevice, ACommandDoesNotWriteToTheScreen) {
  // The command's output goes nowhere: were it to inherit our stdout, the
  // captured text would show it.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    // The command copies its input to standard output and then writes a line to each of the two
    // streams, so both are put to the test. The device is gone before the captured text is read,
    // so nothing can arrive later.
    PrinterDevice device("|sh -c 'cat;echo>&2;echo'");
    ASSERT_TRUE(device.BeginJob());
    Wrote(device, "visible?\n");
    EXPECT_TRUE(Ended(device));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// --- Why a printer is not ready ------------------------------------------------

struct CauseCase {
  const char* name;
  // The table is built before any test has its directory, so setting and cause are functions that
  // are called once the directory exists.
  std::function<std::string(const TempDir&)> setting;  // made in the test's directory
  std::function<std::string(const TempDir&)> cause;
  std::optional<int> raw_status;  // for a device; nothing: none readable
};

class NotReadyCauseTest : public ::testing::TestWithParam<CauseCase> {};

TEST_P(NotReadyCauseTest, NamesTheSettingAndWhatIsWrong) {
  const CauseCase& c = GetParam();
  TempDir dir;
  const std::optional<int> raw = c.raw_status;
  PrinterDevice device(c.setting(dir), [raw](int) { return raw; });
  const std::string cause = c.cause(dir);
  // An empty cause stands for ready, so Ready and NotReadyCause are held to agree in every case.
  EXPECT_EQ(device.Ready(), cause.empty()) << c.name;
  EXPECT_EQ(device.NotReadyCause(), cause) << c.name;
}

// The text is captured by value, as the function is called long after the table's temporaries are
// gone. InDir does the same with its two strings.
std::function<std::string(const TempDir&)> Text(std::string text) {
  return [text](const TempDir&) { return text; };
}
std::function<std::string(const TempDir&)> InDir(std::string name, std::string after = "") {
  return [name, after](const TempDir& dir) { return dir.File(name) + after; };
}
// Makes the FIFO as well as naming it, so it serves as the setting; the expected cause only spells
// the path. No one reads from this FIFO, and a plain blocking open for writing would hang the
// test.
std::string Fifo(const TempDir& dir) {
  ::mkfifo(dir.File("fifo").c_str(), 0600);
  return dir.File("fifo");
}
std::string Socket(const TempDir& dir) {
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is left over, so the path stays terminated; copy adds no
  // zero byte itself.
  dir.File("sock").copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding creates the socket's file, which stays after the close, so the device finds a path of
  // that kind with nobody listening.
  EXPECT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  return dir.File("sock");
}

// What QUIRE_PRINTER takes, after the kind of a file that is none of it.
constexpr const char* kTakes = "; use printer, file or |CMD";

// A missing file and a missing directory above it give the same words. None of these settings is a
// device, so the status is left at nothing and must play no part.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotReadyCauseTest,
    ::testing::Values(
        CauseCase{"MissingFile", InDir("out.prn"),
                  InDir("out.prn", " does not exist: create it first"), std::nullopt},
        CauseCase{"MissingDirectory", InDir("spool/out.prn"),
                  InDir("spool/out.prn", " does not exist: create it first"), std::nullopt},
        CauseCase{"Directory", InDir("."), InDir(".", std::string(": directory") + kTakes),
                  std::nullopt},
        CauseCase{"Fifo", Fifo, InDir("fifo", std::string(": FIFO") + kTakes), std::nullopt},
        CauseCase{"Socket", Socket, InDir("sock", std::string(": socket") + kTakes), std::nullopt},
        CauseCase{"UnknownCommand", Text("|quire-no-such-spooler -o raw"),
                  Text("quire-no-such-spooler: command not found"), std::nullopt},
        CauseCase{"NoCommand", Text("|  "), Text("no command after the |"), std::nullopt},
        CauseCase{"CommandFound", Text("|sh -c exit"), Text(""), std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct DeviceCauseCase {
  const char* name;
  std::optional<int> raw_status;  // nothing: none readable
  const char* problem;            // after the device's name; empty: ready
};

class DeviceNotReadyCauseTest : public ::testing::TestWithParam<DeviceCauseCase> {};

TEST_P(DeviceNotReadyCauseTest, NamesTheDeviceAndWhatIsWrong) {
  const DeviceCauseCase& c = GetParam();
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("lp");
  if (const std::string why = MakeDeviceLike(node, "/dev/null"); !why.empty()) GTEST_SKIP() << why;
  const std::optional<int> raw = c.raw_status;
  // The node opens like /dev/null, so the status handed in here decides the outcome. Nothing
  // readable has a cause of its own, apart from those read from the bits.
  PrinterDevice device(node, [raw](int) { return raw; });
  // The full cause is the path, a colon and the problem; an empty problem means ready and must
  // give no text, not even the path.
  const std::string cause = *c.problem == '\0' ? "" : node + ": " + c.problem;
  EXPECT_EQ(device.Ready(), cause.empty()) << c.name;
  EXPECT_EQ(device.NotReadyCause(), cause) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceNotReadyCauseTest,
                         ::testing::Values(DeviceCauseCase{"Ready", 0xD8, ""},
                                           DeviceCauseCase{"NoStatus", std::nullopt,
                                                           "no printer status"},
                                           DeviceCauseCase{"OutOfPaper", 0xF8, "out of paper"},
                                           DeviceCauseCase{"OffLine", 0xC8, "off line"},
                                           DeviceCauseCase{"PrinterError", 0xD0, "printer error"},
                                           DeviceCauseCase{"Busy", 0x58, "busy"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A missing name under /dev is a device that is not there, never a file to
// make. Looked for as an unprivileged user, so that not even a wrong
// create could leave a file in the machine's /dev.
TEST(NotReadyCause, AMissingDevice) {
  if (const std::string why = WhyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  const std::string missing = "/dev/quire-no-such-lp";
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    // The status would say ready, so the refusal can only come from the missing name.
    PrinterDevice device(missing, [](int) -> std::optional<int> { return 0xD8; });
    return !device.Ready() && device.NotReadyCause() == missing + ": no such device";
  }));
  EXPECT_NE(::access(missing.c_str(), F_OK), 0);
}

TEST(NotReadyCause, AFileThatMayNotBeWritten) {
  if (const std::string why = WhyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFile file;
  ::chmod(file.path().c_str(), 0444);
  EXPECT_TRUE(AsUnprivilegedUser([&] {
    // The path can be found but not opened for writing, which must read differently from a missing
    // one.
    PrinterDevice device(file.path());
    return !device.Ready() && device.NotReadyCause() == file.path() + ": permission denied";
  }));
}

// A node of a major no driver has: what /dev/lp0 is on a machine without a
// parallel port.
TEST(NotReadyCause, ADeviceWithoutItsHardware) {
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("lp9");
  const std::optional<dev_t> numbers = NumbersOfNoDevice(S_IFCHR);
  if (!numbers) GTEST_SKIP() << "no free character major in /proc/devices";
  if (const std::string why = MakeDeviceNode(node, S_IFCHR, *numbers); !why.empty())
    GTEST_SKIP() << why;
  // No status function is passed, as the open already fails: a node whose major has no driver
  // gives an error. The cause has the same words as for a missing name under /dev.
  PrinterDevice device(node);
  EXPECT_FALSE(device.Ready());
  EXPECT_EQ(device.NotReadyCause(), node + ": no such device");
}

// A block node of no disk: were it opened and written by mistake, no data
// of the machine would be hit.
TEST(NotReadyCause, ABlockDevice) {
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("disk");
  const std::optional<dev_t> numbers = NumbersOfNoDevice(S_IFBLK);
  if (!numbers) GTEST_SKIP() << "no free block major in /proc/devices";
  if (const std::string why = MakeDeviceNode(node, S_IFBLK, *numbers); !why.empty())
    GTEST_SKIP() << why;
  PrinterDevice device(node);
  EXPECT_FALSE(device.Ready());
  // These numbers have no driver either, yet the cause names the kind of file and not a missing
  // device, so the kind is judged first.
  EXPECT_EQ(device.NotReadyCause(), node + ": block device" + kTakes);
}

// Only the form of the setting is judged, not whether the printer exists. The empty setting passes
// because it stands for the first parallel port, and host:queue passes because a colon without the
// two slashes makes no URI. A bar needs something other than blanks or tabs after it.
TEST(HasPrinterForm, AUriOrABareBarIsNoPrinter) {
  for (const char* setting :
       {"", "/dev/lp0", "/dev/usb/lp0", "out.prn", "|lp -d Q -o raw", "|cat", "host:queue"})
    EXPECT_TRUE(output::HasPrinterForm(setting)) << setting;
  for (const char* setting : {"|", "|  ", "|\t", "ipp://host/queue", "lpd://host/q",
                              "socket://10.0.0.9:9100", "file:///tmp/out"})
    EXPECT_FALSE(output::HasPrinterForm(setting)) << setting;
}

TEST(NotReadyCause, ClearedOnceReady) {
  TempDir dir{ForDeviceNodes{}};
  const std::string node = dir.File("lp");
  if (const std::string why = MakeDeviceLike(node, "/dev/null"); !why.empty()) GTEST_SKIP() << why;
  int raw = 0xF8;
  PrinterDevice device(node, [&](int) -> std::optional<int> { return raw; });
  EXPECT_FALSE(device.Ready());
  EXPECT_EQ(device.NotReadyCause(), node + ": out of paper");
  // The same device is asked again after its state has changed; a cause left over from the first
  // call would contradict the true that Ready now returns.
  raw = 0xD8;
  EXPECT_TRUE(device.Ready());
  EXPECT_EQ(device.NotReadyCause(), "");
}

// --- The spooler ------------------------------------------------------------------

TEST(PrinterDevice, TheSpoolerLeadsAProcessGroupOfItsOwn) {
  TestSpooler spooler(TestSpooler::Input::kReadsAllThenStays);
  PrinterDevice device(spooler.Setting());
  ASSERT_TRUE(device.BeginJob());
  // Taken before the cancel, which sets the child back to -1.
  const pid_t pid = device.state().child;
  ASSERT_EQ(spooler.AwaitPid(), pid);
  // A process leads its group when the group's id is its own. Signals that the terminal sends to
  // the reader's group, such as the one for Ctrl-C, then do not reach the spooler.
  EXPECT_EQ(::getpgid(pid), pid);
  EXPECT_NE(::getpgid(pid), ::getpgrp());
  device.CancelJob();
  EXPECT_TRUE(TestSpooler::Gone(pid));
  EXPECT_EQ(device.state().child, -1);
}

struct CancelCase {
  const char* name;
  TestSpooler::Input input;
  // SIGTERM alone cannot end such a spooler; the cancel needs a signal that cannot be ignored.
  bool ignores_sigterm;
  // The job is left open and the device goes out of scope, which must end the spooler just as
  // CancelJob does.
  bool by_destructor;
};

class SpoolerCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(SpoolerCancelTest, EndsAndReapsIt) {
  const CancelCase& c = GetParam();
  TestSpooler spooler(c.input, c.ignores_sigterm);
  pid_t pid = -1;
  {
    PrinterDevice device(spooler.Setting());
    ASSERT_TRUE(device.BeginJob());
    pid = device.state().child;
    // The spooler reports its own id, so the cancel below meets a program that is really running.
    ASSERT_EQ(spooler.AwaitPid(), pid) << c.name;
    // So few bytes fit in the pipe, so this succeeds even with a spooler that reads nothing.
    EXPECT_TRUE(Wrote(device, "a page\r\n"));
    if (!c.by_destructor) {
      device.CancelJob();
      EXPECT_TRUE(TestSpooler::Gone(pid)) << c.name;
      EXPECT_EQ(Wrote(device, "more"), false) << c.name << ": no job after the cancel";
    }
  }
  // Checked outside the block, so the destructor has run in all cases; for a cancelled job it must
  // have found nothing left to do harm to.
  EXPECT_TRUE(TestSpooler::Gone(pid)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoolerCancelTest,
    ::testing::Values(CancelCase{"ReadsNothing", TestSpooler::Input::kReadsNothing, false, false},
                      CancelCase{"ReadsAll", TestSpooler::Input::kReadsAllThenStays, false, false},
                      CancelCase{"DeafToSigterm", TestSpooler::Input::kReadsNothing, true, false},
                      CancelCase{"ByTheDestructor", TestSpooler::Input::kReadsNothing, false,
                                 true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PrinterDevice, AWaitThatCancelsLeavesTheJobForCancelJob) {
  TestSpooler spooler(TestSpooler::Input::kReadsAllThenStays);
  PrinterDevice device(spooler.Setting());
  ASSERT_TRUE(device.BeginJob());
  const pid_t pid = device.state().child;
  int waits = 0;
  // Stands for a user who cancels at the first chance. EndJob has to return after this one wait,
  // without asking again.
  const output::PrinterWait cancel = [&](int fd, console::Readiness readiness, int) {
    ++waits;
    EXPECT_GE(fd, 0) << "waits for the spooler's end, not for the time";
    EXPECT_EQ(readiness, console::Readiness::kReadable);
    return false;
  };
  EXPECT_EQ(device.EndJob(cancel), JobStatus::kCancelled);
  EXPECT_EQ(waits, 1);
  // EndJob only reports the cancel; the process and the job stay until CancelJob ends them, so a
  // caller that gets kCancelled must still make that call.
  EXPECT_FALSE(TestSpooler::Gone(pid)) << "still running until cancelled";
  device.CancelJob();
  EXPECT_TRUE(TestSpooler::Gone(pid));
}

// Programs the reader starts must not inherit what it ignores for itself.
class SpoolerSignalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SpoolerSignalTest, HasItsDefaultActionBack) {
  TempDir dir;
  const std::string script = dir.File("spooler");
  const std::string log = dir.File("log");
  // The script sends the signal to itself, as $$ is its own process id. An ignored signal stays
  // ignored across exec, and a shell cannot take that back, so the second line would be written if
  // the device had not restored the default action.
  std::ofstream(script) << "#!/bin/sh\necho started > " << log << "\nkill -" << GetParam()
                        << " $$\necho survived >> " << log << "\n";
  ::chmod(script.c_str(), 0755);
  PrinterDevice device("|" + script);
  ASSERT_TRUE(device.BeginJob());
  // Nothing was written to the job, so the failure comes from the way the command ended: death by
  // a signal counts like a non-zero exit.
  EXPECT_FALSE(Ended(device)) << "ended by the signal";
  EXPECT_EQ(ReadWholeFile(log), "started\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SpoolerSignalTest, ::testing::Values("PIPE", "XFSZ"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace quire::testing

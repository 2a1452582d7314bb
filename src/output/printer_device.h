#pragma once
// Where the printed byte stream goes. The print command talks to a
// PrinterPort; PrinterDevice is the Linux one, chosen by a setting (the
// QUIRE_PRINTER text that main() reads):
//   - a character device (default /dev/lp0; also /dev/usb/lp0): opened for
//     writing at the first ready test and kept for the whole run; ready by
//     the port status the lp driver reports;
//   - an existing regular file: each print appends to it; ready when it can
//     be opened for appending;
//   - "|COMMAND": a spooler such as "lp -d QUEUE -o raw", started for each
//     print with the stream as its standard input; ready when the command is
//     found. Its words are split by the shell's quoting rules, and no shell
//     is involved (printer_command.h: what it may hold). It runs in
//     a process group of its own, so the terminal's Ctrl-C and Ctrl-Z reach
//     the reader alone, and a job that does not end normally (a cancel, a
//     failed write, the reader ending) ends it: SIGTERM to its group, SIGKILL
//     after a short grace, and it is reaped. No spooler outlives the reader.
// A path that names nothing is not ready: a mistyped device must not
// silently turn into a file; nor is one that names a directory, a FIFO, a
// socket or a block device.
//
// The printer never blocks the reader: every write is non-blocking, and
// while the printer or the spooler takes no more (or a spooler has not
// finished) the port waits through the print command, which watches the
// keyboard meanwhile and so can cancel, and follows signals and Ctrl-Z.
// SIGPIPE must be ignored (the reader's exit chain does so): a spooler that
// stops reading is then a failed write.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quire::output {

// How a job, or one step of it, ended.
enum class JobStatus : uint8_t {
  kOk,
  kFailed,     // a write failed, or the command exited with a failure
  kCancelled,  // the reader pressed Esc while the port waited
};

// How a port waits while the printer takes no more bytes, or the spooler
// has not finished: until `fd` is ready for `readiness` or `milliseconds`
// have passed (negative: no limit; `fd` -1: the time alone). True when the
// port should try again, false when the reader cancelled.
using PrinterWait = std::function<bool(int fd, console::Readiness readiness, int milliseconds)>;

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // The ready test, made before the reader is asked anything.
  virtual bool Ready() = 0;
  // Why the last ready test failed, naming the printer setting
  // ("/dev/lp0: no such device"); empty when it did not.
  virtual std::string NotReadyCause() const { return {}; }
  // Starts one print command's stream; false when it cannot start.
  virtual bool BeginJob() = 0;
  // Hands bytes to the printer, waiting through `wait` while it takes no
  // more. kFailed once a write has failed.
  virtual JobStatus Write(std::string_view bytes, const PrinterWait& wait) = 0;
  // Ends the stream: a command's input is closed and its end awaited
  // through `wait`. kFailed when any write failed or the command exited
  // with a failure; after kCancelled the job is still open for CancelJob.
  virtual JobStatus EndJob(const PrinterWait& wait) = 0;
  // Ends an open job at once: a command is terminated and reaped. Nothing
  // when no job is open.
  virtual void CancelJob() = 0;
};

inline constexpr const char* kDefaultPrinter = "/dev/lp0";

// The lp driver's LPGETSTATUS gives the raw status register, in which
// acknowledge and error are active low, unlike the PC BIOS status byte that
// the ready rule is written for.
constexpr uint8_t BiosStatusFromLp(int raw) { return static_cast<uint8_t>((raw & 0xF8) ^ 0x48); }

// Not busy and selected, paper present and no I/O error. A USB printer's
// port status has no busy bit, so there only the other three count.
constexpr bool PrinterStatusReady(uint8_t bios_status, bool has_busy_bit = true) {
  return has_busy_bit ? (bios_status & 0xB8) == 0x90 : (bios_status & 0x38) == 0x10;
}

// What keeps a printer with this BIOS status from being ready, in the words
// of the message ("out of paper", "off line", ...); empty when it is ready.
std::string_view PrinterStatusProblem(uint8_t bios_status, bool has_busy_bit = true);

// Reads the raw port status of an open printer device; nothing when the
// device cannot tell. Replaceable so that tests can feed status bytes.
using StatusReader = std::function<std::optional<int>(int fd)>;
std::optional<int> ReadLpStatus(int fd);

// Whether a QUIRE_PRINTER setting has the form of a printer at all: false
// for a "|" with no command after it, for a command that is refused (see
// SplitCommand) and for a URI ("ipp://host/queue"), which no open or spawn
// can reach. Empty is the default printer.
bool HasPrinterForm(std::string_view setting);

// How long a terminated spooler has to end before it is killed.
inline constexpr int kSpoolerGraceMs = 500;

struct PrinterDeviceState {
  std::string setting;              // the device, file or "|COMMAND"
  int device_fd = -1;               // the character device, kept once opened
  bool device_has_busy_bit = true;  // false for a USB printer
  int job_fd = -1;                  // where the running job writes (non-blocking)
  bool job_owns_fd = false;         // the job's fd is closed when it ends
  pid_t child = -1;                 // the running command, leader of its own group
  int child_fd = -1;                // a pidfd for it: readable once it has exited
  bool job_failed = false;
  bool in_job = false;
  std::string not_ready_cause;  // why the last ready test failed
};

class PrinterDevice : public PrinterPort {
 public:
  // An empty setting means the first parallel port.
  explicit PrinterDevice(std::string setting, StatusReader read_status = ReadLpStatus);
  ~PrinterDevice() override;  // an open job is cancelled
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  bool Ready() override;
  std::string NotReadyCause() const override { return state_.not_ready_cause; }
  bool BeginJob() override;
  JobStatus Write(std::string_view bytes, const PrinterWait& wait) override;
  JobStatus EndJob(const PrinterWait& wait) override;
  void CancelJob() override;

  const PrinterDeviceState& state() const { return state_; }

  // Told the spooler's process group when one starts, and 0 once it has
  // been reaped, so that a program that dies without unwinding (a crash)
  // can still end it.
  void WatchChild(std::function<void(pid_t group)> watcher) { watch_child_ = std::move(watcher); }

 private:
  enum class Target { kDevice, kFile, kCommand, kNone };
  Target Classify() const;
  // Opens the device once; false with the reason in not_ready_cause.
  bool OpenDevice();
  bool TestReady();
  bool StartCommand();
  void CloseJobFd(bool& ok);
  // Waits through `wait` for the command to exit and reaps it.
  JobStatus AwaitCommand(const PrinterWait& wait);
  // Whether the command has exited (reaped, `status` set), waiting up to
  // `milliseconds` without watching the keyboard.
  bool CommandExited(int milliseconds, int& status);
  void ForgetCommand();

  PrinterDeviceState state_;
  std::function<void(pid_t group)> watch_child_;
  StatusReader read_status_;
};

}  // namespace quire::output

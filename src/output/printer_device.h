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
//     found. Its words are split at blanks; no shell is involved.
// A path that names nothing is not ready: a mistyped device must not
// silently turn into a file.

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::output {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // The ready test, made before the reader is asked anything.
  virtual bool Ready() = 0;
  // Starts one print command's stream; false when it cannot start.
  virtual bool BeginJob() = 0;
  // Hands bytes to the printer; false once a write has failed.
  virtual bool Write(std::string_view bytes) = 0;
  // Ends the stream (a command's input closed and its exit awaited); false
  // when any write failed or the command exited with a failure.
  virtual bool EndJob() = 0;
};

inline constexpr const char* kDefaultPrinter = "/dev/lp0";

// The lp driver's LPGETSTATUS gives the raw status register, in which
// acknowledge and error are active low, unlike the PC BIOS status byte that
// the ready rule is written for.
constexpr uint8_t BiosStatusFromLp(int raw) {
  return static_cast<uint8_t>((raw & 0xF8) ^ 0x48);
}

// Not busy and selected, paper present and no I/O error. A USB printer's
// port status has no busy bit, so there only the other three count.
constexpr bool PrinterStatusReady(uint8_t bios_status, bool has_busy_bit = true) {
  return has_busy_bit ? (bios_status & 0xB8) == 0x90 : (bios_status & 0x38) == 0x10;
}

// Reads the raw port status of an open printer device; nothing when the
// device cannot tell. Replaceable so that tests can feed status bytes.
using StatusReader = std::function<std::optional<int>(int fd)>;
std::optional<int> ReadLpStatus(int fd);

// The words of a "|COMMAND" setting (without the bar), split at blanks.
std::vector<std::string> CommandWords(std::string_view command);

// Whether a command word names something that can be run: an executable
// file when it holds a slash, otherwise one found on `search_path`.
bool CommandFound(const std::string& word, std::string_view search_path);

struct PrinterDeviceState {
  std::string setting;           // the device, file or "|COMMAND"
  int device_fd = -1;            // the character device, kept once opened
  bool device_has_busy_bit = true;  // false for a USB printer
  int job_fd = -1;               // where the running job writes
  bool job_owns_fd = false;      // the job's fd is closed when it ends
  pid_t child = -1;              // the running command
  bool job_failed = false;
  bool in_job = false;
  bool sigpipe_saved = false;    // SIGPIPE is ignored while a command runs
  struct sigaction saved_sigpipe {};
};

class PrinterDevice : public PrinterPort {
 public:
  // An empty setting means the first parallel port.
  explicit PrinterDevice(std::string setting, StatusReader read_status = ReadLpStatus);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  bool Ready() override;
  bool BeginJob() override;
  bool Write(std::string_view bytes) override;
  bool EndJob() override;

  const PrinterDeviceState& state() const { return state_; }

 private:
  enum class Target { Device, File, Command, None };
  Target Classify() const;
  bool OpenDevice();
  bool StartCommand();

  PrinterDeviceState state_;
  StatusReader read_status_;
};

}  // namespace quire::output

#include "output/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "base/executable_search.h"
#include "output/message_fit.h"
#include "output/printer_command.h"

namespace quire::output {

namespace {

using Clock = std::chrono::steady_clock;

// usblp registers its printers under the USB character major.
constexpr unsigned kUsbCharMajor = 180;
// The lp driver has no poll: its descriptor always looks writable. A
// printer that takes nothing right after such a wait is asked again after
// this pause, so that a busy printer costs no CPU.
constexpr int kBusyPauseMs = 50;
// Without a pidfd (kernels before 5.3) a spooler's exit is looked for
// between waits this long.
constexpr int kExitPollMs = 50;
// How a command that someone else reaped counts: as an exit with status 1.
constexpr int kLostStatus = 1 << 8;

std::string_view CommandText(const std::string& setting) {
  return std::string_view(setting).substr(1);
}

// An open or stat failure in the words of the message. The lp driver
// refuses to open a printer that is out of paper (ENOSPC) or off line or in
// error (EIO).
std::string PrinterErrorText(int error) {
  constexpr ErrorWords kTexts[] = {
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {ENXIO, "no such device"},
      {ENODEV, "no such device"},
      {EBUSY, "in use"},
      {ENOSPC, "out of paper"},
      {EIO, "off line or in error"},
      {ENOENT, "does not exist"},
  };
  return ErrorText(error, kTexts);
}

// What a file that is neither a character device nor a regular file is.
std::string_view KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "directory";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISBLK(mode)) return "block device";
  return "no device or file";
}

// Why a setting that is neither a character device nor a regular file is
// no printer.
std::string NoPrinterCause(const std::string& setting) {
  struct stat st {};
  if (::stat(setting.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return setting + ": " + PrinterErrorText(errno);
    // A device is the system's to make; a file the reader makes once, so
    // that a mistyped device never silently becomes one.
    if (setting.starts_with("/dev/")) return setting + ": no such device";
    return setting + " does not exist: create it first";
  }
  // Short enough that the bottom row keeps the kind and what would do when
  // it cuts a long name at its start.
  return setting + ": " + std::string(KindOfFile(st.st_mode)) + "; use printer, file or |CMD";
}

}  // namespace

std::string_view PrinterStatusProblem(uint8_t bios_status, bool has_busy_bit) {
  if ((bios_status & 0x20) != 0) return "out of paper";
  if ((bios_status & 0x10) == 0) return "off line";
  if ((bios_status & 0x08) != 0) return "printer error";
  if (has_busy_bit && (bios_status & 0x80) == 0) return "busy";
  return {};
}

std::optional<int> ReadLpStatus(int fd) {
  int status = 0;
  if (::ioctl(fd, LPGETSTATUS, &status) != 0) return std::nullopt;
  return status;
}

bool HasPrinterForm(std::string_view setting) {
  if (setting.starts_with('|')) return !SplitCommand(setting.substr(1)).words.empty();
  return setting.find("://") == std::string_view::npos;
}

PrinterDevice::PrinterDevice(std::string setting, StatusReader read_status)
    : read_status_(std::move(read_status)) {
  state_.setting = setting.empty() ? kDefaultPrinter : std::move(setting);
}

PrinterDevice::~PrinterDevice() {
  CancelJob();
  if (state_.device_fd >= 0) ::close(state_.device_fd);
}

PrinterDevice::Target PrinterDevice::Classify() const {
  if (state_.device_fd >= 0) return Target::kDevice;
  if (!state_.setting.empty() && state_.setting[0] == '|') return Target::kCommand;
  struct stat st {};
  if (::stat(state_.setting.c_str(), &st) != 0) return Target::kNone;
  if (S_ISCHR(st.st_mode)) return Target::kDevice;
  if (S_ISREG(st.st_mode)) return Target::kFile;
  return Target::kNone;
}

bool PrinterDevice::OpenDevice() {
  if (state_.device_fd >= 0) return true;
  // Without O_NONBLOCK the lp driver refuses the open while the printer is
  // off line or out of paper; the next ready test simply tries again.
  const int fd = ::open(state_.setting.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    state_.not_ready_cause = state_.setting + ": " + PrinterErrorText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    state_.not_ready_cause = state_.setting + " is no printer device";
    return false;
  }
  // Writes never block the reader; a busy printer is waited for (Write).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  state_.device_fd = fd;
  state_.device_has_busy_bit = ::major(st.st_rdev) != kUsbCharMajor;
  return true;
}

bool PrinterDevice::Ready() {
  state_.not_ready_cause.clear();
  return TestReady();
}

bool PrinterDevice::TestReady() {
  const std::string& setting = state_.setting;
  switch (Classify()) {
    case Target::kDevice: {
      if (!OpenDevice()) return false;
      const std::optional<int> raw = read_status_(state_.device_fd);
      if (!raw) {
        state_.not_ready_cause = setting + ": no printer status";
        return false;
      }
      const std::string_view problem =
          PrinterStatusProblem(BiosStatusFromLp(*raw), state_.device_has_busy_bit);
      if (!problem.empty()) state_.not_ready_cause = setting + ": " + std::string(problem);
      return problem.empty();
    }
    case Target::kFile: {
      const int fd = ::open(setting.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        state_.not_ready_cause = setting + ": " + PrinterErrorText(errno);
        return false;
      }
      ::close(fd);
      return true;
    }
    case Target::kCommand: {
      const CommandSplit command = SplitCommand(CommandText(setting));
      const std::vector<std::string>& words = command.words;
      if (words.empty()) {
        state_.not_ready_cause =
            command.refusal ? command.refusal->cause : "no command after the |";
        return false;
      }
      const char* path = std::getenv("PATH");
      if (base::FindExecutable(words[0], path ? path : "/usr/bin:/bin")) return true;
      state_.not_ready_cause = words[0] + ": command not found";
      return false;
    }
    case Target::kNone: break;
  }
  state_.not_ready_cause = NoPrinterCause(setting);
  return false;
}

bool PrinterDevice::BeginJob() {
  CancelJob();
  state_.job_failed = false;
  switch (Classify()) {
    case Target::kDevice:
      if (!OpenDevice()) return false;
      state_.job_fd = state_.device_fd;
      state_.job_owns_fd = false;
      break;
    case Target::kFile: {
      // Never created here: the ready test has seen it exist.
      const int fd = ::open(state_.setting.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return false;
      state_.job_fd = fd;
      state_.job_owns_fd = true;
      break;
    }
    case Target::kCommand:
      if (!StartCommand()) return false;
      break;
    case Target::kNone: return false;
  }
  state_.in_job = true;
  return true;
}

bool PrinterDevice::StartCommand() {
  const std::vector<std::string> words = SplitCommand(CommandText(state_.setting)).words;
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // Only the reader's end: the command reads its input as it always does.
  const int flags = ::fcntl(fds[1], F_GETFL);
  if (flags < 0 || ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // The spooler's chatter ("request id is ...") must not land on the screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A group of its own: the terminal's Ctrl-C and Ctrl-Z are the reader's
  // to act on, and ending the group ends whatever the command started.
  posix_spawnattr_setpgroup(&attr, 0);
  // The command must not inherit what the reader ignores for itself, nor
  // its signal mask.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  state_.child = pid;
  if (watch_child_) watch_child_(pid);
  // By number: the C library's own wrapper is newer than some of the
  // systems this runs on. -1 on a kernel before 5.3: see AwaitCommand.
  state_.child_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  state_.job_fd = fds[1];
  state_.job_owns_fd = true;
  return true;
}

JobStatus PrinterDevice::Write(std::string_view bytes, const PrinterWait& wait) {
  if (!state_.in_job || state_.job_failed) return JobStatus::kFailed;
  bool after_ready_wait = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(state_.job_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      after_ready_wait = false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      const bool again = after_ready_wait ? wait(-1, console::Readiness::kWritable, kBusyPauseMs)
                                          : wait(state_.job_fd, console::Readiness::kWritable, -1);
      if (!again) return JobStatus::kCancelled;
      after_ready_wait = !after_ready_wait;
      continue;
    }
    // EPIPE from a spooler that stopped reading, EFBIG past the file-size
    // limit, ENOSPC, EIO; a write of nothing would never get further either.
    state_.job_failed = true;
    return JobStatus::kFailed;
  }
  return JobStatus::kOk;
}

void PrinterDevice::CloseJobFd(bool& ok) {
  if (state_.job_owns_fd && state_.job_fd >= 0 && ::close(state_.job_fd) != 0) ok = false;
  state_.job_fd = -1;
  state_.job_owns_fd = false;
}

JobStatus PrinterDevice::EndJob(const PrinterWait& wait) {
  if (!state_.in_job) return JobStatus::kFailed;
  bool ok = !state_.job_failed;
  CloseJobFd(ok);
  if (state_.child > 0) {
    const JobStatus command = AwaitCommand(wait);
    if (command == JobStatus::kCancelled) return command;
    if (command != JobStatus::kOk) ok = false;
  }
  state_.in_job = false;
  return ok ? JobStatus::kOk : JobStatus::kFailed;
}

JobStatus PrinterDevice::AwaitCommand(const PrinterWait& wait) {
  int status = 0;
  while (!CommandExited(0, status)) {
    const bool again = state_.child_fd >= 0
                           ? wait(state_.child_fd, console::Readiness::kReadable, -1)
                           : wait(-1, console::Readiness::kReadable, kExitPollMs);
    if (!again) return JobStatus::kCancelled;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? JobStatus::kOk : JobStatus::kFailed;
}

bool PrinterDevice::CommandExited(int milliseconds, int& status) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (;;) {
    const pid_t r = ::waitpid(state_.child, &status, WNOHANG);
    if (r == state_.child || (r < 0 && errno != EINTR)) {
      if (r < 0) status = kLostStatus;
      ForgetCommand();
      return true;
    }
    int left = -1;
    if (milliseconds >= 0) {
      left = static_cast<int>(
          std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return false;
    }
    // Interrupted by a signal or not, the loop looks again.
    if (state_.child_fd >= 0) {
      pollfd exited = {state_.child_fd, POLLIN, 0};
      ::poll(&exited, 1, left);
    } else {
      ::poll(nullptr, 0, left < 0 ? kExitPollMs : std::min(left, kExitPollMs));
    }
  }
}

void PrinterDevice::ForgetCommand() {
  if (state_.child_fd >= 0) ::close(state_.child_fd);
  state_.child_fd = -1;
  state_.child = -1;
  if (watch_child_) watch_child_(0);
}

void PrinterDevice::CancelJob() {
  if (!state_.in_job) return;
  bool ignored = true;
  CloseJobFd(ignored);
  if (state_.child > 0) {
    int status = 0;
    // The whole group, also what the command started; a stopped group is
    // continued so that it can act on the signal.
    ::kill(-state_.child, SIGTERM);
    ::kill(-state_.child, SIGCONT);
    if (!CommandExited(kSpoolerGraceMs, status)) {
      ::kill(-state_.child, SIGKILL);
      CommandExited(-1, status);
    }
  }
  state_.in_job = false;
}

}  // namespace quire::output

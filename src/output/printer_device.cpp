#include "output/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quire::output {

namespace {

// usblp registers its printers under the USB character major.
constexpr unsigned kUsbCharMajor = 180;

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string_view CommandText(const std::string& setting) {
  return std::string_view(setting).substr(1);
}

}  // namespace

std::optional<int> ReadLpStatus(int fd) {
  int status = 0;
  if (::ioctl(fd, LPGETSTATUS, &status) != 0) return std::nullopt;
  return status;
}

std::vector<std::string> CommandWords(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < command.size() && command[end] != ' ' && command[end] != '\t') ++end;
    if (end > i) words.emplace_back(command.substr(i, end - i));
    i = end;
  }
  return words;
}

bool CommandFound(const std::string& word, std::string_view search_path) {
  if (word.empty()) return false;
  if (word.find('/') != std::string::npos) return IsExecutableFile(word);
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = search_path.find(':', start);
    const std::string_view dir =
        search_path.substr(start, colon == std::string_view::npos ? colon : colon - start);
    // An empty PATH entry means the current directory.
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += word;
    if (IsExecutableFile(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    start = colon + 1;
  }
}

PrinterDevice::PrinterDevice(std::string setting, StatusReader read_status)
    : read_status_(std::move(read_status)) {
  state_.setting = setting.empty() ? kDefaultPrinter : std::move(setting);
}

PrinterDevice::~PrinterDevice() {
  if (state_.in_job) EndJob();
  if (state_.device_fd >= 0) ::close(state_.device_fd);
}

PrinterDevice::Target PrinterDevice::Classify() const {
  if (state_.device_fd >= 0) return Target::Device;
  if (!state_.setting.empty() && state_.setting[0] == '|') return Target::Command;
  struct stat st {};
  if (::stat(state_.setting.c_str(), &st) != 0) return Target::None;
  if (S_ISCHR(st.st_mode)) return Target::Device;
  if (S_ISREG(st.st_mode)) return Target::File;
  return Target::None;
}

bool PrinterDevice::OpenDevice() {
  if (state_.device_fd >= 0) return true;
  // Without O_NONBLOCK the lp driver refuses the open while the printer is
  // off line or out of paper; the next ready test simply tries again.
  const int fd = ::open(state_.setting.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  state_.device_fd = fd;
  state_.device_has_busy_bit = ::major(st.st_rdev) != kUsbCharMajor;
  return true;
}

bool PrinterDevice::Ready() {
  switch (Classify()) {
    case Target::Device: {
      if (!OpenDevice()) return false;
      const std::optional<int> raw = read_status_(state_.device_fd);
      return raw && PrinterStatusReady(BiosStatusFromLp(*raw), state_.device_has_busy_bit);
    }
    case Target::File: {
      const int fd = ::open(state_.setting.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return false;
      ::close(fd);
      return true;
    }
    case Target::Command: {
      const std::vector<std::string> words = CommandWords(CommandText(state_.setting));
      const char* path = std::getenv("PATH");
      return !words.empty() && CommandFound(words[0], path ? path : "/usr/bin:/bin");
    }
    case Target::None:
      break;
  }
  return false;
}

bool PrinterDevice::BeginJob() {
  if (state_.in_job) EndJob();
  state_.job_failed = false;
  switch (Classify()) {
    case Target::Device:
      if (!OpenDevice()) return false;
      state_.job_fd = state_.device_fd;
      state_.job_owns_fd = false;
      break;
    case Target::File: {
      // Never created here: the ready test has seen it exist.
      const int fd = ::open(state_.setting.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return false;
      state_.job_fd = fd;
      state_.job_owns_fd = true;
      break;
    }
    case Target::Command:
      if (!StartCommand()) return false;
      break;
    case Target::None:
      return false;
  }
  state_.in_job = true;
  return true;
}

bool PrinterDevice::StartCommand() {
  const std::vector<std::string> words = CommandWords(CommandText(state_.setting));
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // The spooler's chatter ("request id is ...") must not land on the screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The command must not inherit the reader's ignored SIGPIPE or its mask.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }

  // A command that stops reading must make the write fail, not end the reader.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  state_.sigpipe_saved = ::sigaction(SIGPIPE, &ignore, &state_.saved_sigpipe) == 0;

  state_.child = pid;
  state_.job_fd = fds[1];
  state_.job_owns_fd = true;
  return true;
}

bool PrinterDevice::Write(std::string_view bytes) {
  if (!state_.in_job || state_.job_failed) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(state_.job_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      state_.job_failed = true;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PrinterDevice::EndJob() {
  if (!state_.in_job) return false;
  bool ok = !state_.job_failed;
  if (state_.job_owns_fd && ::close(state_.job_fd) != 0) ok = false;
  state_.job_fd = -1;
  state_.job_owns_fd = false;
  if (state_.child > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(state_.child, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != state_.child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    state_.child = -1;
  }
  if (state_.sigpipe_saved) {
    ::sigaction(SIGPIPE, &state_.saved_sigpipe, nullptr);
    state_.sigpipe_saved = false;
  }
  state_.in_job = false;
  return ok;
}

}  // namespace quire::output

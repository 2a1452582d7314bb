#pragma once
// A spooler that a test controls, for QUIRE_PRINTER="|...": a shell script
// in a directory of its own that records its process id and then reads
// nothing, or reads its whole input and stays, optionally deaf to SIGTERM.
// It stands for `lp` on a stalled queue, so a test can check that the
// reader never hangs on it and that it is gone afterwards. Header-only: the
// unit tests and the end-to-end tests both use it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quire::testing {

class TestSpooler {
 public:
  enum class Input { kReadsNothing, kReadsAllThenStays };

  explicit TestSpooler(Input input, bool ignores_sigterm = false) {
    char pattern[] = "/tmp/quire-spooler-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::ofstream script(dir_ / "spooler");
    script << "#!/bin/sh\n";
    // Ignored signals stay ignored across exec: sleep is deaf to it too.
    if (ignores_sigterm) script << "trap '' TERM\n";
    // Renamed into place, so the pid file is never seen half written.
    script << "echo $$ > " << (dir_ / "pid.new").string() << "\n"
           << "mv " << (dir_ / "pid.new").string() << " " << PidFile() << "\n";
    if (input == Input::kReadsAllThenStays)
      script << "cat > " << (dir_ / "spooled").string() << "\n";
    script << "exec sleep 600\n";
    script.close();
    ::chmod((dir_ / "spooler").c_str(), 0755);
  }

  ~TestSpooler() {
    // A test that failed may leave it running: its whole group goes.
    if (const std::optional<pid_t> pid = RecordedPid()) ::kill(-*pid, SIGKILL);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TestSpooler(const TestSpooler&) = delete;
  TestSpooler& operator=(const TestSpooler&) = delete;

  // The QUIRE_PRINTER setting that starts it.
  std::string Setting() const { return "|" + (dir_ / "spooler").string(); }

  // Its process id once it has started and recorded it.
  std::optional<pid_t> RecordedPid() const {
    std::ifstream in(PidFile());
    long pid = 0;
    if (!(in >> pid) || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
  }

  // Waits for the spooler to record its pid; nothing if it did not within
  // `limit`.
  std::optional<pid_t> AwaitPid(std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const std::optional<pid_t> pid = RecordedPid()) return pid;
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // A spooler that reads nothing: whether its input pipe is full, so that
  // whoever writes to it now waits. Asked through a writing end of our own:
  // only a writer can tell.
  bool InputFull() const {
    const std::optional<pid_t> pid = RecordedPid();
    if (!pid) return false;
    const std::string input = "/proc/" + std::to_string(*pid) + "/fd/0";
    const int fd = ::open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    pollfd room = {fd, POLLOUT, 0};
    const bool full = ::poll(&room, 1, 0) == 0;
    ::close(fd);
    return full;
  }

  // A spooler that reads all: whether it has read its input to the end and
  // now only stays.
  bool DoneReading() const {
    const std::optional<pid_t> pid = RecordedPid();
    if (!pid) return false;
    std::ifstream comm("/proc/" + std::to_string(*pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "sleep";
  }

  // What a spooler that reads all has read so far.
  std::string Spooled() const {
    std::ifstream in(dir_ / "spooled", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Whether no process has this id any more: ended and reaped. A zombie
  // still counts as there, since its parent has not reaped it.
  static bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

 private:
  std::string PidFile() const { return (dir_ / "pid").string(); }

  std::filesystem::path dir_;
};

}  // namespace quire::testing

#pragma once
// A counter of the kernel's on one process and the threads it starts
// (perf_event_open): the task clock, or a tracepoint.

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quire::bench {

class Counter {
 public:
  Counter(pid_t pid, uint32_t type, uint64_t config) {
    perf_event_attr attr = {};
    attr.size = sizeof attr;
    attr.type = type;
    attr.config = config;
    attr.inherit = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, pid, -1, -1, 0));
    if (fd_ < 0) error_ = errno;
  }
  ~Counter() {
    if (fd_ >= 0) close(fd_);
  }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of a failed open
  uint64_t Read() const {
    uint64_t value = 0;
    if (fd_ < 0 || read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
    return value;
  }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The task clock of process `pid`: its CPU time in nanoseconds, user and
// kernel together.
inline Counter TaskClock(pid_t pid) {
  return Counter(pid, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK);
}

}  // namespace quire::bench

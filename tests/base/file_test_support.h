#pragma once
// Helpers for the tests that write files: a fresh directory or file per
// test, whole-file reads and writes, and a file layer whose calls can be
// made to fail.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/file_ops.h"

namespace quire::testing {

// Whether a device node in `dir` could be opened: on a file system mounted
// nodev one can be made but every open of it fails with EACCES.
inline bool AllowsDeviceNodes(const std::string& dir) {
  struct statvfs fs {};
  return ::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV) == 0;
}

// Asks TempDir for a directory in which device nodes work.
struct ForDeviceNodes {};

// A directory of its own under /tmp, short enough that a name in it fits
// the 37-column prompt field, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() : TempDir(std::string("/tmp")) {}
  // Under /tmp too, unless /tmp is mounted nodev; then under the test
  // temporary directory or the working directory (the build tree), the
  // first that allows device nodes; under /tmp when none does, where
  // MakeDeviceNode then says so.
  explicit TempDir(ForDeviceNodes) : TempDir(DeviceParent()) {}
  // A test without its directory fails here, before any name in it could
  // turn into one under /.
  explicit TempDir(const std::string& parent) {
    std::string pattern = parent + "/qf.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // The names in the directory, sorted: a leftover temporary shows here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static std::string DeviceParent() {
    std::error_code ec;
    for (std::string parent :
         {std::string("/tmp"), ::testing::TempDir(), std::filesystem::current_path(ec).string()}) {
      while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
      if (!parent.empty() && AllowsDeviceNodes(parent)) return parent;
    }
    return "/tmp";
  }

  std::string path_;
};

// A fresh, empty file under the test temp directory (a printer file must
// exist before it is printed to), removed afterwards.
class TempFile {
 public:
  TempFile() {
    std::string pattern = ::testing::TempDir() + "quire_out_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

 private:
  std::string path_;
};

// Runs `check` without root's right to write anywhere: as the unprivileged
// user "nobody" in a child process when the tests run as root (as CI does),
// so permission checks still bite; directly otherwise. True when `check`
// returned true.
inline bool AsUnprivilegedUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Why AsUnprivilegedUser cannot run a check without root's rights, for the
// test's GTEST_SKIP; empty when it can (a process of root's that may not
// change its user, as in some containers, cannot).
inline std::string WhyNoUnprivilegedUser() {
  if (::geteuid() != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    ::_exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return {};
  }
  return "the tests run as root, and this process cannot become the user nobody (65534)";
}

inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  ::chmod(path.c_str(), mode);
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Sets the process umask for one test and puts the old one back.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

// A device node of `type` (S_IFCHR, S_IFBLK) and `numbers` at `path`, in
// a test's own directory (TempDir(ForDeviceNodes{})), so that what the
// test writes reaches the node, never a device of the machine. Empty when
// it is made; otherwise why not, for the test's GTEST_SKIP.
inline std::string MakeDeviceNode(const std::string& path, mode_t type, dev_t numbers) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (!AllowsDeviceNodes(dir)) {
    return "no directory for device nodes: /tmp, the test temporary directory and the "
           "working directory are all mounted nodev";
  }
  if (::mknod(path.c_str(), type | 0666, numbers) != 0) {
    return "cannot make the device node " + path + " (mknod needs root): " + std::strerror(errno);
  }
  return {};
}

// Device numbers that no driver of this machine answers to, of `type`
// (S_IFCHR, S_IFBLK): a major reserved for local use that /proc/devices
// does not list, so that a node made with them reaches no device even if
// the code under test wrongly opened and wrote it. Nothing when
// /proc/devices cannot be read or lists them all.
inline std::optional<dev_t> NumbersOfNoDevice(mode_t type) {
  std::ifstream in("/proc/devices");
  const std::string section = type == S_IFBLK ? "Block devices:" : "Character devices:";
  std::vector<unsigned> used;
  bool in_section = false, read_any = false;
  for (std::string line; std::getline(in, line);) {
    read_any = true;
    if (line.ends_with(':')) {
      in_section = line == section;
    } else if (in_section) {
      std::istringstream(line) >> used.emplace_back();
    }
  }
  if (!read_any) return std::nullopt;
  for (unsigned major : {60u, 61u, 62u, 63u, 120u, 121u, 122u, 123u, 124u, 125u, 126u, 127u}) {
    if (std::find(used.begin(), used.end(), major) == used.end()) return ::makedev(major, 9);
  }
  return std::nullopt;
}

// A character device node with the numbers of `system_device`, which is
// looked at and never opened.
inline std::string MakeDeviceLike(const std::string& path, const char* system_device) {
  struct stat st {};
  if (::stat(system_device, &st) != 0 || !S_ISCHR(st.st_mode)) {
    return std::string(system_device) + " is no character device here";
  }
  return MakeDeviceNode(path, S_IFCHR, st.st_rdev);
}

// The real calls, with faults on request and a record of the writes.
class FaultyFileOps : public base::FileOps {
 public:
  int refuse_writes = 0;                    // so many fail with EAGAIN, as a device that is busy
  std::optional<std::size_t> accept_bytes;  // then writes fail with write_error
  int write_error = ENOSPC;                 // a full disk
  bool fail_fsync = false;                  // EIO
  bool fail_close = false;                  // EIO
  bool fail_rename = false;
  int rename_error = EIO;
  bool fail_make_temp = false;  // as in a directory that may not be written
  int make_temp_error = EACCES;
  bool fail_reserve = false;                          // ENOSPC when room is set aside
  std::function<void(const std::string&)> on_unlink;  // called before each removal

  std::vector<std::size_t> write_sizes;  // the count asked for, one per call
  std::size_t written = 0;
  std::atomic<int> would_block = 0;  // writes that the other end did not take now
  int fsyncs = 0;
  int renames = 0;

  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    write_sizes.push_back(count);
    if (refuse_writes > 0) {
      --refuse_writes;
      errno = EAGAIN;
      return -1;
    }
    if (accept_bytes) {
      if (written >= *accept_bytes) {
        errno = write_error;
        return -1;
      }
      count = std::min(count, *accept_bytes - written);  // a short write first
    }
    const ssize_t n = FileOps::Write(fd, bytes, count);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (n < 0 && errno == EAGAIN) ++would_block;
    return n;
  }
  int Fsync(int fd) override {
    ++fsyncs;
    if (fail_fsync) {
      errno = EIO;
      return -1;
    }
    return FileOps::Fsync(fd);
  }
  int Close(int fd) override {
    const int rc = FileOps::Close(fd);
    if (fail_close) {
      errno = EIO;  // as NFS reports a failed write-back
      return -1;
    }
    return rc;
  }
  int Rename(const std::string& from, const std::string& to) override {
    ++renames;
    if (fail_rename) {
      errno = rename_error;
      return -1;
    }
    return FileOps::Rename(from, to);
  }
  int Reserve(int fd, off_t size) override {
    if (fail_reserve) {
      errno = ENOSPC;
      return -1;
    }
    return FileOps::Reserve(fd, size);
  }
  int Unlink(const std::string& path) override {
    if (on_unlink) on_unlink(path);
    return FileOps::Unlink(path);
  }
  int MakeTemp(std::string& path_template) override {
    if (fail_make_temp) {
      errno = make_temp_error;
      return -1;
    }
    return FileOps::MakeTemp(path_template);
  }
  // Fails as MakeTemp does; `no_unnamed` has the file system lack the
  // files without a name, so that the named temporary is used.
  bool no_unnamed = false;
  int MakeUnnamed(const std::string& directory) override {
    if (fail_make_temp || no_unnamed) {
      errno = fail_make_temp ? make_temp_error : EOPNOTSUPP;
      return -1;
    }
    return FileOps::MakeUnnamed(directory);
  }
};

// A FIFO in the test's directory, held open for reading by the test, one
// page small, and read only when the test says so, so that the pipe fills
// and the writer must wait. A writer that blocks in its write would hang
// the test: after a few seconds a watchdog drains the pipe instead, and
// the test fails on drained().
class StalledFifo {
 public:
  explicit StalledFifo(const TempDir& dir) : path_(dir.File("fifo")) {
    if (::mkfifo(path_.c_str(), 0600) != 0) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    capacity_ = fd_ < 0 ? -1 : ::fcntl(fd_, F_SETPIPE_SZ, 4096);
    watchdog_ = std::thread([this] { Watch(); });
  }
  ~StalledFifo() {
    Stop();
    if (fd_ >= 0) ::close(fd_);
  }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;

  bool ok() const { return fd_ >= 0 && capacity_ > 0; }
  const std::string& path() const { return path_; }
  int capacity() const { return capacity_; }
  // Whether the watchdog had to free a writer held in its write.
  bool drained() const { return drained_; }

  // Ends the watch; then the test may read.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    woken_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
  }
  // What the pipe holds now, and whether the writer has closed its end.
  std::string ReadAll(bool& writer_closed) {
    std::string bytes;
    char buffer[4096];
    writer_closed = false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      writer_closed = n == 0;
      return bytes;
    }
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_.wait_for(lock, std::chrono::seconds(5), [this] { return stopped_; })) return;
    drained_ = true;
    while (!stopped_) {
      lock.unlock();
      pollfd input = {fd_, POLLIN, 0};
      char buffer[4096];
      if (::poll(&input, 1, 50) > 0 && ::read(fd_, buffer, sizeof buffer) == 0) {
        // No writer any more: nothing to free.
        ::poll(nullptr, 0, 50);
      }
      lock.lock();
    }
  }

  std::string path_;
  int fd_ = -1;
  int capacity_ = -1;
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopped_ = false;
  std::atomic<bool> drained_ = false;
};

}  // namespace quire::testing

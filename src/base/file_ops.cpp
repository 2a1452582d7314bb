#include "base/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

namespace quire::base {

int FileOps::Stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st); }

int FileOps::Lstat(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st); }

ssize_t FileOps::ReadLink(const std::string& path, std::string& target) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n >= 0) target.assign(buf, static_cast<std::size_t>(n));
  return n;
}

int FileOps::Access(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

int FileOps::MakeTemp(std::string& path_template) {
  return ::mkostemp(path_template.data(), O_CLOEXEC);
}

int FileOps::MakeUnnamed(const std::string& directory) {
  // The file is named through its entry in /proc (an unprivileged link of
  // a descriptor needs it); without /proc it could never be named.
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // Read and write: a temporary copied into a file with other links is
  // read back.
  return ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int FileOps::LinkUnnamed(int fd, std::string& path_template) {
  constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t x = path_template.rfind("XXXXXX");
  if (x == std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = 0; i < 6; ++i) path_template[x + i] = kLetters[random() % kLetters.size()];
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path_template.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return 0;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int FileOps::OpenForWriting(const std::string& path) {
  // Without O_NONBLOCK a pipe that nobody reads would hang here; with it
  // such a pipe fails with ENXIO and is reported like any other name that
  // cannot be created.
  return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int FileOps::Fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }

int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileOps::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

ssize_t FileOps::Write(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}

ssize_t FileOps::ReadAt(int fd, void* bytes, std::size_t count, off_t offset) {
  return ::pread(fd, bytes, count, offset);
}

int FileOps::Reserve(int fd, off_t size) {
  return size > 0 ? ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) : 0;
}

int FileOps::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int FileOps::Fsync(int fd) { return ::fsync(fd); }

int FileOps::Close(int fd) { return ::close(fd); }

int FileOps::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileOps::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

mode_t FileOps::Umask() {
  // There is no call that only reads the umask; setting it back at once is
  // safe in a single-threaded program.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

FileOps& SystemFileOps() {
  static FileOps ops;  // no state of its own: every call goes to the system
  return ops;
}

}  // namespace quire::base

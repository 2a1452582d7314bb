#include "base/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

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

int FileOps::OpenForWriting(const std::string& path) {
  // Without O_NONBLOCK a pipe that nobody reads would hang here; with it
  // such a pipe fails with ENXIO and is reported like any other name that
  // cannot be created.
  return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int FileOps::Fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }

int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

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

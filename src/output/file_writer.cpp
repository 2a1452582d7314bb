#include "output/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quire::output {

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
  // Without O_NONBLOCK a pipe that nobody reads would hang the reader here;
  // with it such a pipe fails with ENXIO and is reported like any other
  // name that cannot be created. The writes themselves may block again.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

ssize_t FileOps::Write(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}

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

bool NameExists(FileOps& ops, const std::string& name) {
  struct stat st {};
  return !name.empty() && ops.Stat(name, st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ResolveLinks(FileOps& ops, const std::string& name) {
  // The system gives up after 40 links too; what is left then fails to
  // stat with ELOOP and so cannot be created.
  constexpr int kMaxLinks = 40;
  std::string path = name;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (ops.Lstat(path, st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target;
    if (ops.ReadLink(path, target) < 0 || target.empty()) return path;
    if (target.front() == '/') {
      path = target;
    } else {
      const std::size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
  }
  return path;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& name) {
  Abandon();
  failed_ = false;
  used_ = 0;
  in_place_ = false;
  if (name.empty()) return false;

  target_ = ResolveLinks(ops_, name);
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = target_.substr(dir.size());
  if (base.empty()) return false;  // "name/" names a directory, never a file

  mode_t mode = 0;
  struct stat st {};
  if (ops_.Stat(target_, st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    if (!S_ISREG(st.st_mode)) {
      fd_ = ops_.OpenForWriting(target_);
      in_place_ = fd_ >= 0;
      return in_place_;
    }
    // Truncating a read-only file would fail; replacing it through its
    // directory would not, and must not quietly do so either.
    if (ops_.Access(target_, W_OK) != 0) return false;
    mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return false;  // ENOTDIR, EACCES, ELOOP, ...
    mode = 0666 & ~ops_.Umask();
  }

  std::string path = dir + "." + base + ".XXXXXX";
  fd_ = ops_.MakeTemp(path);
  if (fd_ < 0) return false;
  temp_path_ = path;
  // mkstemp makes the file 0600; it must end with the mode a plain create
  // would give, or the mode of the file it replaces.
  if (ops_.Fchmod(fd_, mode) != 0) {
    Abandon();
    return false;
  }
  return true;
}

void ReplacingFile::Put(uint8_t byte) {
  if (fd_ < 0 || failed_) return;
  buffer_[used_++] = static_cast<char>(byte);
  if (used_ == kFileBufferSize) Flush();
}

void ReplacingFile::Put(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

bool ReplacingFile::Flush() {
  std::size_t done = 0;
  while (!failed_ && done < used_) {
    const ssize_t n = ops_.Write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;  // a write of 0 bytes would never get further either
    }
  }
  used_ = 0;
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush();
  // Devices and pipes have nothing to sync (fsync fails with EINVAL there).
  if (ok && !in_place_ && ops_.Fsync(fd_) != 0) ok = false;
  if (ops_.Close(fd_) != 0) ok = false;  // Linux releases the descriptor even then
  fd_ = -1;
  if (!in_place_) {
    if (ok && ops_.Rename(temp_path_, target_) != 0) ok = false;
    if (!ok) ops_.Unlink(temp_path_);
    temp_path_.clear();
  }
  failed_ = !ok;
  return ok;
}

void ReplacingFile::Abandon() {
  CloseQuietly();
  if (!temp_path_.empty()) {
    ops_.Unlink(temp_path_);
    temp_path_.clear();
  }
  used_ = 0;
}

void ReplacingFile::CloseQuietly() {
  if (fd_ >= 0) ops_.Close(fd_);
  fd_ = -1;
}

}  // namespace quire::output

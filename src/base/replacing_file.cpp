#include "base/replacing_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/held_signals.h"

namespace quire::base {
namespace {

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::size_t FileNameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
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
    // A relative target is taken from the link's directory as written (a
    // bare link's is the working directory); an absolute one replaces it.
    path = target.front() == '/' ? target : path.substr(0, FileNameStart(path)) + target;
  }
  return path;
}

std::optional<FileId> FileIdOf(FileOps& ops, const std::string& name) {
  struct stat st {};
  if (name.empty() || ops.Stat(name, st) != 0) return std::nullopt;
  return FileId::Of(st);
}

mode_t NewFileMode(FileKind kind, mode_t umask) {
  return (kind == FileKind::kProgram ? 0777 : 0666) & ~umask;
}

mode_t ReplacedFileMode(FileKind kind, mode_t old_mode, mode_t umask) {
  const mode_t kept = old_mode & 07777;
  return kind == FileKind::kProgram ? kept | (0111 & ~umask) : kept;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Fail(std::string message, int error_number) {
  error_ = std::move(message);
  error_number_ = error_number;
  failed_ = true;
  return false;
}

bool ReplacingFile::FailWithErrno(std::string_view what) {
  const int error = errno;
  return Fail(std::string(what) + ": " + std::strerror(error), error);
}

bool ReplacingFile::FailNotRegular(mode_t kind, std::string_view when) {
  // ENXIO is what opening a socket gives.
  return Fail("is " + std::string(KindOf(kind)) + std::string(when) +
                  "; only a regular file can be replaced",
              S_ISDIR(kind) ? EISDIR : ENXIO);
}

bool ReplacingFile::Check(const std::string& name) {
  Abandon();
  failed_ = false;
  cancelled_ = false;
  error_.clear();
  error_number_ = 0;
  used_ = 0;
  size_ = 0;
  delivery_ = Delivery::kRename;
  owner_.reset();
  name_ = name;
  if (name.empty()) return Fail("no file name", ENOENT);

  target_ = ResolveLinks(ops_, name);
  dir_ = target_.substr(0, FileNameStart(target_));
  base_ = target_.substr(dir_.size());
  if (base_.empty()) return Fail("names a directory, not a file", EISDIR);

  // The name itself, not the resolved path, decides what it is: the system
  // follows links that no path can spell (/dev/stdout to a pipe).
  struct stat st {};
  if (ops_.Stat(name, st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      if (rules_.special == SpecialFiles::kRefuse || S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
        return FailNotRegular(st.st_mode, "");
      }
      delivery_ = Delivery::kInPlace;
      return true;
    }
    // The rename goes to the resolved path, so it must be this very file.
    struct stat resolved {};
    if (ops_.Stat(target_, resolved) != 0 || FileId::Of(resolved) != FileId::Of(st)) {
      return Fail("is a link that cannot be followed to its file", ELOOP);
    }
    // Truncating a read-only file would fail; replacing it through its
    // directory would not, and must not quietly do so either.
    if (ops_.Access(target_, W_OK) != 0) return FailWithErrno("cannot be written");
    mode_ = ReplacedFileMode(rules_.kind, st.st_mode, ops_.Umask());
    owner_ = Owner{st.st_uid, st.st_gid};
    if (st.st_nlink > 1) delivery_ = Delivery::kCopyIn;
  } else {
    if (errno != ENOENT) return FailWithErrno("cannot be created");  // ENOTDIR, EACCES, ELOOP, ...
    mode_ = NewFileMode(rules_.kind, ops_.Umask());
  }
  return true;
}

bool ReplacingFile::Create(const std::string& name) {
  if (!Check(name)) return false;
  if (delivery_ == Delivery::kInPlace) {
    fd_ = ops_.OpenForWriting(name);
    if (fd_ < 0) return FailWithErrno("cannot open for writing");
    return true;
  }
  return OpenTemporary();
}

bool ReplacingFile::OpenTemporary() {
  // A temporary without a name leaves nothing behind, however the program
  // ends; it is named only when it is complete, for its rename.
  fd_ = ops_.MakeUnnamed(dir_.empty() ? "." : dir_);
  if (fd_ < 0) {
    std::string path = TemporaryName();
    fd_ = ops_.MakeTemp(path);
    if (fd_ < 0) {
      return FailWithErrno("cannot create a temporary file in " +
                           (dir_.empty() ? std::string(".") : dir_));
    }
    temp_path_ = path;
  }
  if (delivery_ != Delivery::kRename) return true;  // only copied from: it keeps 0600
  // The replacement keeps the old file's owner and group where the writer
  // may give them (root may; the owner may give a group of its own), or a
  // file root replaces would become root's. The owner goes first: giving
  // it clears the set-user-ID bits that the mode then sets again.
  if (owner_ && (owner_->uid != ::geteuid() || owner_->gid != ::getegid()) &&
      ops_.Fchown(fd_, owner_->uid, owner_->gid) != 0) {
    ops_.Fchown(fd_, static_cast<uid_t>(-1), owner_->gid);
  }
  // A new file is made 0600; it must end with the mode a plain create
  // would give, or the mode of the file it replaces.
  if (ops_.Fchmod(fd_, mode_) != 0) {
    FailWithErrno("cannot set the file mode");
    Abandon();
    return false;
  }
  return true;
}

std::string ReplacingFile::TemporaryName() const { return dir_ + "." + base_ + ".XXXXXX"; }

void ReplacingFile::Put(uint8_t byte) {
  if (fd_ < 0 || failed_) return;
  buffer_[used_++] = static_cast<char>(byte);
  if (used_ == kFileBufferSize) Flush();
}

void ReplacingFile::Put(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

void ReplacingFile::Put(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) Put(b);
}

bool ReplacingFile::Flush() {
  std::size_t done = 0;
  bool after_ready_wait = false;
  while (!failed_ && done < used_) {
    const ssize_t n = ops_.Write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      after_ready_wait = false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
               delivery_ == Delivery::kInPlace) {
      if (!WaitToWrite(after_ready_wait)) {
        cancelled_ = true;
        Fail("cancelled", ECANCELED);
      }
      after_ready_wait = !after_ready_wait;
    } else if (n < 0) {
      FailWithErrno("cannot write");
    } else {
      // A write of 0 would never get further either.
      Fail("cannot write: no byte was taken", EIO);
    }
  }
  size_ += static_cast<off_t>(done);
  used_ = 0;
  return !failed_;
}

bool ReplacingFile::WaitToWrite(bool after_ready_wait) {
  const int fd = after_ready_wait ? -1 : fd_;
  const int milliseconds = after_ready_wait ? kBusyDevicePauseMs : -1;
  if (wait_) return wait_(fd, milliseconds);
  // Interrupted or not, the caller writes again.
  pollfd writable = {fd, POLLOUT, 0};
  ::poll(&writable, fd < 0 ? 0 : 1, milliseconds);
  return true;
}

bool ReplacingFile::CopyIntoTarget() {
  const int out = ops_.OpenForWriting(target_);
  if (out < 0) return FailWithErrno("cannot open for writing");
  const auto give_up = [&](std::string_view what) {
    FailWithErrno(what);
    ops_.Close(out);
    return false;
  };
  struct stat st {};
  if (ops_.Fstat(out, st) != 0) return give_up("cannot look at the file");
  if (!S_ISREG(st.st_mode)) {
    ops_.Close(out);
    return FailNotRegular(st.st_mode, " now");
  }
  // The old text is overwritten from here on; a full disk must show before
  // that. File systems without the call only lose this early warning.
  if (ops_.Reserve(out, size_) != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    return give_up("cannot set aside room for the new text");
  }
  char chunk[65536];
  for (off_t at = 0; at < size_;) {
    const ssize_t got = ops_.ReadAt(fd_, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return give_up("cannot read back the temporary file");
    if (got == 0) {
      ops_.Close(out);
      return Fail("the temporary file came out short", EIO);
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ops_.Write(out, chunk + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return give_up("cannot write");
      }
      done += n;
    }
    at += got;
  }
  if (ops_.Truncate(out, size_) != 0) return give_up("cannot cut the file to its new length");
  if ((st.st_mode & 07777) != mode_ && ops_.Fchmod(out, mode_) != 0)
    return give_up("cannot set the file mode");
  if (ops_.Fsync(out) != 0) return give_up("cannot flush to disk");
  if (ops_.Close(out) != 0) return FailWithErrno("cannot close");
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush();
  switch (delivery_) {
    case Delivery::kInPlace:
      // Devices and pipes have nothing to sync (fsync fails with EINVAL there).
      if (ops_.Close(fd_) != 0 && ok) ok = FailWithErrno("cannot close");
      fd_ = -1;
      break;
    case Delivery::kCopyIn: {
      // Once the copy has begun, the old text is gone from the file: an
      // interrupt must not leave old bytes behind new ones, nor the
      // temporary beside them. The copy and the clearing up finish first.
      const HeldSignals held;
      ok = ok && CopyIntoTarget();
      CloseQuietly();
      if (!temp_path_.empty()) ops_.Unlink(temp_path_);
      temp_path_.clear();
      break;
    }
    case Delivery::kRename: ok = Rename(ok); break;
  }
  failed_ = !ok;
  if (ok) {
    error_.clear();
    error_number_ = 0;
  }
  return ok;
}

bool ReplacingFile::Rename(bool ok) {
  if (ok && ops_.Fsync(fd_) != 0) ok = FailWithErrno("cannot flush to disk");
  // From the name the temporary takes to the rename, nothing stops halfway.
  const HeldSignals held;
  if (ok && temp_path_.empty()) {
    std::string path = TemporaryName();
    if (ops_.LinkUnnamed(fd_, path) == 0) {
      temp_path_ = path;
    } else {
      ok = FailWithErrno("cannot name the temporary file");
    }
  }
  // Linux releases the descriptor even when close fails.
  if (ops_.Close(fd_) != 0 && ok) ok = FailWithErrno("cannot close");
  fd_ = -1;
  // Whatever took the name since Create, only a regular file is renamed over.
  struct stat st {};
  if (ok && ops_.Lstat(target_, st) == 0 && !S_ISREG(st.st_mode))
    ok = FailNotRegular(st.st_mode, " now");
  if (ok && ops_.Rename(temp_path_, target_) != 0) ok = FailWithErrno("cannot rename into place");
  if (!ok && !temp_path_.empty()) ops_.Unlink(temp_path_);
  temp_path_.clear();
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

}  // namespace quire::base

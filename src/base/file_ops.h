#pragma once
// The operating-system calls that replacing a file makes, one virtual per
// call, so that a test can make any of them fail. Each returns what the
// POSIX call returns and leaves errno as it does.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quire::base {

class FileOps {
 public:
  virtual ~FileOps() = default;

  virtual int Stat(const std::string& path, struct stat& st);  // follows symbolic links
  virtual int Lstat(const std::string& path, struct stat& st);
  virtual ssize_t ReadLink(const std::string& path, std::string& target);
  virtual int Access(const std::string& path, int mode);  // effective ids
  virtual int MakeTemp(std::string& path_template);       // mkstemp; fills in the name
  // A file in `directory` that has no name yet (O_TMPFILE), so that
  // nothing is left of it whatever ends the program; -1 where the file
  // system cannot make one, or where LinkUnnamed could not name it later
  // (no /proc).
  virtual int MakeUnnamed(const std::string& directory);
  // Gives the unnamed file `fd` a name of the form of `path_template`
  // (ending in XXXXXX, which is filled in with a name not yet taken).
  virtual int LinkUnnamed(int fd, std::string& path_template);
  // An existing file written where it is: a device, a pipe, or a file whose
  // other names must keep seeing it. Never creates and never truncates.
  // Non-blocking: a device or a pipe that takes no more fails the write with
  // EAGAIN rather than holding the caller in it.
  virtual int OpenForWriting(const std::string& path);
  virtual int Fstat(int fd, struct stat& st);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t count);
  virtual ssize_t ReadAt(int fd, void* bytes, std::size_t count, off_t offset);  // pread
  // Sets aside the disk blocks for `size` bytes without changing the file's
  // length (fallocate with FALLOC_FL_KEEP_SIZE).
  virtual int Reserve(int fd, off_t size);
  virtual int Truncate(int fd, off_t size);  // ftruncate
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  virtual mode_t Umask();  // the process umask, left as it was
};

// The calls themselves. Stateless, so one shared instance serves every
// writer.
FileOps& SystemFileOps();

}  // namespace quire::base

#pragma once
// The file layer of send to file: a named file replaced as a whole or not at
// all. The bytes go to a temporary file in the same directory, through a
// 1024-byte buffer that reaches the operating system once per kilobyte; only
// when every byte is written, flushed to the disk and closed does the
// temporary take the name. Cancelling or any failure removes the temporary,
// so a file that already had the name stays exactly as it was.
//
// A name that leads to a device or a pipe (/dev/null, /dev/lp0, a FIFO) is
// written in place: there is nothing to replace and nothing to remove.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire::output {

// The operating-system calls the file layer makes, one virtual per call, so
// that a test can make any of them fail. Each returns what the POSIX call
// returns and leaves errno as it does.
class FileOps {
 public:
  virtual ~FileOps() = default;

  virtual int Stat(const std::string& path, struct stat& st);   // follows symbolic links
  virtual int Lstat(const std::string& path, struct stat& st);
  virtual ssize_t ReadLink(const std::string& path, std::string& target);
  virtual int Access(const std::string& path, int mode);        // effective ids
  virtual int MakeTemp(std::string& path_template);             // mkstemp; fills in the name
  virtual int OpenForWriting(const std::string& path);          // an existing device or pipe
  virtual int Fchmod(int fd, mode_t mode);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t count);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  virtual mode_t Umask();  // the process umask, left as it was
};

// The calls themselves. Stateless, so one shared instance serves every
// writer.
FileOps& SystemFileOps();

// Does `name` exist as something that can be overwritten: a file (also one
// that may only be written, not read), a device, a pipe. A directory does
// not count: it can never be replaced by a file.
bool NameExists(FileOps& ops, const std::string& name);

// Where the bytes for `name` really go: symbolic links followed to the file
// they point at (also a link to a file that does not exist yet), relative
// links taken from the link's own directory. Gives the name itself when it
// is no link.
std::string ResolveLinks(FileOps& ops, const std::string& name);

inline constexpr std::size_t kFileBufferSize = 1024;

class ReplacingFile {
 public:
  explicit ReplacingFile(FileOps& ops) : ops_(ops) {}
  ~ReplacingFile();  // an uncommitted file is abandoned
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the temporary beside the file `name` leads to (or the device it
  // names). False when nothing can be written under that name: an empty
  // name, a directory, a missing or unwritable directory, an existing file
  // that may not be written.
  bool Create(const std::string& name);

  // Buffers bytes; a full buffer goes to the system. After the first
  // failure nothing more is written and failed() stays set.
  void Put(uint8_t byte);
  void Put(std::string_view bytes);
  bool failed() const { return failed_; }

  // Writes what is buffered, flushes it to the disk, closes, and gives the
  // temporary the name. False if any step, or any earlier write, failed;
  // the temporary is then gone and the old file untouched.
  bool Commit();

  // Closes and removes the temporary. An old file keeps its contents.
  void Abandon();

  // The temporary's name while one is open (tests look for leftovers).
  const std::string& temp_path() const { return temp_path_; }

 private:
  bool Flush();
  void CloseQuietly();

  FileOps& ops_;
  int fd_ = -1;
  bool in_place_ = false;   // a device or pipe: written directly
  bool failed_ = false;
  std::string target_;      // the name the finished file takes
  std::string temp_path_;   // empty unless a temporary exists
  char buffer_[kFileBufferSize] = {};
  std::size_t used_ = 0;
};

}  // namespace quire::output

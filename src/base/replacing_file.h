#pragma once
// A named file replaced as a whole or not at all. The bytes go to a
// temporary file in the same directory, through a 1024-byte buffer that
// reaches the operating system once per kilobyte; only when every byte is
// written, flushed to the disk and closed does the temporary take the name.
// Cancelling or any failure removes the temporary, so a file that already
// had the name stays exactly as it was.
//
// Only a regular file or a missing name is ever renamed over. A symbolic
// link is followed to the file it points at (a link to nothing creates its
// target) and stays a link. A file with other hard links is not split from
// them: the finished text is copied into it where it is, so every name
// shows the new text. What a device or a FIFO means depends on the writer
// (SpecialFiles); a directory or a socket can never be written.
//
// A device or a FIFO written in place never holds the writer in a write:
// while it takes no more, the writer waits through its WriteWait (which may
// watch a keyboard and give up), or else in poll.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_ops.h"

namespace quire::base {

// What a name that leads to a device or a FIFO is taken to mean.
enum class SpecialFiles : uint8_t {
  // The bytes go to it as they come, with nothing to replace and nothing to
  // remove: a reader sending text to /dev/null, a printer port or a pipe.
  kWriteInPlace,
  // Refused, with a message: a program or an image never goes to a device.
  kRefuse,
};

// What the finished file is, for its mode.
enum class FileKind : uint8_t {
  kText,     // a new file gets 0666 less the umask
  kProgram,  // 0777 less the umask; a replaced file gains the execute bits the umask allows
};

struct ReplaceRules {
  SpecialFiles special;
  FileKind kind;
};

// Does `name` exist as something that can be overwritten: a file (also one
// that may only be written, not read), a device, a pipe. A directory does
// not count: it can never be replaced by a file.
bool NameExists(FileOps& ops, const std::string& name);

// Where the file name in `path` begins: after its last slash, 0 for a bare
// name. What comes before is the directory as written, slashes and all
// ("d//" of "d//f"; nothing of "f"), and a path that ends in a slash has no
// file name: what std::filesystem::path's remove_filename() and filename()
// give. The path class itself is no choice here: it brings libstdc++'s
// locales into the static reader, a megabyte past the two it may have.
std::size_t FileNameStart(std::string_view path);

// Where the bytes for `name` really go: symbolic links followed to the file
// they point at (also a link to a file that does not exist yet), relative
// links taken from the link's own directory. Gives the name itself when it
// is no link.
std::string ResolveLinks(FileOps& ops, const std::string& name);

// Which file a name leads to, links followed: two names with the same
// identity are one file, whatever the names look like.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  static FileId Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
  friend bool operator==(const FileId&, const FileId&) = default;
};

// Nothing when the name leads to no file.
std::optional<FileId> FileIdOf(FileOps& ops, const std::string& name);

// The mode a file made under a missing name gets, and the mode a replaced
// file with mode `old_mode` keeps.
mode_t NewFileMode(FileKind kind, mode_t umask);
mode_t ReplacedFileMode(FileKind kind, mode_t old_mode, mode_t umask);

inline constexpr std::size_t kFileBufferSize = 1024;

// How a write in place waits while the device or the FIFO takes no more:
// until `fd` can be written or `milliseconds` have passed (negative: no
// limit; `fd` -1: the time alone). True to try again; false gives up the
// writing, as a cancel.
using WriteWait = std::function<bool(int fd, int milliseconds)>;

// Some drivers (the lp printer port) always poll as writable; a device that
// takes nothing right after such a wait is tried again after this pause.
inline constexpr int kBusyDevicePauseMs = 50;

class ReplacingFile {
 public:
  ReplacingFile(FileOps& ops, ReplaceRules rules, WriteWait wait = {})
      : ops_(ops), rules_(rules), wait_(std::move(wait)) {}
  ~ReplacingFile();  // an uncommitted file is abandoned
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the temporary beside the file `name` leads to (or the device it
  // names, when the rules write devices in place). False when nothing can
  // be written under that name: an empty name, a directory, a socket, a
  // refused device or FIFO, a missing or unwritable directory, an existing
  // file that may not be written. error() says which.
  bool Create(const std::string& name);

  // The checks of Create alone, with no file made: whether `name` could be
  // written now. A program that has long work to do before it writes asks
  // first, so that a refused name costs no work, and creates only once its
  // output is ready, so that no temporary waits through that work.
  bool Check(const std::string& name);

  // Buffers bytes; a full buffer goes to the system. After the first
  // failure, or a wait that gave up, nothing more is written and failed()
  // stays set.
  void Put(uint8_t byte);
  void Put(std::string_view bytes);
  void Put(std::span<const uint8_t> bytes);
  bool failed() const { return failed_; }
  // The writing failed because the wait gave up, not because of an error.
  bool cancelled() const { return cancelled_; }

  // Writes what is buffered, flushes it to the disk, closes, and gives the
  // temporary the name (or copies it into a file with other links). False
  // if any step, or any earlier write, failed; the temporary is then gone
  // and the old file untouched.
  bool Commit();

  // Closes and removes the temporary. An old file keeps its contents.
  void Abandon();

  // The temporary's name while one is open (tests look for leftovers).
  const std::string& temp_path() const { return temp_path_; }

  // Why Create or the writing failed, for a person: "is a directory",
  // "cannot write: No space left on device". Empty after success.
  const std::string& error() const { return error_; }

  // The same as an errno, for a caller that words it itself: that of the
  // failed call, or for a failure that no call reported the one the system
  // gives for the like: ENOENT for an empty name, EISDIR for a directory,
  // ENXIO for a socket or a refused device or FIFO, ELOOP for a link that
  // cannot be followed, EIO for a temporary that came out short or a write
  // that took nothing, ECANCELED after a wait gave up. 0 after success.
  int error_number() const { return error_number_; }

 private:
  // How the finished bytes reach the name.
  enum class Delivery : uint8_t {
    kRename,   // the temporary takes the name
    kInPlace,  // a device or FIFO, written directly; no temporary
    kCopyIn,   // copied from the temporary into the file, which keeps its inode
  };

  bool OpenTemporary();
  std::string TemporaryName() const;  // ".NAME.XXXXXX" beside the target
  // The finished temporary takes the name; `ok` false: it goes instead.
  bool Rename(bool ok);
  bool Fail(std::string message, int error_number);
  bool FailWithErrno(std::string_view what);
  // `kind` is not a regular file: refused with its kind named.
  bool FailNotRegular(mode_t kind, std::string_view when);
  bool Flush();
  // Waits while a write in place takes nothing; false when the wait gave up.
  bool WaitToWrite(bool after_ready_wait);
  bool CopyIntoTarget();
  void CloseQuietly();

  FileOps& ops_;
  ReplaceRules rules_;
  WriteWait wait_;
  int fd_ = -1;
  Delivery delivery_ = Delivery::kRename;
  bool failed_ = false;
  bool cancelled_ = false;
  struct Owner {
    uid_t uid;
    gid_t gid;
  };
  std::string name_;            // as given to Check
  std::string target_;          // the name the finished file takes
  std::string dir_, base_;      // target_'s directory (with its slash) and file name
  std::optional<Owner> owner_;  // of the file replaced
  // Empty while no temporary has a name: none at all, or one made without
  // a name (O_TMPFILE) that is named only for its rename.
  std::string temp_path_;
  mode_t mode_ = 0;  // the finished file's mode
  off_t size_ = 0;   // bytes that reached the system
  std::string error_;
  int error_number_ = 0;
  char buffer_[kFileBufferSize] = {};
  std::size_t used_ = 0;
};

}  // namespace quire::base

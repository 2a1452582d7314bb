#pragma once
// The reader's own compiled terminfo entries, for a system whose database
// has none of the types it would use (an empty root file system, a
// container without the terminfo package). The build compiles them from
// its own machine's database (cmake/EmbedTerminfo.cmake). curses reads
// entries only from files, so an entry is written into a private
// directory that TERMINFO points at while curses starts, and removed at
// once afterwards.

#include <span>
#include <string>
#include <string_view>

namespace quire::console {
class ExitChain;
}

namespace quire::console::curses {

struct BuiltInEntry {
  std::string_view name;
  // The folder of the database the file goes in ("x" for xterm), as the
  // build machine's tic laid it out: the layout the linked curses reads.
  std::string_view folder;
  std::span<const unsigned char> data;  // the compiled entry, as tic wrote it
};

// Every built-in entry; defined in the generated source.
std::span<const BuiltInEntry> BuiltInEntries();

// The entry named `name`, or null.
const BuiltInEntry* FindBuiltInEntry(std::string_view name);

// One entry written into a fresh private directory, with TERMINFO pointing
// there, for as long as it is installed. Removing it (Remove, the
// destructor, or the exit chain on any end of the program, crashes
// included) deletes the directory and puts TERMINFO back as it was.
class PrivateTerminfo {
 public:
  explicit PrivateTerminfo(ExitChain& chain) : chain_(chain) {}
  ~PrivateTerminfo() { Remove(); }
  PrivateTerminfo(const PrivateTerminfo&) = delete;
  PrivateTerminfo& operator=(const PrivateTerminfo&) = delete;

  // Makes the directory in the first place that takes one: $TMPDIR, /tmp,
  // /dev/shm, /var/tmp, then the working directory (an empty root has
  // only that). False, with the reason in `error`, when none does.
  bool Install(const BuiltInEntry& entry, std::string& error);
  void Remove();
  // The directory while installed, else empty.
  const std::string& Directory() const { return directory_; }

 private:
  ExitChain& chain_;
  std::string directory_;
  std::string folder_;
  std::string file_;
  bool had_terminfo_ = false;
  std::string saved_terminfo_;
  int undo_token_ = 0;
};

}  // namespace quire::console::curses

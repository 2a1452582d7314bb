#include "console/curses/built_in_terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/curses/exit_chain.h"

namespace quire::console::curses {
namespace {

bool WriteWhole(const std::string& path, std::span<const unsigned char> bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const unsigned char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

// Where a private directory may go, in order. An empty root file system has
// none of the usual places; its working directory is the last resort.
std::vector<std::string> TemporaryPlaces() {
  std::vector<std::string> places;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
    places.emplace_back(tmpdir);
  }
  for (const char* place : {"/tmp", "/dev/shm", "/var/tmp"}) places.emplace_back(place);
  // curses may read TERMINFO after a change of directory: the path must not
  // be relative.
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) != nullptr) {
    cwd.resize(std::strlen(cwd.c_str()));
    places.push_back(cwd == "/" ? "" : cwd);
  }
  return places;
}

}  // namespace

const BuiltInEntry* FindBuiltInEntry(std::string_view name) {
  for (const BuiltInEntry& entry : BuiltInEntries()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool PrivateTerminfo::Install(const BuiltInEntry& entry, std::string& error) {
  Remove();
  // Saved first: every way out through Remove puts back this value.
  if (const char* terminfo = std::getenv("TERMINFO")) {
    had_terminfo_ = true;
    saved_terminfo_ = terminfo;
  }
  for (const std::string& place : TemporaryPlaces()) {
    std::string pattern = place + "/quire-terminfo-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      directory_ = pattern;
      break;
    }
  }
  if (directory_.empty()) {
    error = "the terminal type's entry could not be written: no temporary directory could be made";
    had_terminfo_ = false;
    saved_terminfo_.clear();
    return false;
  }
  folder_ = directory_ + "/" + std::string(entry.folder);
  file_ = folder_ + "/" + std::string(entry.name);
  // Registered before anything is written, so that whatever ends the
  // program from here on removes what there is.
  const std::string paths[] = {file_, folder_, directory_};
  ExitChain::SetScratchPaths(paths);
  undo_token_ = chain_.Push([this] { Remove(); });
  if (mkdir(folder_.c_str(), 0700) != 0 || !WriteWhole(file_, entry.data)) {
    error = "the terminal type's entry could not be written in " + directory_ + ": " +
            std::strerror(errno);
    Remove();
    return false;
  }
  setenv("TERMINFO", directory_.c_str(), 1);
  return true;
}

void PrivateTerminfo::Remove() {
  if (directory_.empty()) return;
  ExitChain::SetScratchPaths({});
  unlink(file_.c_str());
  rmdir(folder_.c_str());
  rmdir(directory_.c_str());
  directory_.clear();
  if (had_terminfo_) {
    setenv("TERMINFO", saved_terminfo_.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  had_terminfo_ = false;
  saved_terminfo_.clear();
  // The chain's step calls back here and finds nothing left to do.
  if (const int token = std::exchange(undo_token_, 0); token != 0) chain_.Undo(token);
}

}  // namespace quire::console::curses

/*
 * Splits a colon-separated list into directories, joins the wanted name to each in turn and asks
 * the system whether the result can be run. The overload taking a string list only splits and
 * forwards. Nothing is cached, so each call sees the disk afresh.
 */
#include "base/executable_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quire::base {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // A directory with search permission passes access too, hence the regular-file test; stat
  // follows links, so a link to a program counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> SearchPathDirectories(std::string_view search_path) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  for (;;) {
    // Clamping npos to the length ends the last entry there: "/bin::/usr/bin" gives "/bin", "."
    // and "/usr/bin".
    const std::size_t colon = std::min(search_path.find(':', start), search_path.size());
    const std::string_view entry = search_path.substr(start, colon - start);
    directories.emplace_back(entry.empty() ? std::string_view(".") : entry);
    if (colon == search_path.size()) return directories;
    start = colon + 1;
  }
}

std::optional<std::string> FindExecutable(std::string_view name,
                                          const std::vector<std::string>& directories,
                                          std::vector<std::string>* looked) {
  // Notes a file about to be tried; false when it was tried before.
  const auto tried_first_time = [&](const std::string& file) {
    if (looked == nullptr) return true;
    if (std::find(looked->begin(), looked->end(), file) != looked->end()) return false;
    looked->push_back(file);
    return true;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    const std::string file(name);
    // A file already in looked gives nullopt here, even if it is executable.
    if (tried_first_time(file) && IsExecutableFile(file)) return file;
    return std::nullopt;
  }
  for (const std::string& dir : directories) {
    if (dir.empty()) continue;
    std::string file = dir.back() == '/' ? dir : dir + '/';
    file += name;
    if (tried_first_time(file) && IsExecutableFile(file)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> FindExecutable(std::string_view name, std::string_view search_path) {
  return FindExecutable(name, SearchPathDirectories(search_path));
}

}  // namespace quire::base

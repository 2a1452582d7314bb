#pragma once
// Finding a program as the shell does: at the path itself when the name
// holds a slash, otherwise along a PATH-style list of directories. The
// printer's "|COMMAND" test and quire-bind's search for the reader share it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::base {

// Whether `path` names a regular file that this process may execute.
bool IsExecutableFile(const std::string& path);

// The directories of a PATH-style list, in order. Entries are separated by
// ':'; an empty entry, and so an empty list, is the working directory ".".
std::vector<std::string> SearchPathDirectories(std::string_view search_path);

// The file that running `name` would start: `name` itself when it holds a
// slash, otherwise the first dir/name over `directories` that is an
// executable file. With `looked`, every file tried is appended to it, and a
// file already there is not tried again, so that a caller searching several
// places can report each of them once.
std::optional<std::string> FindExecutable(std::string_view name,
                                          const std::vector<std::string>& directories,
                                          std::vector<std::string>* looked = nullptr);

// FindExecutable over the directories of a PATH-style list.
std::optional<std::string> FindExecutable(std::string_view name, std::string_view search_path);

}  // namespace quire::base

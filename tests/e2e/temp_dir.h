#pragma once
// A fresh directory for one test, removed with it, and reading back what
// was written into it.

#include <filesystem>
#include <string>

namespace quire::e2e {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole of a file; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace quire::e2e

// quire-bind: makes a reader that carries a manuscript, and reads one back.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bind_tool.h"

namespace {

// The directory of this executable, where the default reader `quire` lives.
std::string SelfDirectory() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int status = quire::bind::RunBindTool(args, SelfDirectory(), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}

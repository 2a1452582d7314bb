// quire-bind: makes a reader that carries a manuscript, and reads one back.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bind_tool.h"

namespace {

// The directory of this executable, the first place the default reader
// `quire` is looked for.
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
  const char* path = std::getenv("PATH");
  const quire::bind::ViewerPlaces places{SelfDirectory(), QUIRE_INSTALL_BINDIR,
                                         path != nullptr ? path : ""};
  const int status = quire::bind::RunBindTool(args, places, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}

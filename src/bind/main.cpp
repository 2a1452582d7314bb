// quire-bind: makes a reader that carries a manuscript, and reads one back.

#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bind/bind_tool.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which is said,
  // instead of ending the program with a temporary and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  // Big blocks (a text's lines, let go of as they are stored) are mapped
  // on their own, so that freeing one gives its memory back: glibc would
  // otherwise raise its threshold as they are freed and keep them.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const char* path = std::getenv("PATH");
  const quire::bind::ViewerPlaces places{quire::bind::ProgramDirectory(), QUIRE_INSTALL_BINDIR,
                                         path != nullptr ? path : ""};
  int status = quire::bind::RunBindTool(args, places, out, err);
  // What -o - writes is binary: written by size, and checked.
  if ((std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) &&
      status == 0) {
    err += std::string("quire-bind: error: cannot write to standard output: ") +
           std::strerror(errno) + "\n" + quire::bind::NothingWrittenBy(args);
    status = 1;
  }
  std::fputs(err.c_str(), stderr);
  return status;
}

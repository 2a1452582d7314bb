#pragma once
// The readers the build binds from the test manuscripts (tests/e2e/
// manuscripts, and long.txt that tests/e2e/CMakeLists.txt writes): how to
// start each, and each one's manuscript read from its source. A test binary
// gets the paths from quire_e2e_reader() in tests/e2e/CMakeLists.txt, which
// names the binaries that use each reader.

#include <string>
#include <utility>
#include <vector>

#include "pty_terminal.h"
#include "source_manuscript.h"

namespace quire::e2e {

// A reader program with its arguments, on a terminal as PtyOptions sets
// it up unless the test changes it.
inline PtyOptions ReaderOptions(std::string program, const std::vector<std::string>& args = {}) {
  PtyOptions options;
  options.argv = {std::move(program)};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  return options;
}

// manuscripts/basic.txt: two sections, the first titled, lines of every
// kind the screen shows (styles, accents, frames, a tab), "needle" twice.
inline PtyOptions BasicReader(const std::vector<std::string>& args = {}) {
  return ReaderOptions(QUIRE_E2E_BASIC_READER, args);
}
inline const SourceManuscript& Basic() {
  static const SourceManuscript m = ReadSource(QUIRE_E2E_BASIC_SOURCE);
  return m;
}

// manuscripts/menu17.txt: seventeen titled sections of three lines each;
// the reader opens on its section menu.
inline PtyOptions MenuReader(const std::vector<std::string>& args = {}) {
  return ReaderOptions(QUIRE_E2E_MENU_READER, args);
}
inline const SourceManuscript& Menu() {
  static const SourceManuscript m = ReadSource(QUIRE_E2E_MENU_SOURCE);
  return m;
}

// long.txt: a thousand numbered lines, no sections.
inline PtyOptions LongReader() { return ReaderOptions(QUIRE_E2E_LONG_READER); }
inline const SourceManuscript& Long() {
  static const SourceManuscript m = ReadSource(QUIRE_E2E_LONG_SOURCE);
  return m;
}

}  // namespace quire::e2e

/*
 * Checks how a search path is split into directories and how a command name or path is resolved to
 * an executable file. The lookups run against a fresh directory holding one executable and one
 * plain file, so the results do not depend on the programs installed on the machine.
 */
#include "base/executable_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "file_test_support.h"

namespace quire::testing {
namespace {

using base::FindExecutable;
using base::SearchPathDirectories;

// Each colon separates two entries, even at either end, so one colon gives two directories and an
// empty string gives one.
TEST(SearchPathDirectories, AnEmptyEntryIsTheWorkingDirectory) {
  struct Case {
    const char* path;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"", {"."}},
      {":/bin", {".", "/bin"}},
      {"/bin:", {"/bin", "."}},
      {"/usr/bin::/bin", {"/usr/bin", ".", "/bin"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchPathDirectories(c.path), c.expected) << '"' << c.path << '"';
  }
}

class ExecutableSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new stream file gets no execute permission, so the modes are set explicitly afterwards.
    std::ofstream(exe) << "#!/bin/sh\n";
    std::ofstream(plain) << "text\n";
    ::chmod(exe.c_str(), 0755);
    ::chmod(plain.c_str(), 0644);
  }

  // Must stay declared before the two paths, which are initialised from it.
  TempDir dir;
  const std::string exe = dir.File("spooler");
  const std::string plain = dir.File("notes");
};

TEST_F(ExecutableSearch, LooksOnTheSearchPathOrAtAPath) {
  EXPECT_EQ(FindExecutable("spooler", "/nonexistent:" + dir.path()), exe);
  EXPECT_FALSE(FindExecutable("notes", dir.path())) << "not executable";
  EXPECT_FALSE(FindExecutable("spooler", "/nonexistent"));
  EXPECT_EQ(FindExecutable(exe, ""), exe) << "a path is not searched for";
  EXPECT_FALSE(FindExecutable(plain, ""));
  EXPECT_FALSE(FindExecutable(dir.path(), "")) << "a directory is not a command";
  EXPECT_FALSE(FindExecutable("", dir.path())) << "no name, no program";
}

TEST_F(ExecutableSearch, TriesEachFileOnceAndSaysWhichItTried) {
  std::vector<std::string> looked = {dir.File("notes")};
  // The list already holds the first candidate, and the last two directories differ only by a
  // slash, so three directories add just one entry.
  EXPECT_FALSE(FindExecutable("notes", {dir.path(), "/nonexistent/", "/nonexistent"}, &looked));
  EXPECT_EQ(looked, (std::vector<std::string>{dir.File("notes"), "/nonexistent/notes"}));

  // Entries are added to the list, so the earlier ones must go first.
  looked.clear();
  EXPECT_EQ(FindExecutable("spooler", {"/nonexistent", dir.path() + "/"}, &looked), exe);
  EXPECT_EQ(looked, (std::vector<std::string>{"/nonexistent/spooler", exe}));
}

}  // namespace
}  // namespace quire::testing

// Where quire-bind finds the default reader: beside itself, then in the
// installed bin directory, then on PATH; and what it says when none is found.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bind/bind_tool.h"

namespace quire::bind {
namespace {

namespace fs = std::filesystem;

// Builds a tree with the directories "self", "installed", "path1" and "path2", none of which holds
// a reader until a test calls MakeQuire. Places() hands these same directories to the lookup, so
// the outcome doesn't depend on what the machine has installed.
class ViewerLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // tree.
    root_ = fs::temp_directory_path() /
            ("quire-viewer-lookup-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"self", "installed", "path1", "path2"}) fs::create_directories(root_ / d);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Dir(const char* name) const { return (root_ / name).string(); }
  std::string Quire(const char* dir) const { return (root_ / dir / "quire").string(); }
  // The mode is set with chmod after the file is written, so the umask has no part in it. The
  // stream is a temporary and is closed before chmod runs.
  void MakeQuire(const char* dir, unsigned mode = 0755) const {
    std::ofstream(Quire(dir)) << "#!/bin/sh\n";
    chmod(Quire(dir).c_str(), mode);
  }
  ViewerPlaces Places() const {
    return {Dir("self"), Dir("installed"), Dir("path1") + ":" + Dir("path2")};
  }

  fs::path root_;
};

TEST_F(ViewerLookup, TakesTheFirstPlaceThatHasOne) {
  struct Case {
    std::vector<const char*> present;
    const char* found;
  };
  const Case cases[] = {
      {{"self", "installed", "path1"}, "self"},
      {{"installed", "path1"}, "installed"},
      {{"path1", "path2"}, "path1"},
      {{"path2"}, "path2"},
  };
  for (const Case& c : cases) {
    // Readers from the previous row must go first: the "self" one of row one would otherwise win
    // in row two.
    for (const char* d : {"self", "installed", "path1", "path2"}) fs::remove_all(Quire(d));
    for (const char* d : c.present) MakeQuire(d);
    std::vector<std::string> looked;
    EXPECT_EQ(FindDefaultViewer(Places(), looked), Quire(c.found)) << c.found;
  }
}

TEST_F(ViewerLookup, PassesOverWhatIsNotAnExecutableFile) {
  MakeQuire("self", 0644);                     // not executable
  // A directory normally has its execute bits set, so a check of permissions alone would accept
  // this one.
  fs::create_directories(Quire("installed"));  // a directory
  MakeQuire("path2");
  std::vector<std::string> looked;
  EXPECT_EQ(FindDefaultViewer(Places(), looked), Quire("path2"));
  // The list holds the places passed over as well as the one that was found, in the order they
  // were tried.
  EXPECT_EQ(looked, (std::vector<std::string>{Quire("self"), Quire("installed"), Quire("path1"),
                                              Quire("path2")}));
}

TEST_F(ViewerLookup, NoneFoundNamesEveryPlaceLookedIn) {
  ViewerPlaces places = Places();
  // The path is now path1:path2:self, and "self" already comes first as the program's own
  // directory, so four distinct places remain of five.
  places.path += ":" + Dir("self");  // looked in once only
  std::vector<std::string> looked;
  EXPECT_FALSE(FindDefaultViewer(places, looked));
  EXPECT_EQ(looked.size(), 4u);

  // The source exists, so the missing reader is what makes the run fail.
  std::ofstream(root_ / "s.qs") << "text\n";
  std::string out, err;
  const int status =
      RunBindTool({(root_ / "s.qs").string(), "-o", (root_ / "reader").string()}, places, out, err);
  EXPECT_EQ(status, 1);
  for (const char* d : {"self", "installed", "path1", "path2"}) {
    EXPECT_NE(err.find(Quire(d)), std::string::npos) << err;
  }
  EXPECT_NE(err.find("--viewer"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(root_ / "reader"));
}

TEST_F(ViewerLookup, EmptyPlacesAreSkippedAndAnEmptyPathEntryIsTheWorkingDirectory) {
  std::vector<std::string> looked;
  // The path starts with a colon, so its first entry is empty and is tried as "./quire". The test
  // needs a working directory without an executable of that name.
  EXPECT_FALSE(FindDefaultViewer({"", "", ":" + Dir("path1")}, looked));
  EXPECT_EQ(looked, (std::vector<std::string>{"./quire", Quire("path1")}));
}

// Without /proc the program's directory is unknown: it is left out, never
// taken to be the working directory.
TEST_F(ViewerLookup, AProgramDirectoryThatCannotBeKnownIsLeftOut) {
  struct Case {
    const char* link_target;  // nullptr: no link at all
    std::string expected;
  } cases[] = {{nullptr, ""},
               {"/opt/quire/bin/quire-bind", "/opt/quire/bin"},
               {"/quire-bind", "/"},
               {"//quire-bind", "/"},
               {"bin/quire-bind", "bin"},
               {"quire-bind", ""}};
  for (const Case& c : cases) {
    const fs::path link = root_ / "exe";
    // create_symlink fails on an existing name, so the link of the previous row is removed. The
    // targets need not exist, as the expected directory comes from the link's text.
    fs::remove(link);
    if (c.link_target != nullptr) fs::create_symlink(c.link_target, link);
    EXPECT_EQ(ProgramDirectory(link.string()), c.expected)
        << (c.link_target ? c.link_target : "no link");
  }
  EXPECT_NE(ProgramDirectory(), "") << "the running test knows its own directory";

  const fs::path cwd = fs::current_path();
  // The working directory now holds a reader that would be found if the unknown program directory
  // were taken as ".".
  fs::current_path(root_ / "self");
  MakeQuire("self");
  std::vector<std::string> looked;
  const auto found =
      FindDefaultViewer({ProgramDirectory((root_ / "no-link").string()), "", Dir("path1")}, looked);
  // Restored before the checks, and before TearDown removes the directory the process stands in.
  fs::current_path(cwd);
  EXPECT_FALSE(found);
  EXPECT_EQ(looked, std::vector<std::string>{Quire("path1")})
      << "the working directory is not searched";
}

}  // namespace
}  // namespace quire::bind

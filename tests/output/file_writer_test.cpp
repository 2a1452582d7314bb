/*
 * Drives ReplacingFile through its sequence of Create, then Put, then Commit or Abandon, and
 * checks what is left on disk after success, failure or neglect. The tests work on real files in a
 * TempDir. Some pass SystemFileOps, others a FaultyFileOps that counts calls and fails the step it
 * is told to. The usual check is in two parts: the contents under the final name, and the
 * directory listing, which would show a leftover temporary. The last tests cover the helpers
 * NameExists and ResolveLinks.
 */
#include "output/file_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "file_test_support.h"

namespace quire::testing {
namespace {

using output::ReplacingFile;

// A typed empty list, because a bare {} cannot be deduced as an argument of EXPECT_EQ.
const std::vector<std::string> kNothing;

TEST(ReplacingFile, WritesOncePerKilobyteAndNamesTheFileAtTheEnd) {
  TempDir dir;
  FaultyFileOps ops;
  const std::string name = dir.File("out.txt");
  // 2500 is 2 * 1024 + 452, so Put sends two full blocks and the last 452 bytes wait for Commit.
  const std::string bytes(2500, 'x');
  {
    ReplacingFile file(ops);
    ASSERT_TRUE(file.Create(name));
    file.Put(bytes);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(ops.write_sizes, (std::vector<std::size_t>{1024, 1024}));
    EXPECT_FALSE(ReadWholeFile(name)) << "the name appears only when the file is complete";
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ops.write_sizes, (std::vector<std::size_t>{1024, 1024, 452}));
  EXPECT_EQ(ops.fsyncs, 1);
  EXPECT_EQ(ReadWholeFile(name), bytes);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

TEST(ReplacingFile, AbandoningKeepsTheOldFileAsItWas) {
  TempDir dir;
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "old contents", 0640);
  {
    ReplacingFile file(output::SystemFileOps());
    ASSERT_TRUE(file.Create(name));
    // More than two kilobytes, so part of the new text has already been written out when Abandon
    // is called, and the old file must still be untouched.
    file.Put(std::string(3000, 'n'));
    file.Abandon();
  }
  EXPECT_EQ(ReadWholeFile(name), "old contents");
  EXPECT_EQ(ModeOf(name), 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"});
}

TEST(ReplacingFile, AnUncommittedFileIsAbandonedWhenItGoes) {
  TempDir dir;
  {
    ReplacingFile file(output::SystemFileOps());
    ASSERT_TRUE(file.Create(dir.File("new.txt")));
    // The inner scope matters: the destructor has to run before the directory is listed.
    file.Put("half");
  }
  EXPECT_EQ(dir.Entries(), kNothing);
}

// One way for the output to fail. The arm member is a plain function pointer, so the lambdas given
// to it cannot capture anything. GoogleTest finds PrintTo by argument-dependent lookup and prints
// the name instead of raw bytes.
struct FaultCase {
  const char* name;
  void (*arm)(FaultyFileOps&);
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class FinalStepFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FinalStepFaultTest, FailsAndLeavesTheOldFile) {
  const FaultCase& c = GetParam();
  TempDir dir;
  FaultyFileOps ops;
  c.arm(ops);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "old contents");
  ReplacingFile file(ops);
  ASSERT_TRUE(file.Create(name)) << c.name;
  // 1500 is 1024 + 476. A limit of 100 bytes fails inside Put, while a limit of 1024 lets the
  // first block through and fails on the 476 bytes that Commit sends. Either way Commit has to
  // report it.
  file.Put(std::string(1500, 'n'));
  EXPECT_FALSE(file.Commit()) << c.name;
  EXPECT_TRUE(file.failed()) << c.name;
  EXPECT_EQ(ReadWholeFile(name), "old contents") << c.name;
  // The file object is still alive here, so the failed Commit itself must have removed the
  // temporary; the destructor has not run yet.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << c.name << ": no temporary left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FinalStepFaultTest,
    ::testing::Values(
        FaultCase{"disk full in the first kilobyte", [](FaultyFileOps& o) { o.accept_bytes = 100; }},
        FaultCase{"disk full in the last part", [](FaultyFileOps& o) { o.accept_bytes = 1024; }},
        FaultCase{"fsync", [](FaultyFileOps& o) { o.fail_fsync = true; }},
        FaultCase{"close", [](FaultyFileOps& o) { o.fail_close = true; }},
        FaultCase{"rename", [](FaultyFileOps& o) { o.fail_rename = true; }}));

TEST(ReplacingFile, NothingIsWrittenAfterTheFirstFailure) {
  TempDir dir;
  FaultyFileOps ops;
  ops.accept_bytes = 1000;
  ReplacingFile file(ops);
  ASSERT_TRUE(file.Create(dir.File("f")));
  file.Put(std::string(1024, 'a'));
  EXPECT_TRUE(file.failed());
  // The count is taken after the failure instead of being fixed, so the test does not depend on
  // how many calls the failing block took.
  const std::size_t calls = ops.write_sizes.size();
  file.Put(std::string(5000, 'b'));
  EXPECT_EQ(ops.write_sizes.size(), calls);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(ops.renames, 0);
}

// The expected mode is 0666 with the umask's bits cleared: 027 gives 0640.
struct ModeCase {
  mode_t umask;
  mode_t mode;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "umask " << std::oct << c.umask; }
};

class NewFileModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NewFileModeTest, ANewFileGetsTheUmasksMode) {
  TempDir dir;
  UmaskScope mask(GetParam().umask);
  ReplacingFile file(output::SystemFileOps());
  ASSERT_TRUE(file.Create(dir.File("new.txt")));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ModeOf(dir.File("new.txt")), GetParam().mode) << std::oct << GetParam().umask;
}

INSTANTIATE_TEST_SUITE_P(Masks, NewFileModeTest,
                         ::testing::Values(ModeCase{022, 0644}, ModeCase{077, 0600},
                                           ModeCase{0, 0666}, ModeCase{027, 0640}));

TEST(ReplacingFile, AReplacedFileKeepsItsMode) {
  // Umask 077 would make a new file 0600, so 0640 and 0604 show that the mode comes from the old
  // file. 0200 denies its owner reading, so the mode is checked first and then widened before the
  // contents are read back.
  for (mode_t mode : {0600, 0640, 0604, 0200}) {
    TempDir dir;
    UmaskScope mask(077);
    const std::string name = dir.File("old.txt");
    WriteWholeFile(name, "old", mode);
    ReplacingFile file(output::SystemFileOps());
    ASSERT_TRUE(file.Create(name)) << std::oct << mode;
    file.Put("new");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(name), mode) << std::oct << mode;
    ::chmod(name.c_str(), 0600);
    EXPECT_EQ(ReadWholeFile(name), "new");
  }
}

TEST(ReplacingFile, ALinkIsFollowedAndStaysALink) {
  TempDir dir;
  WriteWholeFile(dir.File("target.txt"), "old");
  ASSERT_EQ(::symlink("target.txt", dir.File("link").c_str()), 0);
  // The chain mixes both kinds of link: link2 holds an absolute path to link, which holds a name
  // relative to its own directory.
  ASSERT_EQ(::symlink(dir.File("link").c_str(), dir.File("link2").c_str()), 0);
  ReplacingFile file(output::SystemFileOps());
  ASSERT_TRUE(file.Create(dir.File("link2")));
  file.Put("new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(dir.File("target.txt")), "new");
  // lstat describes the link itself; stat would follow it and never report S_ISLNK.
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(dir.File("link2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ReplacingFile, ALinkToNothingCreatesItsTarget) {
  TempDir dir;
  ASSERT_EQ(::symlink("made.txt", dir.File("link").c_str()), 0);
  ReplacingFile file(output::SystemFileOps());
  ASSERT_TRUE(file.Create(dir.File("link")));
  file.Put("new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(dir.File("made.txt")), "new");
}

TEST(ReplacingFile, CannotCreate) {
  TempDir dir;
  WriteWholeFile(dir.File("plain"), "x");
  ::mkdir(dir.File("sub").c_str(), 0755);
  for (const std::string& name :
       {std::string(), dir.path(), dir.File("sub"), dir.File("sub/"), dir.File("no/such.txt"),
        dir.File("plain/x"), dir.File("new/")}) {
    ReplacingFile file(output::SystemFileOps());
    EXPECT_FALSE(file.Create(name)) << "'" << name << "'";
    // Commit after a failed Create must fail too, so a caller that checks just the last step still
    // learns of it.
    EXPECT_FALSE(file.Commit()) << name;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plain", "sub"}));
}

TEST(ReplacingFile, CannotCreateInADirectoryThatMayNotBeWritten) {
  TempDir dir;
  FaultyFileOps ops;
  ops.fail_make_temp = true;
  ReplacingFile file(ops);
  EXPECT_FALSE(file.Create(dir.File("new.txt")));
}

TEST(ReplacingFile, PermissionsAreRespected) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // so the unprivileged user can look inside
  WriteWholeFile(dir.File("ro.txt"), "keep", 0444);
  ::mkdir(dir.File("locked").c_str(), 0555);
  for (const std::string& name : {dir.File("ro.txt"), dir.File("locked/new.txt")}) {
    // Root bypasses permission bits, so the attempt runs as another user. The callback returns
    // true when Create was refused.
    EXPECT_TRUE(AsUnprivilegedUser([&] {
      ReplacingFile file(output::SystemFileOps());
      return !file.Create(name);
    })) << name;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("ro.txt")), "keep");
}

TEST(ReplacingFile, ADeviceIsWrittenInPlace) {
  {
    ReplacingFile file(output::SystemFileOps());
    ASSERT_TRUE(file.Create("/dev/null"));
    file.Put(std::string(3000, 'x'));
    EXPECT_TRUE(file.Commit());
  }
  {
    ReplacingFile file(output::SystemFileOps());
    ASSERT_TRUE(file.Create("/dev/full"));
    // Shorter than a kilobyte, so Put writes nothing yet and the device's "no space" error first
    // shows in Commit.
    file.Put("a few bytes, sent at the end");
    EXPECT_FALSE(file.Commit()) << "the final write fails";
  }
  struct stat st {};
  EXPECT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is never removed";
}

TEST(ReplacingFile, APipeThatNobodyReadsCannotBeCreated) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ReplacingFile file(output::SystemFileOps());
  // A blocking open of a FIFO for writing waits for a reader, so Create has to refuse instead of
  // waiting.
  EXPECT_FALSE(file.Create(dir.File("fifo"))) << "and does not hang";
}

TEST(NameExists, AFileOrADeviceButNoDirectory) {
  TempDir dir;
  WriteWholeFile(dir.File("wo"), "x", 0200);
  ASSERT_EQ(::symlink("nothing", dir.File("dangling").c_str()), 0);
  output::FileOps& ops = output::SystemFileOps();
  EXPECT_TRUE(output::NameExists(ops, dir.File("wo"))) << "a write-only file exists";
  EXPECT_TRUE(output::NameExists(ops, "/dev/null"));
  EXPECT_FALSE(output::NameExists(ops, dir.path()));
  EXPECT_FALSE(output::NameExists(ops, dir.File("missing")));
  // Links are followed, so one whose target is missing counts as not existing.
  EXPECT_FALSE(output::NameExists(ops, dir.File("dangling")));
  EXPECT_FALSE(output::NameExists(ops, ""));
}

TEST(ResolveLinks, FollowsRelativeAndAbsoluteLinks) {
  TempDir dir;
  ::mkdir(dir.File("d").c_str(), 0755);
  ASSERT_EQ(::symlink("t.txt", dir.File("d/rel").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("d/rel").c_str(), dir.File("abs").c_str()), 0);
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  output::FileOps& ops = output::SystemFileOps();
  // The second link's "t.txt" is taken relative to d, where that link lies, not to the directory
  // of abs.
  EXPECT_EQ(output::ResolveLinks(ops, dir.File("abs")), dir.File("d/t.txt"));
  // A name that is no link comes back unchanged, even though no such file exists.
  EXPECT_EQ(output::ResolveLinks(ops, dir.File("plain")), dir.File("plain"));
  ReplacingFile file(ops);
  EXPECT_FALSE(file.Create(dir.File("loop"))) << "a loop of links cannot be created";
}

}  // namespace
}  // namespace quire::testing

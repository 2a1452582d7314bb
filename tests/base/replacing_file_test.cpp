/*
 * Takes base::ReplacingFile through its life: Create settles where a name leads, Put passes text
 * on in blocks, and then Commit puts the new text in place or Abandon drops it. Most tests work on
 * real files in a TempDir and afterwards compare contents, mode and the directory's listing, so
 * that a forgotten temporary fails them as well as a wrong text. FaultyFileOps takes the place of
 * the system calls where a test counts calls or makes one fail, and is set up before the step it
 * is to disturb. Tables of faults, modes and names drive the parameterized suites, and forked
 * children stand in for a program that a signal ends. The functions that resolve, split and
 * identify names have tests of their own.
 */
#include "base/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_test_support.h"

namespace quire::testing {
namespace {

using base::FileKind;
using base::ReplaceRules;
using base::ReplacingFile;
using base::SpecialFiles;

// The reader's T command: devices and FIFOs are written where they are.
constexpr ReplaceRules kText{SpecialFiles::kWriteInPlace, FileKind::kText};

// A bare {} has no type that EXPECT_EQ could deduce, so the empty listing needs a named vector.
const std::vector<std::string> kNothing;

TEST(ReplacingFile, WritesOncePerKilobyteAndNamesTheFileAtTheEnd) {
  TempDir dir;
  FaultyFileOps ops;
  const std::string name = dir.File("out.txt");
  const std::string bytes(2500, 'x');
  {
    // The inner scope destroys the writer before the last checks, which therefore also cover what
    // its destructor does after a Commit.
    ReplacingFile file(ops, kText);
    ASSERT_TRUE(file.Create(name));
    file.Put(bytes);
    // 2500 bytes hold two full blocks of 1024. The other 452 stay in the writer until Commit sends
    // them.
    EXPECT_EQ(ops.write_sizes, (std::vector<std::size_t>{1024, 1024}));
    EXPECT_FALSE(ReadWholeFile(name)) << "the name appears only when the file is complete";
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ops.write_sizes, (std::vector<std::size_t>{1024, 1024, 452}));
  // One fsync for the whole file, not one for each of the three writes.
  EXPECT_EQ(ops.fsyncs, 1);
  EXPECT_EQ(ReadWholeFile(name), bytes);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

TEST(ReplacingFile, AbandoningKeepsTheOldFileAsItWas) {
  TempDir dir;
  const std::string name = dir.File("old.txt");
  // A umask of 022 would give a new file 0644, so 0640 tells a file left alone from one made
  // again.
  WriteWholeFile(name, "old contents", 0640);
  {
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(name));
    // 3000 bytes are more than two blocks, so writes have already been made when the file is
    // abandoned.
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
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(dir.File("new.txt")));
    // Neither Commit nor Abandon follows: the destructor alone has to drop what was begun.
    file.Put("half");
  }
  EXPECT_EQ(dir.Entries(), kNothing);
}

// One way to make a system call fail. PrintTo shows the name in a failure message, where gtest
// would otherwise print the raw bytes of the struct.
struct FaultCase {
  const char* name;
  // A plain function pointer, so a lambda in the tables may not capture anything.
  void (*arm)(FaultyFileOps&);
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class FinalStepFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FinalStepFaultTest, FailsAndLeavesTheOldFile) {
  const FaultCase& c = GetParam();
  TempDir dir;
  FaultyFileOps ops;
  // The fault is armed before Create, yet Create has to succeed: these faults belong to the writes
  // and to the steps of Commit.
  c.arm(ops);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "old contents");
  ReplacingFile file(ops, kText);
  ASSERT_TRUE(file.Create(name)) << c.name;
  // 1500 bytes are one block of 1024, written during Put, and 476 bytes left for Commit. This puts
  // one write on either side of the call.
  file.Put(std::string(1500, 'n'));
  // Put reports nothing itself. A write that failed inside it shows here, in Commit's result, and
  // in failed().
  EXPECT_FALSE(file.Commit()) << c.name;
  EXPECT_TRUE(file.failed()) << c.name;
  EXPECT_EQ(ReadWholeFile(name), "old contents") << c.name;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << c.name << ": no temporary left";
}

// With 100 bytes accepted the first block already fails. With 1024 that block fits exactly and the
// 476 bytes after it fail, which happens inside Commit.
INSTANTIATE_TEST_SUITE_P(
    Faults, FinalStepFaultTest,
    ::testing::Values(FaultCase{"disk full in the first kilobyte",
                                [](FaultyFileOps& o) { o.accept_bytes = 100; }},
                      FaultCase{"disk full in the last part",
                                [](FaultyFileOps& o) { o.accept_bytes = 1024; }},
                      FaultCase{"fsync", [](FaultyFileOps& o) { o.fail_fsync = true; }},
                      FaultCase{"close", [](FaultyFileOps& o) { o.fail_close = true; }},
                      FaultCase{"rename", [](FaultyFileOps& o) { o.fail_rename = true; }}));

TEST(ReplacingFile, NothingIsWrittenAfterTheFirstFailure) {
  TempDir dir;
  FaultyFileOps ops;
  // Less than one block, so the single write that 1024 bytes cause cannot be completed.
  ops.accept_bytes = 1000;
  ReplacingFile file(ops, kText);
  ASSERT_TRUE(file.Create(dir.File("f")));
  file.Put(std::string(1024, 'a'));
  EXPECT_TRUE(file.failed());
  const std::size_t calls = ops.write_sizes.size();
  // 5000 bytes would be four more full blocks for a writer that went on, so the count of calls
  // would rise.
  file.Put(std::string(5000, 'b'));
  EXPECT_EQ(ops.write_sizes.size(), calls);
  EXPECT_FALSE(file.Commit());
  // Commit has to stop before the rename, or the cut text would take the file's name.
  EXPECT_EQ(ops.renames, 0);
}

// A umask and the mode it must lead to for a new file of the given kind. The default kind lets the
// rows for text leave it out.
struct ModeCase {
  mode_t umask;
  mode_t mode;
  FileKind kind = FileKind::kText;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << (c.kind == FileKind::kProgram ? "program" : "text") << ", umask " << std::oct << c.umask;
  }
};

class NewFileModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NewFileModeTest, ANewFileGetsTheUmasksMode) {
  const ModeCase& c = GetParam();
  TempDir dir;
  // In force from before Create until after Commit, so it does not matter which of the two looks
  // at the umask.
  UmaskScope mask(c.umask);
  ReplacingFile file(base::SystemFileOps(), {SpecialFiles::kRefuse, c.kind});
  ASSERT_TRUE(file.Create(dir.File("new.txt")));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ModeOf(dir.File("new.txt")), c.mode) << std::oct << c.umask;
}

// Reading the umask sets it to 0 for a moment: left there, the first file
// would come out right and every later one world-writable.
TEST(ReplacingFile, ReadingTheUmaskLeavesItAsItWas) {
  TempDir dir;
  UmaskScope mask(022);
  for (const char* name : {"first", "second", "third"}) {
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(dir.File(name))) << name;
    ASSERT_TRUE(file.Commit()) << name << ": " << file.error();
    EXPECT_EQ(ModeOf(dir.File(name)), 0644u) << name << ": " << std::oct << ModeOf(dir.File(name));
  }
  // The umask is asked for through the ops first. If that reading left 0 behind, the direct call
  // after it would return 0 and fail.
  EXPECT_EQ(base::SystemFileOps().Umask(), 022u);
  // umask() can be read only by setting it: the call returns the old value, and passing 022 again
  // changes nothing.
  EXPECT_EQ(::umask(022), 022u) << "the process umask itself";
}

// Text starts from 0666 and a program from 0777, less the bits of the umask. With 027 that makes
// 0666 & ~027 = 0640 and 0777 & ~027 = 0750.
INSTANTIATE_TEST_SUITE_P(Masks, NewFileModeTest,
                         ::testing::Values(ModeCase{022, 0644}, ModeCase{077, 0600},
                                           ModeCase{0, 0666}, ModeCase{027, 0640},
                                           ModeCase{022, 0755, FileKind::kProgram},
                                           ModeCase{077, 0700, FileKind::kProgram},
                                           ModeCase{0, 0777, FileKind::kProgram},
                                           ModeCase{027, 0750, FileKind::kProgram}));

TEST(ReplacingFile, AReplacedFileKeepsItsMode) {
  // Under the umask 077 a new file would get 0600, so 0640 and 0604 can come only from the old
  // file. 0200 is a file its owner may write but not read, and it has to be replaceable too.
  for (mode_t mode : {0600, 0640, 0604, 0200}) {
    TempDir dir;
    UmaskScope mask(077);
    const std::string name = dir.File("old.txt");
    WriteWholeFile(name, "old", mode);
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(name)) << std::oct << mode;
    file.Put("new");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(name), mode) << std::oct << mode;
    ::chmod(name.c_str(), 0600);
    // The mode has been checked by now. The chmod before this line gives the 0200 file a read bit,
    // without which an ordinary user could not look at the text.
    EXPECT_EQ(ReadWholeFile(name), "new");
  }
}

// A replaced program keeps its mode and gains the execute bits the umask
// lets a new program have.
TEST(ReplacingFile, AReplacedProgramKeepsItsModeAndCanBeRun) {
  // The result is the old mode with 0111 & ~umask added. For 0640 and 027 the added bits are 0110,
  // which gives 0750. For 0700 and 022 they are 0111, which gives 0711: execute bits for group and
  // others, but no read bits the old file did not have.
  struct Case {
    mode_t old_mode, umask, mode;
  } cases[] = {{0755, 022, 0755}, {0644, 022, 0755}, {0600, 077, 0700},
               {0640, 027, 0750}, {0700, 022, 0711}, {0664, 002, 0775}};
  for (const Case& c : cases) {
    // A file with a second link is overwritten where it is and not renamed over, so the mode
    // reaches it by another route and needs a check of its own.
    for (bool linked : {false, true}) {
      TempDir dir;
      UmaskScope mask(c.umask);
      const std::string name = dir.File("reader");
      WriteWholeFile(name, "old", c.old_mode);
      if (linked) {
        ASSERT_EQ(::link(name.c_str(), dir.File("other").c_str()), 0);
      }
      ReplacingFile file(base::SystemFileOps(), {SpecialFiles::kRefuse, FileKind::kProgram});
      ASSERT_TRUE(file.Create(name)) << std::oct << c.old_mode;
      file.Put("new");
      ASSERT_TRUE(file.Commit()) << file.error();
      EXPECT_EQ(ModeOf(name), c.mode)
          << std::oct << c.old_mode << " umask " << c.umask << (linked ? " with another link" : "");
    }
  }
}

TEST(ReplacingFile, ALinkIsFollowedAndStaysALink) {
  TempDir dir;
  WriteWholeFile(dir.File("target.txt"), "old");
  // A relative target counts from the directory of the link, an absolute one stands for itself.
  // The chain link2, link, target.txt has one of each.
  ASSERT_EQ(::symlink("target.txt", dir.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("link").c_str(), dir.File("link2").c_str()), 0);
  ReplacingFile file(base::SystemFileOps(), kText);
  ASSERT_TRUE(file.Create(dir.File("link2")));
  file.Put("new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(dir.File("target.txt")), "new");
  // lstat describes the link itself. stat would follow it and report the regular file even if the
  // link were still there, so it could not tell the two apart.
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(dir.File("link2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ReplacingFile, ALinkToNothingCreatesItsTarget) {
  TempDir dir;
  // Nothing called made.txt exists yet, so the link dangles until Commit gives its target a file.
  ASSERT_EQ(::symlink("made.txt", dir.File("link").c_str()), 0);
  ReplacingFile file(base::SystemFileOps(), kText);
  ASSERT_TRUE(file.Create(dir.File("link")));
  file.Put("new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(dir.File("made.txt")), "new");
}

TEST(ReplacingFile, CannotCreate) {
  TempDir dir;
  WriteWholeFile(dir.File("plain"), "x");
  ::mkdir(dir.File("sub").c_str(), 0755);
  // The empty name, a directory with and without a slash, a missing directory on the way, a file
  // used as a directory, and a slash after a name that does not exist.
  for (const std::string& name : {std::string(), dir.path(), dir.File("sub"), dir.File("sub/"),
                                  dir.File("no/such.txt"), dir.File("plain/x"), dir.File("new/")}) {
    ReplacingFile file(base::SystemFileOps(), kText);
    EXPECT_FALSE(file.Create(name)) << "'" << name << "'";
    // Commit after a refused Create has to report failure too, for a caller that looks only at the
    // last result.
    EXPECT_FALSE(file.Commit()) << name;
  }
  // The listing shows that the attempt at new/ made neither a file nor a directory called new.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plain", "sub"}));
}

// The errno behind each failure, for a caller that words it itself.
TEST(ReplacingFile, TellsTheErrnoOfAFailedCreate) {
  TempDir dir;
  WriteWholeFile(dir.File("plain"), "x");
  ::mkdir(dir.File("sub").c_str(), 0755);
  // A slash at the end gives EISDIR even when nothing has that name, as with new/. On the way to
  // the file, a missing directory gives ENOENT and a plain file in a directory's place gives
  // ENOTDIR.
  const struct {
    std::string name;
    int error_number;
  } cases[] = {
      {"", ENOENT},
      {dir.File("sub"), EISDIR},
      {dir.File("sub/"), EISDIR},
      {dir.File("sub//"), EISDIR},
      {dir.File("new/"), EISDIR},
      {dir.File("no/such.txt"), ENOENT},
      {dir.File("plain/x"), ENOTDIR},
  };
  for (const auto& c : cases) {
    ReplacingFile file(base::SystemFileOps(), kText);
    EXPECT_FALSE(file.Create(c.name)) << c.name;
    EXPECT_EQ(file.error_number(), c.error_number) << "'" << c.name << "': " << file.error();
  }
  ReplacingFile file(base::SystemFileOps(), kText);
  EXPECT_TRUE(file.Create(dir.File("fine.txt")));
  // The failures above have left errno set in this process. A file that was created still reports
  // 0, so the number belongs to the writer and not to the thread.
  EXPECT_EQ(file.error_number(), 0);
}

// A fault together with the errno that the caller must find afterwards.
struct ErrnoFault {
  const char* name;
  void (*arm)(FaultyFileOps&);
  int error_number;
  friend void PrintTo(const ErrnoFault& c, std::ostream* os) { *os << c.name; }
};

class ErrnoOfAFaultTest : public ::testing::TestWithParam<ErrnoFault> {};

TEST_P(ErrnoOfAFaultTest, IsTheFailedCallsAndOutlivesTheCleanUp) {
  const ErrnoFault& c = GetParam();
  TempDir dir;
  FaultyFileOps ops;
  c.arm(ops);
  ReplacingFile file(ops, kText);
  // The fault in making the temporary already stops Create, so the writing is left out for it. The
  // others get past Create and have to show in Commit.
  if (file.Create(dir.File("out.txt"))) {
    file.Put(std::string(1500, 'x'));
    EXPECT_FALSE(file.Commit()) << c.name;
  }
  file.Abandon();  // its close and unlink set errno of their own
  EXPECT_EQ(file.error_number(), c.error_number) << c.name << ": " << file.error();
  // A failed system call is not a cancel. That word is kept for a wait that gave up.
  EXPECT_FALSE(file.cancelled()) << c.name;
}

// EROFS, EDQUOT and EXDEV are handed in by the cases themselves, so a number picked up from some
// later call would stand out. The fsync case sets no number and expects EIO.
INSTANTIATE_TEST_SUITE_P(
    Faults, ErrnoOfAFaultTest,
    ::testing::Values(ErrnoFault{"temporary",
                                 [](FaultyFileOps& o) {
                                   o.fail_make_temp = true;
                                   o.make_temp_error = EROFS;
                                 },
                                 EROFS},
                      ErrnoFault{"write",
                                 [](FaultyFileOps& o) {
                                   o.accept_bytes = 100;
                                   o.write_error = EDQUOT;
                                 },
                                 EDQUOT},
                      ErrnoFault{"fsync", [](FaultyFileOps& o) { o.fail_fsync = true; }, EIO},
                      ErrnoFault{"rename",
                                 [](FaultyFileOps& o) {
                                   o.fail_rename = true;
                                   o.rename_error = EXDEV;
                                 },
                                 EXDEV}));

TEST(ReplacingFile, CannotCreateInADirectoryThatMayNotBeWritten) {
  TempDir dir;
  FaultyFileOps ops;
  // Failing the call itself works for every user, whereas taking the write permission off a
  // directory would not stop root.
  ops.fail_make_temp = true;
  ReplacingFile file(ops, kText);
  EXPECT_FALSE(file.Create(dir.File("new.txt")));
}

// A file that may not be written is refused even where its directory would
// let the writer replace it by a rename: the read-only file of another user
// (root's, when the tests run as root) in a directory anyone may write.
TEST(ReplacingFile, PermissionsAreRespected) {
  // The helper returns a reason when the test cannot run here, and an empty string when it can.
  if (const std::string why = WhyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // so the unprivileged user can look inside
  ::mkdir(dir.File("open").c_str(), 0777);
  ::chmod(dir.File("open").c_str(), 0777);  // whatever the umask; not sticky
  ::mkdir(dir.File("locked").c_str(), 0555);
  WriteWholeFile(dir.File("open/ro.txt"), "keep", 0444);
  WriteWholeFile(dir.File("ro.txt"), "keep", 0444);
  // The first two cases fail on the mode of the old file, 0444. The third has no old file, so the
  // refusal comes from its directory, 0555, when the temporary is to be made there.
  const struct {
    std::string name;
    const char* error;
  } cases[] = {{dir.File("open/ro.txt"), "cannot be written"},
               {dir.File("ro.txt"), "cannot be written"},
               {dir.File("locked/new.txt"), "cannot create a temporary file"}};
  for (const auto& c : cases) {
    // The lambda returns true for a refusal with the expected words and EACCES. Should Create
    // succeed, it goes on to write and commit, so that the checks of the contents below fail as
    // well.
    EXPECT_TRUE(AsUnprivilegedUser([&] {
      ReplacingFile file(base::SystemFileOps(), kText);
      if (file.Create(c.name)) {
        file.Put("replaced");
        file.Commit();
        return false;
      }
      return file.error().starts_with(c.error) && file.error_number() == EACCES;
    })) << c.name;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("open/ro.txt")), "keep");
  EXPECT_EQ(ReadWholeFile(dir.File("ro.txt")), "keep");
  EXPECT_EQ(ModeOf(dir.File("open/ro.txt")), 0444u);
  EXPECT_FALSE(ReadWholeFile(dir.File("locked/new.txt")));
  // Entries() lists the top directory alone, so the inside of open is gathered here by hand.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("open"))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"ro.txt"}) << "no temporary left";
}

TEST(ReplacingFile, ADeviceIsWrittenInPlace) {
  TempDir dir{ForDeviceNodes{}};
  // The nodes lie in the test's own directory: a writer that wrongly renamed over a device would
  // then not replace the system's /dev/null.
  const std::string null = dir.File("null"), full = dir.File("full");
  for (const auto& [node, like] : {std::pair{null, "/dev/null"}, std::pair{full, "/dev/full"}}) {
    // Making a device node usually takes root, so a failure here skips the test.
    if (const std::string why = MakeDeviceLike(node, like); !why.empty()) GTEST_SKIP() << why;
  }
  {
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(null));
    file.Put(std::string(3000, 'x'));
    EXPECT_TRUE(file.Commit());
  }
  {
    ReplacingFile file(base::SystemFileOps(), kText);
    ASSERT_TRUE(file.Create(full));
    // Far less than one block, so nothing reaches the device before Commit. /dev/full answers a
    // write with ENOSPC, and that number must come through.
    file.Put("a few bytes, sent at the end");
    EXPECT_FALSE(file.Commit()) << "the final write fails";
    EXPECT_EQ(file.error_number(), ENOSPC);
  }
  for (const std::string& device : {null, full}) {
    struct stat st {};
    EXPECT_EQ(::stat(device.c_str(), &st), 0) << device;
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << ": the device is never removed";
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"full", "null"}));
}

TEST(ReplacingFile, APipeThatNobodyReadsCannotBeCreated) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ReplacingFile file(base::SystemFileOps(), kText);
  // An ordinary open for writing blocks on a FIFO until somebody opens it for reading. Opened
  // without blocking it fails at once with ENXIO, and Create can return.
  EXPECT_FALSE(file.Create(dir.File("fifo"))) << "and does not hang";
}

// One call of the writer's wait, kept for comparison. As in poll, -1 milliseconds sets no limit. A
// descriptor of -1 means there is nothing to watch and just the time counts.
struct WaitCall {
  int fd;
  int milliseconds;
  friend bool operator==(const WaitCall&, const WaitCall&) = default;
  friend std::ostream& operator<<(std::ostream& os, const WaitCall& c) {
    return os << "{" << c.fd << ", " << c.milliseconds << "}";
  }
};

// A write in place that the other end does not take waits for it, through
// the writer's wait; one refused right after the descriptor was ready (a
// driver that always polls as writable) waits for the time alone.
TEST(ReplacingFile, AWriteInPlaceThatIsNotTakenWaits) {
  TempDir dir;
  StalledFifo fifo(dir);
  ASSERT_TRUE(fifo.ok());
  FaultyFileOps ops;
  std::vector<WaitCall> waits;
  // Returning true tells the writer to go on and try the write again. This one returns at once, so
  // the test does not spend the time it is asked to wait.
  ReplacingFile file(ops, kText, [&](int fd, int milliseconds) {
    waits.push_back({fd, milliseconds});
    return true;
  });
  ASSERT_TRUE(file.Create(fifo.path())) << file.error();
  // Set after Create, so that the three refusals fall on the writes of the first block, which Put
  // sends.
  ops.refuse_writes = 3;
  file.Put(std::string(1500, 'x'));
  // Stops the test here if no wait was recorded, since front() on an empty vector is undefined.
  ASSERT_FALSE(waits.empty());
  const int fd = waits.front().fd;
  EXPECT_GE(fd, 0);
  // The first refusal waits for the descriptor. The second comes right after that wait, so it is
  // followed by a pause without a descriptor. The third waits for the descriptor again, and the
  // fourth try goes through.
  EXPECT_EQ(waits, (std::vector<WaitCall>{{fd, -1}, {-1, base::kBusyDevicePauseMs}, {fd, -1}}));
  EXPECT_TRUE(file.Commit()) << file.error();
  fifo.Stop();
  bool closed = false;
  EXPECT_EQ(fifo.ReadAll(closed), std::string(1500, 'x')) << "every byte arrives";
  // The writer is still in scope here, so Commit and not the destructor must have closed the
  // writing end.
  EXPECT_TRUE(closed);
}

// The writer's own wait (the reader's watches the keyboard) gives up.
TEST(ReplacingFile, AWaitThatGivesUpCancelsTheWriting) {
  TempDir dir;
  StalledFifo fifo(dir);
  ASSERT_TRUE(fifo.ok());
  FaultyFileOps ops;
  int waits = 0;
  ReplacingFile file(ops, kText, [&](int, int) {
    ++waits;
    return false;
  });
  ASSERT_TRUE(file.Create(fifo.path())) << file.error();
  // Three times what the pipe holds, so with nobody reading the writer is bound to be refused.
  file.Put(std::string(3 * fifo.capacity(), 'x'));
  fifo.Stop();
  ASSERT_FALSE(fifo.drained()) << "the writer was held in a write";
  // One refusal by the wait is final: the writer does not ask a second time for the rest of the
  // text.
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(file.failed());
  EXPECT_TRUE(file.cancelled());
  // ECANCELED sets a wait that gave up apart from an EAGAIN that came from the write.
  EXPECT_EQ(file.error_number(), ECANCELED);
  const std::size_t calls = ops.write_sizes.size();
  file.Put(std::string(5000, 'y'));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(ops.write_sizes.size(), calls) << "nothing written after the cancel";
  bool closed = false;
  // Bytes that a pipe has taken cannot be called back. Exactly one pipeful arrives, and none of
  // the y's put in after the cancel.
  EXPECT_EQ(fifo.ReadAll(closed), std::string(fifo.capacity(), 'x'));
  EXPECT_TRUE(closed) << "the writing end is closed";
}

// Without a wait of its own the writer waits in poll: no busy loop, and
// every byte arrives once the far end reads.
TEST(ReplacingFile, WithoutAWaitAFullFifoIsWaitedForInPoll) {
  TempDir dir;
  StalledFifo fifo(dir);
  ASSERT_TRUE(fifo.ok());
  FaultyFileOps ops;
  ReplacingFile file(ops, kText);
  ASSERT_TRUE(file.Create(fifo.path())) << file.error();
  // More than the pipe can hold, so the writer cannot finish before the reader has begun.
  const std::string text(3 * fifo.capacity(), 'z');
  std::string got;
  std::thread reader([&] {
    // Reads once the writer has found the pipe full (or, for a writer held
    // in its write, after a second), until all is there.
    const auto start = std::chrono::steady_clock::now();
    // The limit of ten seconds ends the loop if the writer gave up early and the text never
    // becomes complete. Without it the join below would not return.
    while (got.size() < text.size() &&
           std::chrono::steady_clock::now() < start + std::chrono::seconds(10)) {
      ::poll(nullptr, 0, 5);
      bool closed = false;
      if (ops.would_block > 0 ||
          std::chrono::steady_clock::now() > start + std::chrono::seconds(1)) {
        got += fifo.ReadAll(closed);
      }
    }
  });
  fifo.Stop();
  file.Put(text);
  EXPECT_TRUE(file.Commit()) << file.error();
  // The thread appends to got, so the string may be read here only after the join.
  reader.join();
  EXPECT_EQ(got, text);
  // At least one refusal shows that the pipe did run full. Without that the upper bound below
  // would prove nothing.
  EXPECT_GE(ops.would_block, 1);
  // The pipe fills about three times; a writer that tried again without
  // waiting would be refused thousands of times meanwhile.
  EXPECT_LE(ops.would_block, 20) << "a write was tried again before the pipe had room";
}

TEST(ReplacingFile, ARegularFileIsNeverWaitedFor) {
  TempDir dir;
  FaultyFileOps ops;
  ops.refuse_writes = 1;
  int waits = 0;
  // Counts the calls and returns true, so a writer that waited here by mistake would get past the
  // single refusal, and failed() would be false.
  ReplacingFile file(ops, kText, [&](int, int) { return ++waits, true; });
  ASSERT_TRUE(file.Create(dir.File("out.txt")));
  file.Put(std::string(1500, 'x'));
  EXPECT_EQ(waits, 0);
  EXPECT_TRUE(file.failed()) << "EAGAIN from a file is a failure like any other";
  EXPECT_FALSE(file.cancelled());
  EXPECT_EQ(file.error_number(), EAGAIN);
}

TEST(NameExists, AFileOrADeviceButNoDirectory) {
  TempDir dir;
  // Mode 0200 cannot be opened for reading by an ordinary user, so a check that tried to open the
  // file that way would miss it.
  WriteWholeFile(dir.File("wo"), "x", 0200);
  ASSERT_EQ(::symlink("nothing", dir.File("dangling").c_str()), 0);
  base::FileOps& ops = base::SystemFileOps();
  EXPECT_TRUE(base::NameExists(ops, dir.File("wo"))) << "a write-only file exists";
  EXPECT_TRUE(base::NameExists(ops, "/dev/null"));
  EXPECT_FALSE(base::NameExists(ops, dir.path()));
  EXPECT_FALSE(base::NameExists(ops, dir.File("missing")));
  // A dangling link does not count as existing, although Create would follow it and make its
  // target.
  EXPECT_FALSE(base::NameExists(ops, dir.File("dangling")));
  EXPECT_FALSE(base::NameExists(ops, ""));
}

TEST(ResolveLinks, FollowsRelativeAndAbsoluteLinks) {
  TempDir dir;
  ::mkdir(dir.File("d").c_str(), 0755);
  ASSERT_EQ(::symlink("t.txt", dir.File("d/rel").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("d/rel").c_str(), dir.File("abs").c_str()), 0);
  // A link to itself can be followed without end, so whatever resolves it needs a limit.
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  base::FileOps& ops = base::SystemFileOps();
  // abs leads to d/rel, whose target t.txt counts from d. Nothing has made d/t.txt, so the end of
  // the chain need not exist.
  EXPECT_EQ(base::ResolveLinks(ops, dir.File("abs")), dir.File("d/t.txt"));
  // A name that is no link comes back as it was given, even when there is no such file.
  EXPECT_EQ(base::ResolveLinks(ops, dir.File("plain")), dir.File("plain"));
  ReplacingFile file(ops, kText);
  EXPECT_FALSE(file.Create(dir.File("loop"))) << "a loop of links cannot be created";
}

// The directory part and the file name are those of std::filesystem::path.
TEST(FileNameStart, SplitsAsThePathClassDoes) {
  for (const std::string name : {"f", "d/f", "/f", "d/", "/", "d//f", "./f", "../f", "d/.", ".",
                                 "..", "//f", "d/f/", "d///", "/a//b//c", "a/b/c", ""}) {
    const std::size_t start = base::FileNameStart(name);
    // For d//f the start is 3, which splits it into d// and f. For d/ it is 2, the length of the
    // name, and the file name is empty. A start beyond the length would make substr throw.
    EXPECT_EQ(name.substr(0, start), std::filesystem::path(name).remove_filename().string())
        << name;
    EXPECT_EQ(name.substr(start), std::filesystem::path(name).filename().string()) << name;
  }
}

// Runs a test in `dir` and goes back where it was.
class WorkingDirectory {
 public:
  // old_ is set before the body runs, so it holds the directory from before the change. If the
  // change throws, no destructor runs and none is needed.
  explicit WorkingDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  // A copy would change the directory back a second time, whenever it happened to be destroyed.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// The temporary is made beside the file the name leads to, its directory
// spelt as the name (or the link) spells it; a bare name is in the working
// directory, and so is the target of a bare link.
TEST(ReplacingFile, TheTemporaryLiesBesideTheFileInEveryFormOfName) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("t", dir.File("sub/link").c_str()), 0);
  ASSERT_EQ(::symlink("sub/x", dir.File("bare-link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("sub/link").c_str(), dir.File("abs-link").c_str()), 0);
  // Declared after dir and so destroyed before it: the process has left the directory by the time
  // the TempDir goes.
  const WorkingDirectory in(dir.path());
  const struct {
    std::string name;
    std::string temporary;  // the temporary's name but for its six random letters
    const char* lands;      // where the text is then, in the test's directory
  } cases[] = {
      {"out", ".out.", "out"},
      {"./out", "./.out.", "out"},
      {"sub//out", "sub//.out.", "sub/out"},
      {dir.File("sub/out"), dir.File("sub/.out."), "sub/out"},
      {"sub/link", "sub/.t.", "sub/t"},
      {"sub//link", "sub//.t.", "sub/t"},
      {"bare-link", "sub/.x.", "sub/x"},
      {"abs-link", dir.File("sub/.t."), "sub/t"},
  };
  for (const auto& c : cases) {
    FaultyFileOps ops;
    // Forces a temporary with a name. For one without a name temp_path() is empty, and there would
    // be nothing to compare.
    ops.no_unnamed = true;
    ReplacingFile file(ops, kText);
    ASSERT_TRUE(file.Create(c.name)) << c.name << ": " << file.error();
    // The random letters cannot be foretold, so the start and the length are checked. For ./out
    // that is ./.out. with its 7 characters and 6 more, 13 in all.
    EXPECT_TRUE(file.temp_path().starts_with(c.temporary) &&
                file.temp_path().size() == c.temporary.size() + 6)
        << c.name << ": " << file.temp_path();
    // The name itself serves as the text, so a file left from another case would not pass for this
    // one's.
    file.Put(c.name);
    ASSERT_TRUE(file.Commit()) << c.name << ": " << file.error();
    EXPECT_EQ(ReadWholeFile(dir.File(c.lands)), c.name) << c.name;
    // Several names land on the same file, sub/t three times, so it is removed to let the next
    // case start without it.
    ASSERT_EQ(::unlink(dir.File(c.lands).c_str()), 0) << c.name;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"abs-link", "bare-link", "sub"}));
}

// --- What a name leads to -------------------------------------------------

constexpr ReplaceRules kProgram{SpecialFiles::kRefuse, FileKind::kProgram};

// Leaves a socket node at the path and returns false if that fails.
bool MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds. The struct was zeroed, so a NUL follows the
  // path, which copy() does not write itself.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // bind creates the node in the file system, and closing the descriptor does not remove it. The
  // node is all the tests need.
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// One name to write to, with the state it starts from and the state it must leave. The rows fill
// the members by position, so a member added or moved here changes the meaning of the table below.
struct NameCase {
  const char* name;
  // Lays out the directory; empty, or why it cannot (the case is then
  // skipped with that reason).
  std::string (*setup)(const TempDir& dir);
  const char* written;  // the name handed to Create, in the directory
  ReplaceRules rules;
  const char* error;     // nullptr: the new text arrives; otherwise part of error()
  const char* target;    // where the new text is then read; after a refusal, what must be unchanged
  std::string expected;  // what `target` holds at the end
  std::vector<std::string> entries;  // the directory at the end: no temporary, nothing renamed over
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

// Empty when `made`; otherwise what failed, with errno's words.
std::string Made(bool made, const char* what) {
  // Uses the errno of the call that gave `made`, so no other call that could change it may come
  // between that one and this.
  return made ? std::string() : std::string("cannot make ") + what + ": " + std::strerror(errno);
}
std::string Nothing(const TempDir&) { return {}; }
std::string OldFile(const TempDir& d) {
  WriteWholeFile(d.File("out"), "old", 0640);
  return {};
}
std::string LinkToOldFile(const TempDir& d) {
  OldFile(d);
  return Made(::symlink("out", d.File("link").c_str()) == 0, "the link");
}
std::string DanglingLink(const TempDir& d) {
  return Made(::symlink("out", d.File("link").c_str()) == 0, "the link");
}
std::string Device(const TempDir& d) { return MakeDeviceLike(d.File("null"), "/dev/null"); }
// Hands on the device's own reason, so that a case without the rights to make a node is skipped
// and not failed.
std::string LinkToDevice(const TempDir& d) {
  const std::string why = Device(d);
  return why.empty() ? Made(::symlink("null", d.File("link").c_str()) == 0, "the link") : why;
}
std::string Fifo(const TempDir& d) {
  return Made(::mkfifo(d.File("fifo").c_str(), 0600) == 0, "a FIFO");
}
std::string Directory(const TempDir& d) {
  return Made(::mkdir(d.File("sub").c_str(), 0755) == 0, "a directory");
}
std::string Socket(const TempDir& d) { return Made(MakeSocket(d.File("sock")), "a socket"); }
std::string HardLinks(const TempDir& d) {
  OldFile(d);
  return Made(::link(d.File("out").c_str(), d.File("h2").c_str()) == 0, "a hard link");
}

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, OnlyARegularFileOrAMissingNameIsReplaced) {
  const NameCase& c = GetParam();
  TempDir dir{ForDeviceNodes{}};
  UmaskScope mask(022);
  // A directory that cannot be laid out says nothing about the writer, so the case is skipped with
  // its reason.
  if (const std::string why = c.setup(dir); !why.empty()) GTEST_SKIP() << c.name << ": " << why;
  ReplacingFile file(base::SystemFileOps(), c.rules);
  const bool created = file.Create(dir.File(c.written));
  if (c.error == nullptr) {
    ASSERT_TRUE(created) << c.name << ": " << file.error();
    file.Put("new text");
    ASSERT_TRUE(file.Commit()) << c.name << ": " << file.error();
    // After a success the message is empty, so a caller may take any text in it for a failure.
    EXPECT_EQ(file.error(), "") << c.name;
  } else {
    EXPECT_FALSE(created) << c.name;
    EXPECT_NE(file.error().find(c.error), std::string::npos) << c.name << ": " << file.error();
    EXPECT_FALSE(file.Commit()) << c.name;
  }
  // Devices, FIFOs, sockets and directories hold no text to compare. Their rows leave target null
  // and rely on the listing.
  if (c.target != nullptr) {
    EXPECT_EQ(ReadWholeFile(dir.File(c.target)), c.expected) << c.name;
  }
  EXPECT_EQ(dir.Entries(), c.entries) << c.name;
}

const std::vector<std::string> kOut = {"out"};

// The device and the FIFO appear under both rules. kProgram refuses them by their kind, while
// kText writes to the device and fails on the FIFO only because nobody reads it. Directories and
// sockets are refused under both. The row with another link writes to out but reads h2, so a plain
// rename would fail it.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(
        NameCase{"a new file", Nothing, "out", kProgram, nullptr, "out", "new text", kOut},
        NameCase{"an existing file", OldFile, "out", kProgram, nullptr, "out", "new text", kOut},
        NameCase{"a link to a file",
                 LinkToOldFile,
                 "link",
                 kProgram,
                 nullptr,
                 "out",
                 "new text",
                 {"link", "out"}},
        NameCase{"a link to nothing",
                 DanglingLink,
                 "link",
                 kProgram,
                 nullptr,
                 "out",
                 "new text",
                 {"link", "out"}},
        NameCase{"a file with another link",
                 HardLinks,
                 "out",
                 kProgram,
                 nullptr,
                 "h2",
                 "new text",
                 {"h2", "out"}},
        NameCase{"a device, refused",
                 Device,
                 "null",
                 kProgram,
                 "is a character device",
                 nullptr,
                 "",
                 {"null"}},
        NameCase{"a link to a device, refused",
                 LinkToDevice,
                 "link",
                 kProgram,
                 "is a character device",
                 nullptr,
                 "",
                 {"link", "null"}},
        NameCase{
            "a device, written in place", Device, "null", kText, nullptr, nullptr, "", {"null"}},
        NameCase{"a FIFO, refused", Fifo, "fifo", kProgram, "is a FIFO", nullptr, "", {"fifo"}},
        NameCase{"a FIFO nobody reads",
                 Fifo,
                 "fifo",
                 kText,
                 "cannot open for writing",
                 nullptr,
                 "",
                 {"fifo"}},
        NameCase{"a directory", Directory, "sub", kProgram, "is a directory", nullptr, "", {"sub"}},
        NameCase{"a directory, for text",
                 Directory,
                 "sub",
                 kText,
                 "is a directory",
                 nullptr,
                 "",
                 {"sub"}},
        NameCase{"a socket", Socket, "sock", kProgram, "is a socket", nullptr, "", {"sock"}},
        NameCase{"a socket, for text", Socket, "sock", kText, "is a socket", nullptr, "", {"sock"}},
        NameCase{"a missing directory",
                 Nothing,
                 "none/out",
                 kProgram,
                 "cannot create a temporary file",
                 nullptr,
                 "",
                 {}},
        NameCase{"a file as a directory", OldFile, "out/x", kProgram, "Not a directory", "out",
                 "old", kOut}),
    [](const ::testing::TestParamInfo<NameCase>& param_info) {
      // gtest allows just letters, digits and underscores in a parameter's name, so the rest is
      // dropped: "a FIFO, refused" becomes aFIFOrefused. The names must stay distinct after that,
      // so two rows may not differ in punctuation alone.
      std::string id;
      for (const char* p = param_info.param.name; *p != '\0'; ++p) {
        // isalnum is undefined for a negative char other than EOF, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*p))) id += *p;
      }
      return id;
    });

TEST(ReplacingFile, ADeviceStaysADevice) {
  TempDir dir{ForDeviceNodes{}};
  if (const std::string why = Device(dir); !why.empty()) GTEST_SKIP() << why;
  for (const ReplaceRules rules : {kProgram, kText}) {
    ReplacingFile file(base::SystemFileOps(), rules);
    // Create refuses the device under kProgram and accepts it under kText. Both are fine here, as
    // long as the node is still a device afterwards.
    if (file.Create(dir.File("null"))) {
      file.Put("text");
      EXPECT_TRUE(file.Commit());
    }
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "never renamed over";
  }
}

// --- Hard links -----------------------------------------------------------

struct Linked {
  // Has to stay the first member: h1 and h2 are built from it, and members are initialized in the
  // order of their declaration.
  TempDir dir;
  std::string h1 = dir.File("h1"), h2 = dir.File("h2");
  ino_t inode = 0;
  Linked() {
    WriteWholeFile(h1, "OLD\n", 0644);
    // EXPECT and not ASSERT, because ASSERT contains a return with a value that a constructor does
    // not allow.
    EXPECT_EQ(::link(h1.c_str(), h2.c_str()), 0);
    struct stat st {};
    EXPECT_EQ(::stat(h1.c_str(), &st), 0);
    // Remembered from before the writing, to show later that h1 is still the same file and not a
    // new one under the old name.
    inode = st.st_ino;
  }
  // Checks that both names show the text and still share the first inode. A rename over h1 would
  // give that name a new inode with one link and leave the old text under h2.
  void ExpectBoth(const std::string& text, const std::string& context) const {
    EXPECT_EQ(ReadWholeFile(h1), text) << context;
    EXPECT_EQ(ReadWholeFile(h2), text) << context;
    struct stat st {};
    // A failed ASSERT leaves this function alone. The test that called it goes on.
    ASSERT_EQ(::stat(h1.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << context << ": still the one file";
    EXPECT_EQ(st.st_nlink, 2u) << context;
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"h1", "h2"})) << context << ": no temporary";
  }
};

TEST(HardLinks, EveryNameShowsTheNewText) {
  // The new text is as long as the old one, empty, or much longer. The empty one shows that the
  // old bytes are cut off, and 200000 bytes need more than one 64 KiB write of the copy.
  for (const std::string& text : {std::string("NEW\n"), std::string(), std::string(200000, 'n')}) {
    Linked l;
    FaultyFileOps ops;
    ReplacingFile file(ops, kText);
    ASSERT_TRUE(file.Create(l.h1));
    file.Put(text);
    EXPECT_EQ(ReadWholeFile(l.h2), "OLD\n") << "nothing reaches the file before the end";
    ASSERT_TRUE(file.Commit()) << file.error();
    // The text is written twice here, to the temporary and then into the file, but one fsync is
    // expected.
    EXPECT_EQ(ops.fsyncs, 1);
    l.ExpectBoth(text, std::to_string(text.size()) + " bytes");
  }
}

TEST(HardLinks, AbandoningLeavesTheOldText) {
  Linked l;
  ReplacingFile file(base::SystemFileOps(), kText);
  ASSERT_TRUE(file.Create(l.h2));
  file.Put(std::string(5000, 'n'));
  file.Abandon();
  l.ExpectBoth("OLD\n", "abandoned");
}

class HardLinkFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Once the copy has begun the old text is being overwritten and cannot be kept, so these faults
// have to be noticed before that. Create still succeeds, and Commit reports the failure.
TEST_P(HardLinkFaultTest, FailsBeforeTheOldTextIsTouched) {
  const FaultCase& c = GetParam();
  Linked l;
  FaultyFileOps ops;
  c.arm(ops);
  ReplacingFile file(ops, kText);
  ASSERT_TRUE(file.Create(l.h1)) << c.name;
  file.Put(std::string(3000, 'n'));
  EXPECT_FALSE(file.Commit()) << c.name;
  EXPECT_NE(file.error(), "") << c.name;
  l.ExpectBoth("OLD\n", c.name);
}

INSTANTIATE_TEST_SUITE_P(Faults, HardLinkFaultTest,
                         ::testing::Values(FaultCase{"disk full in the temporary",
                                                     [](FaultyFileOps& o) {
                                                       // The first block fits, the second would need 2048
                                                       // bytes in all. The temporary is cut short and the
                                                       // copy must not start.
                                                       o.accept_bytes = 2000;
                                                     }},
                                           FaultCase{"no room for the copy", [](FaultyFileOps& o) {
                                                       // The room for the copy is reserved before an old
                                                       // byte is overwritten, so a full disk is found while
                                                       // both names still show the old text.
                                                       o.fail_reserve = true;
                                                     }}));

// The copy into a file with other links overwrites its old text: a signal
// during it once left new bytes before old ones (a 2 MB file of X with an
// ELF header at its start) and the temporary beside it. The signal now
// waits until the copy is done and the temporary gone. The copy is
// interrupted at the chosen write of it, in a child whose SIGINT ends it.
class InterruptingFileOps : public FaultyFileOps {
 public:
  // at_write counts from 1, and the signal is raised just before that write is made.
  explicit InterruptingFileOps(int at_write) : at_write_(at_write) {}
  // The descriptor opened here is the file's own, and remembering it tells the writes of the copy
  // from those to the temporary. Here and in Write the base FileOps is called directly, past the
  // faults and counters of FaultyFileOps.
  int OpenForWriting(const std::string& path) override {
    target_fd_ = FileOps::OpenForWriting(path);
    return target_fd_;
  }
  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    // && evaluates the counter only for writes to the target, so writes to the temporary do not
    // count. The counter meets the chosen value once, so one signal is raised.
    if (fd == target_fd_ && ++copied_writes_ == at_write_) ::raise(SIGINT);
    return FileOps::Write(fd, bytes, count);
  }

 private:
  int at_write_;
  int target_fd_ = -1;
  int copied_writes_ = 0;
};

TEST(HardLinks, AnInterruptDuringTheCopyWaitsForItsEnd) {
  // 1.5 MB make 24 writes of 64 KiB. Write 1 interrupts before any old byte is gone, write 8 when
  // seven blocks, 448 KiB, are new and old text follows them.
  for (const int at_write : {1, 8}) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::to_string(at_write) +
                   (unnamed ? ", unnamed temporary" : ", named temporary"));
      TempDir dir;
      const std::string a = dir.File("a"), b = dir.File("b");
      // The old text is half a megabyte longer than the new one, so a copy that did not cut the
      // file at its end would leave X's there.
      WriteWholeFile(a, std::string(2 << 20, 'X'));
      ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
      const std::string text(3 << 19, 'N');  // 1.5 MB, copied in 64 KiB writes
      // The signal has to end a process, so the writing happens in a child and the test looks at
      // the files that remain.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        // The default action was set first because an ignored SIGINT is inherited through fork,
        // and the child would then outlive the signal.
        InterruptingFileOps ops(at_write);
        ops.no_unnamed = !unnamed;
        ReplacingFile file(ops, kText);
        // _exit runs no exit handlers of the test program in the child. The status 3 is a normal
        // exit, so it fails the check for a signal below and its number shows in the message.
        if (!file.Create(a)) ::_exit(3);
        file.Put(text);
        file.Commit();
        ::_exit(0);  // not reached: the held SIGINT ends the child first
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
      // Compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
      EXPECT_TRUE(ReadWholeFile(a) == text) << "the whole new text, no old byte after it";
      EXPECT_TRUE(ReadWholeFile(b) == text);
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b"})) << "no temporary left";
    }
  }
}

// A temporary without a name leaves nothing behind even when the program
// is killed outright while it writes (where the file system has them).
TEST(ReplacingFile, AProgramKilledWhileItWritesLeavesNoTemporary) {
  TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFile file(base::SystemFileOps(), kText);
    if (!file.Create(dir.File("out.txt"))) ::_exit(3);
    // 97 full blocks have been written when the child is killed, so the temporary holds data at
    // that moment.
    file.Put(std::string(100000, 'n'));
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  // SIGKILL lets no destructor run. The kernel itself frees a file without a name once its last
  // descriptor is closed.
  EXPECT_EQ(dir.Entries(), kNothing);
}

// Both kinds of temporary, with a name from the start or without one until
// it is done, give the same files: new, replaced, linked, or given up.
TEST(ReplacingFile, BothKindsOfTemporaryGiveTheSameFiles) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    FaultyFileOps ops;
    ops.no_unnamed = !unnamed;
    WriteWholeFile(dir.File("old"), "old", 0640);
    WriteWholeFile(dir.File("linked"), "old");
    ASSERT_EQ(::link(dir.File("linked").c_str(), dir.File("other").c_str()), 0);
    // Three ways for the text to arrive: under a new name, in place of an old file, and copied
    // into a file that has a second link.
    for (const char* name : {"new", "old", "linked"}) {
      ReplacingFile file(ops, kText);
      ASSERT_TRUE(file.Create(dir.File(name))) << name << ": " << file.error();
      // A temporary without a name has no path to report, which shows that the kind asked for was
      // really used.
      EXPECT_EQ(file.temp_path().empty(), unnamed) << name;
      file.Put(std::string(3000, 'x'));
      ASSERT_TRUE(file.Commit()) << name << ": " << file.error();
    }
    {
      ReplacingFile file(ops, kText);
      ASSERT_TRUE(file.Create(dir.File("given-up")));
      file.Put("x");
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"linked", "new", "old", "other"}));
    // other was not written to. It has to show the new text because it is a second link to linked.
    for (const char* name : {"new", "old", "linked", "other"}) {
      EXPECT_EQ(ReadWholeFile(dir.File(name)), std::string(3000, 'x')) << name;
    }
    EXPECT_EQ(ModeOf(dir.File("old")), 0640u);
  }
}

// Root replacing another user's file once made it root's, its mode kept.
TEST(ReplacingFile, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can replace a file of another user's";
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    // chown takes plain numbers, so no account with this id has to exist.
    constexpr uid_t kNobody = 65534;
    const std::string name = dir.File("theirs.txt");
    WriteWholeFile(name, "old", 0664);
    ASSERT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
    FaultyFileOps ops;
    ops.no_unnamed = !unnamed;
    ReplacingFile file(ops, kText);
    ASSERT_TRUE(file.Create(name));
    file.Put("new");
    ASSERT_TRUE(file.Commit()) << file.error();
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    // The mask keeps the set-id and sticky bits along with the permissions, so an extra one would
    // show too.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadWholeFile(name), "new");
  }
}

// --- Same file --------------------------------------------------------------

TEST(FileIdOf, NamesOfOneFileHaveOneIdentity) {
  TempDir dir;
  WriteWholeFile(dir.File("a"), "a");
  WriteWholeFile(dir.File("b"), "a");
  ASSERT_EQ(::symlink("a", dir.File("sym").c_str()), 0);
  ASSERT_EQ(::link(dir.File("a").c_str(), dir.File("hard").c_str()), 0);
  base::FileOps& ops = base::SystemFileOps();
  const auto a = base::FileIdOf(ops, dir.File("a"));
  // Checked first, because the comparisons below mean nothing unless there is an identity to
  // compare with.
  ASSERT_TRUE(a);
  // A symbolic link, a hard link and two other spellings of the path: comparing the names as text
  // would tell all of them apart from a.
  for (const std::string& same :
       {dir.File("sym"), dir.File("hard"), dir.path() + "/./a", dir.path() + "//a"}) {
    EXPECT_EQ(base::FileIdOf(ops, same), a) << same;
  }
  EXPECT_NE(base::FileIdOf(ops, dir.File("b")), a) << "the same bytes are another file";
  // A name without a file has no identity, so a caller has to check for one before it concludes
  // that two names are the same file.
  EXPECT_FALSE(base::FileIdOf(ops, dir.File("missing")));
  EXPECT_FALSE(base::FileIdOf(ops, ""));
}

}  // namespace
}  // namespace quire::testing

// quire-bind as a user runs it: real binaries, real files, exit codes and
// messages. The reader here is print_manuscript, which prints the lines of
// whatever manuscript is bound into it.

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "bind/image.h"
#include "bind/source_format.h"
#include "bind_program.h"
#include "manuscript/line_decoder.h"

extern char** environ;

namespace quire::bind {
namespace {

namespace fs = std::filesystem;
namespace m = quire::manuscript;
using testing::Io;
using testing::ReadText;
using testing::Result;
using testing::WriteText;

class BindCli : public testing::BindProgramTest {};

TEST_F(BindCli, HelpDescribesEveryOption) {
  const Result r = Bind({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"-o", "--viewer", "--image", "--extract", "--source", "--format",
                             "--label", "--margin", "--strict", "--verbose", "--help", "--version"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(BindCli, AnUnboundReaderSaysSo) {
  const Result r = Run(PRINT_MANUSCRIPT_PATH, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("No manuscript is bound into this reader"), std::string::npos) << r.out;
}

TEST_F(BindCli, EachCopyReadsItsOwnManuscript) {
  WriteText(P("a.qs"), "@section First\nAlpha **one**\n\tindented\n");
  WriteText(P("b.qs"), "@packing off\nBeta the other\nCafé ╔═╗\n");
  ASSERT_EQ(Bind({P("a.qs"), "-o", P("reader-a"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({P("b.qs"), "-o", P("reader-b"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  EXPECT_EQ(Run(P("reader-a"), {}).out, "Alpha one\n        indented\n");
  EXPECT_EQ(Run(P("reader-b"), {}).out, "Beta the other\nCaf\x82 \xC9\xCD\xBB\n");
  // A bound reader can be bound again: its section is replaced, not added to.
  ASSERT_EQ(Bind({P("b.qs"), "-o", P("reader-ab"), "--viewer", P("reader-a")}).status, 0);
  EXPECT_EQ(Run(P("reader-ab"), {}).out, "Beta the other\nCaf\x82 \xC9\xCD\xBB\n");
  EXPECT_EQ(fs::status(P("reader-a")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST_F(BindCli, TheDefaultViewerIsTheQuireBesideTheTool) {
  fs::copy_file(QUIRE_BIND_PATH, P("quire-bind"));
  fs::copy_file(PRINT_MANUSCRIPT_PATH, P("quire"));
  WriteText(P("s.qs"), "beside\n");
  const Result r = Run(P("quire-bind"), {P("s.qs"), "-o", P("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run(P("out"), {}).out, "beside\n");
}

TEST_F(BindCli, AnErrorNamesLineAndColumnAndWritesNothing) {
  WriteText(P("bad.qs"), "fine\nab~c\n");
  WriteText(P("reader"), "old");
  const Result r = Bind({P("bad.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH,
                         "--store", "classic", "--strict"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err,
            P("bad.qs") +
                ":2:3: error: a tilde cannot be shown by the reader (without --strict: shown as "
                "\u2248)\nquire-bind: no reader written\n");
  EXPECT_EQ(ReadText(P("reader")), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.qs", "reader"}));
}

TEST_F(BindCli, AWideLineWarnsAndStillBinds) {
  WriteText(P("w.qs"), "@margin 10\n" + std::string(71, 'w') + "\n");
  const Result r = Bind({P("w.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, P("w.qs") +
                       ":2: warning: the line is 71 columns wide; 70 fit beside the left margin\n");
  EXPECT_TRUE(fs::exists(P("reader")));
}

TEST_F(BindCli, RefusesWhatIsNotAReader) {
  WriteText(P("s.qs"), "x\n");
  WriteText(P("text"), "plain text, not a program");
  std::string elf32(64, '\0');
  elf32.replace(0, 6,
                "\x7F"
                "ELF\x01\x01");
  WriteText(P("elf32"), elf32);
  struct Case {
    std::string viewer, message;
  };
  const Case cases[] = {{P("text"), "not an ELF executable"},
                        {P("elf32"), "not a 64-bit ELF file"},
                        {QUIRE_BIND_PATH, "no .manuscript section"},
                        {P("missing"), "cannot open"}};
  for (const Case& c : cases) {
    const Result r = Bind({P("s.qs"), "-o", P("reader"), "--viewer", c.viewer});
    EXPECT_EQ(r.status, 1) << c.viewer;
    EXPECT_EQ(r.err.rfind(c.viewer + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(P("reader"))) << c.viewer;
  }
}

TEST_F(BindCli, ABadImageIsRefusedNamingTheField) {
  WriteText(P("s.qs"), "@section A\nx\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("reader"), "-o", P("image")}).status, 0);
  std::string image = ReadText(P("image"));
  ASSERT_EQ(image.size(), m::kImageSize);
  image[m::offset::kTitleCount] = 2;
  WriteText(P("image"), image);
  const Result r =
      Bind({"--image", P("image"), "-o", P("reader2"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, P("image") +
                       ": error: TitleCount is 2, must not exceed StartCount 1\nquire-bind: no "
                       "reader written\n");
  EXPECT_FALSE(fs::exists(P("reader2")));
  WriteText(P("short"), "too short");
  EXPECT_NE(Bind({"--image", P("short"), "-o", P("reader2"), "--viewer", PRINT_MANUSCRIPT_PATH})
                .err.find("101458"),
            std::string::npos);
}

TEST_F(BindCli, UsageMistakesExplainThemselves) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "nothing to do"},
      {{"s.qs"}, "-o names the file"},
      {{"s.qs", "--image", "i", "-o", "x"}, "only one of"},
      {{"s.qs", "-o", "x", "--source"}, "--source goes with --extract"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"s.qs", "-o", "x", "--format", "rtf"}, "unknown --format rtf"},
      {{"s.qs", "-o", "x", "--margin", "81"}, "--margin needs a number 0..80, not 81"},
      {{"s.qs", "-o", "x", "--margin", "2x"}, "--margin needs a number 0..80, not 2x"},
      {{"--extract", "r", "-o", "x", "--label", "L"}, "--label goes with a FILE to bind"},
      {{"--image", "i", "-o", "x", "--strict"}, "--strict goes with a FILE to bind"}};
  for (const Case& c : cases) {
    const Result r = Bind(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The ways getopt_long takes options, each binding the same document: a
// value joined to its option or apart, names shortened, options after the
// FILE, and "--" before a FILE whose name starts with "-".
TEST_F(BindCli, OptionsAreReadTheWayGetoptLongReadsThem) {
  const std::string kPrint = PRINT_MANUSCRIPT_PATH;
  const std::string kText = "# Title\n\nSome text.\n";
  WriteText(P("s.md"), kText);
  WriteText(P("-x"), kText);
  struct Case {
    std::vector<std::string> args;  // run in the test's directory
    int margin;
  };
  const Case cases[] = {
      {{"s.md", "--margin=3", "-or", "--viewer=" + kPrint}, 3},
      {{"--margin", "4", "-o", "r", "--viewer", kPrint, "s.md"}, 4},
      {{"--marg=5", "--vi", kPrint, "--form=markdown", "-o", "r", "s.md"}, 5},
      {{"--format", "markdown", "-or", "--viewer", kPrint, "--margin=6", "--", "-x"}, 6},
  };
  for (const Case& c : cases) {
    std::string context = "quire-bind";
    for (const std::string& a : c.args) context += " " + a;
    fs::remove(P("r"));
    const Result r = Run(QUIRE_BIND_PATH, c.args, {.stdin_path = "", .cwd = dir_.string()});
    ASSERT_EQ(r.status, 0) << context << "\n" << r.err;
    EXPECT_EQ(Run(P("r"), {}).out, "Title\n\nSome text.\n") << context;
    ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0) << context;
    const std::string bytes = ReadText(P("i"));
    Image image(bytes.begin(), bytes.end());
    EXPECT_EQ(ManuscriptOver(image).LeftMargin(), c.margin) << context;
  }
}

// An option that cannot be read is named, with the value at fault, on one
// line that says where to read how to write it; nothing is read or
// written.
TEST_F(BindCli, AnOptionThatCannotBeReadIsNamed) {
  WriteText(P("s.md"), "text\n");
  const std::string kPrint = PRINT_MANUSCRIPT_PATH;
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--bogus"}, "quire-bind: unknown option --bogus; see quire-bind --help\n"},
      {{P("s.md"), "-o", P("r"), "--margin=81"},
       "quire-bind: --margin needs a number 0..80, not 81; see quire-bind --help\n"},
      {{P("s.md"), "--viewer"}, "quire-bind: --viewer needs a file name; see quire-bind --help\n"},
      {{P("s.md"), "-o", P("r"), "--ver"},
       "quire-bind: --ver is ambiguous: it may be --verbose or --version; see quire-bind --help\n"},
      // An empty name once had the default reader bound in its place.
      {{P("s.md"), "-o", P("r"), "--viewer", ""},
       "quire-bind: --viewer needs a file name, not an empty one; see quire-bind --help\n"},
  };
  for (const auto& c : cases) {
    const Result r = Bind(c.args);
    EXPECT_EQ(r.status, 2) << c.said;
    EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.md"}) << c.said;
  }
}

// A text that is no UTF-8 is read as Windows-1252: its 0x80 is the euro
// sign, its quotes are characters that take a column each, so that a tab
// after them goes where the text shows it.
TEST_F(BindCli, AWindows1252TextIsBoundAsItReads) {
  WriteText(P("prices.txt"),
            "Price: 5\x80 net\n\x93"
            "a\x94\tb\n");
  const Result r = Bind(
      {P("prices.txt"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH, "--store", "classic"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run(P("r"), {}).out, "Price: 5EUR net\n\"a\"     b\n");
  EXPECT_EQ(r.err,
            P("prices.txt") +
                ":1:9: warning: 3 bytes on 2 lines are no UTF-8, read as "
                "Windows-1252 (Latin-1); if the text is in another encoding, convert it first "
                "(iconv -f ENCODING -t UTF-8)\n" +
                P("prices.txt") + ":1:9: warning: \u20AC (U+20AC) shown as EUR\n" +
                P("prices.txt") + ":2:1: warning: \u201C (U+201C) shown as \"\n" + P("prices.txt") +
                ":2:3: warning: \u201D (U+201D) shown as \"\n");
}

// Markdown's character references are stored as the characters they name,
// in code page 437 where it has them; a tab's is a blank, and one that
// names no character warns, where it once failed the whole run.
TEST_F(BindCli, MarkdownCharacterReferencesAreStoredAsTheirCharacters) {
  WriteText(P("refs.md"), "caf&eacute; &Auml; &frac12; &alpha; &rarr; &#9;foo &#0;\n");
  const Result r =
      Bind({P("refs.md"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH, "--store", "classic"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run(P("r"), {}).out, "caf\x82 \x8E \xAB \xE0 \x1A  foo ?\n");
  EXPECT_EQ(r.err,
            P("refs.md") +
                ":1:52: warning: &#0; names no character: shown as U+FFFD, the "
                "replacement character\n" +
                P("refs.md") +
                ":1:52: warning: \uFFFD (U+FFFD) has no form in code page 437: shown as ?\n");
}

// Markdown and a source read bytes that are no UTF-8 as plain text does:
// as Windows-1252, with one warning at the first of them, in the column
// as written (a tab is one), and the characters they are stored.
TEST_F(BindCli, BytesThatAreNoUtf8ReadAsWindows1252InEveryFormat) {
  struct Case {
    std::string name, text;
    std::string warning;  // after FILE:
    std::string lines;
  };
  const std::string kRead =
      " no UTF-8, read as Windows-1252 (Latin-1); if the text is in another encoding, convert it "
      "first (iconv -f ENCODING -t UTF-8)\n";
  const Case cases[] = {
      {"latin1.md",
       "#\tCaf\xE9\n\nNa\xEFve \x93"
       "quote\x94.\n",
       ":1:6: warning: 4 bytes on 2 lines are" + kRead, "Caf\x82\n\nNa\x8Bve \"quote\".\n"},
      {"latin1.qs", "@label L\nCaf\xE9 *na\xEFve*\n",
       ":2:4: warning: 2 bytes on 1 line are" + kRead, "Caf\x82 na\x8Bve\n"},
  };
  for (const Case& c : cases) {
    WriteText(P(c.name), c.text);
    const Result r =
        Bind({P(c.name), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH, "--store", "classic"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), P(c.name) + c.warning);
    EXPECT_EQ(r.err.find("U+FFFD"), std::string::npos) << r.err;
    EXPECT_EQ(Run(P("r"), {}).out, c.lines) << c.name;
  }
}

// The guide, bound; its image bound again; its source extracted and bound
// again: all one manuscript, byte for byte.
TEST_F(BindCli, TheGuideSurvivesImageAndSourceRoundTrips) {
  const Result first = Bind({GUIDE_PATH, "-o", P("r1"), "--viewer", PRINT_MANUSCRIPT_PATH});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "") << "the guide must fit the screen";
  ASSERT_EQ(Bind({"--extract", P("r1"), "-o", P("i1")}).status, 0);
  ASSERT_EQ(Bind({"--image", P("i1"), "-o", P("r2"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r2"), "-o", P("i2")}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r2"), "--source", "-o", P("s2")}).status, 0);
  const Result third = Bind({P("s2"), "-o", P("r3"), "--viewer", PRINT_MANUSCRIPT_PATH});
  ASSERT_EQ(third.status, 0) << third.err;
  ASSERT_EQ(Bind({"--extract", P("r3"), "-o", P("i3")}).status, 0);
  const std::string i1 = ReadText(P("i1"));
  EXPECT_EQ(i1.size(), m::kImageSize);
  EXPECT_TRUE(i1 == ReadText(P("i2")));
  EXPECT_TRUE(i1 == ReadText(P("i3")));
  EXPECT_TRUE(ReadText(P("r1")) == ReadText(P("r3")));
  EXPECT_EQ(Run(P("r1"), {}).out, Run(P("r3"), {}).out);
}

TEST_F(BindCli, TheGuideHasWhatTheReaderShows) {
  ASSERT_EQ(Bind({GUIDE_PATH, "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  const std::string bytes = ReadText(P("i"));
  Image image(bytes.begin(), bytes.end());
  const m::Manuscript ms = ManuscriptOver(image);
  EXPECT_GE(ms.TitleCount(), 6);
  EXPECT_GE(ms.InfoCount(), 1);
  EXPECT_EQ(ms.OutputOptions(), 3);
  EXPECT_GE(ms.LineCount(), 150);
  EXPECT_LE(ms.LineCount(), 400) << "a guide, not a manual";
  std::string all;
  for (int n = 1; n <= ms.LineCount(); ++n) all += m::PlainLine(ms, n, true) + "\n";
  for (char code : {m::kBoldOn, m::kItalicOn, m::kUnderlineOn})
    EXPECT_NE(all.find(code), std::string::npos) << +code;
  for (const char* box : {"\xDA", "\xC4", "\xBF", "\xB3", "\xC0", "\xD9"})
    EXPECT_NE(all.find(box), std::string::npos);
  EXPECT_TRUE(all.find('\x82') != std::string::npos || all.find('\x8A') != std::string::npos)
      << "no accented letter";
  for (const char* word :
       {"PgUp", "Ctrl-PgDn", "Shift-Tab", "Alt-C", "QUIRE_PRINTER", "/dev/lp0", "quire-bind"})
    EXPECT_NE(all.find(word), std::string::npos) << word;
}

// --- Signals ------------------------------------------------------------------

// quire-bind once made its temporary before reading anything and had no
// handler, so an interrupt at any time left ".r.XXXXXX" beside the output.
// Now the temporary exists only in the one step that writes the output,
// which no such signal cuts short. Signals at many points of a run: none
// may leave anything but a whole reader or nothing.
TEST_F(BindCli, ASignalAtAnyTimeLeavesAWholeReaderOrNothing) {
  std::string source = "@section A\n";
  for (int i = 0; i < 800; ++i) source += "A line of the text, number " + std::to_string(i) + ".\n";
  WriteText(P("s.qs"), source);
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("whole"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  const std::string whole = ReadText(P("whole"));
  const std::string bind = QUIRE_BIND_PATH;
  std::vector<std::string> args = {bind,   P("s.qs"),  "-o",
                                   P("r"), "--viewer", PRINT_MANUSCRIPT_PATH};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, P("said").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int run = 0; run < 60; ++run) {
    fs::remove(P("r"));
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bind.c_str(), &actions, nullptr, argv.data(), environ), 0);
    ::usleep(static_cast<useconds_t>(run * 500));
    ::kill(pid, signals[run % 3]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::vector<std::string> left = Listing();
    for (const std::string& name : left) {
      EXPECT_TRUE(name == "s.qs" || name == "whole" || name == "said" || name == "r")
          << "after a signal " << run * 500 << " us in: " << name;
    }
    if (fs::exists(P("r"))) {
      EXPECT_TRUE(ReadText(P("r")) == whole) << "a reader only whole";
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Past a file-size limit (ulimit -f) quire-bind once died by SIGXFSZ, with
// its temporary left and nothing said.
TEST_F(BindCli, AFileSizeLimitIsAnErrorThatLeavesNothing) {
  WriteText(P("s.qs"), "@section A\nthe text\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit = {64 * 1024, 64 * 1024};  // less than a reader
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int said = ::open(P("said").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(said, STDERR_FILENO);
    ::execl(QUIRE_BIND_PATH, QUIRE_BIND_PATH, P("s.qs").c_str(), "-o", P("r").c_str(), "--viewer",
            PRINT_MANUSCRIPT_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = ReadText(P("said"));
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("quire-bind: no reader written\n")) << said;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"s.qs", "said"}));
}

// --- A reader whose section cannot carry the image ---------------------------

// The file offset field of the .manuscript section's header in `elf`.
std::size_t ManuscriptOffsetField(const std::string& elf) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  Elf64_Shdr names;
  std::memcpy(&names, elf.data() + eh.e_shoff + eh.e_shstrndx * sizeof(Elf64_Shdr), sizeof names);
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    const std::size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
    std::memcpy(&sh, elf.data() + at, sizeof sh);
    if (std::string_view(elf.data() + names.sh_offset + sh.sh_name) == ".manuscript") {
      return at + offsetof(Elf64_Shdr, sh_offset);
    }
  }
  ADD_FAILURE() << "no .manuscript section";
  return 0;
}

// A viewer whose section header points at its own ELF header, or at bytes
// past every loaded segment, once got the image written there and quire-bind
// said nothing: the reader it wrote could not run ("Exec format error"),
// or never saw its manuscript.
TEST_F(BindCli, ASectionThatCannotCarryTheImageIsRefused) {
  WriteText(P("s.qs"), "@section A\nthe text\n");
  const std::string good = ReadText(PRINT_MANUSCRIPT_PATH);
  const std::size_t field = ManuscriptOffsetField(good);
  const struct {
    const char* name;
    uint64_t offset;  // 0: over the ELF header; else past the end of the file
    const char* why;
  } cases[] = {
      {"header", 0, "it would overwrite the ELF header"},
      {"unloaded", good.size(), "it lies in no segment that is loaded when the program runs"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = good;
    std::memcpy(bad.data() + field, &c.offset, sizeof c.offset);
    if (c.offset >= good.size()) bad.resize(good.size() + m::kImageSize, '\0');
    WriteText(P("viewer"), bad);
    const Result r = Bind({P("s.qs"), "-o", P("r"), "--viewer", P("viewer")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the .manuscript section cannot carry the image: " + std::string(c.why)),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(P("r"))) << "nothing written";
  }
}

// --- Never destroying what is read -----------------------------------------

// Every file in the directory with its bytes: what a refusal must leave.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (fs::is_regular_file(e.symlink_status()))
      files.emplace_back(e.path().filename().string(), ReadText(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(BindCli, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string kPrint = PRINT_MANUSCRIPT_PATH;
  WriteText(P("s.qs"), "@section A\nthe text\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", kPrint}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  fs::copy_file(kPrint, P("viewer"));
  fs::copy_file(kPrint, P("quire"));  // the default viewer of a quire-bind beside it
  fs::copy_file(QUIRE_BIND_PATH, P("quire-bind"));
  fs::create_symlink("s.qs", P("s-link"));
  fs::create_hard_link(P("s.qs"), P("s-hard"));
  fs::create_symlink("r", P("r-link"));
  struct Case {
    std::vector<std::string> args;
    std::string output, input;  // as the message names them
    std::string stdin_path = {};
    std::string program = QUIRE_BIND_PATH;
  };
  const Case cases[] = {
      {{P("s.qs"), "-o", P("s.qs"), "--viewer", kPrint}, P("s.qs"), P("s.qs")},
      {{P("s.qs"), "-o", P("s-link"), "--viewer", kPrint}, P("s-link"), P("s.qs")},
      {{P("s-link"), "-o", P("s-hard"), "--viewer", kPrint}, P("s-hard"), P("s-link")},
      {{P("s.qs"), "-o", dir_.string() + "/./s.qs", "--viewer", kPrint},
       dir_.string() + "/./s.qs",
       P("s.qs")},
      {{"-", "-o", P("s.qs"), "--viewer", kPrint}, P("s.qs"), "<stdin>", P("s.qs")},
      {{"--image", P("i"), "-o", P("i"), "--viewer", kPrint}, P("i"), P("i")},
      {{P("s.qs"), "-o", P("viewer"), "--viewer", P("viewer")}, P("viewer"), P("viewer")},
      {{P("s.qs"), "-o", P("quire")}, P("quire"), P("quire"), "", P("quire-bind")},
      {{"--extract", P("r"), "-o", P("r")}, P("r"), P("r")},
      {{"--extract", P("r"), "--source", "-o", P("r")}, P("r"), P("r")},
      {{"--extract", P("r"), "--source", "-o", P("r-link")}, P("r-link"), P("r")},
  };
  const auto before = Snapshot(dir_);
  const auto listing = Listing();
  for (const Case& c : cases) {
    const Result r = Run(c.program, c.args, {c.stdin_path});
    const std::string context = c.args[0] + " -o " + c.output;
    EXPECT_EQ(r.status, 1) << context;
    EXPECT_NE(r.err.find(c.output + " is the same file as the"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" " + c.input + ";"), std::string::npos) << r.err;
    EXPECT_TRUE(Snapshot(dir_) == before) << context << ": a file changed";
    EXPECT_EQ(Listing(), listing) << context;
  }
}

TEST_F(BindCli, ALinkIsFollowedToItsFile) {
  WriteText(P("s.qs"), "followed\n");
  WriteText(P("old"), "old");
  fs::create_symlink("old", P("to-old"));
  fs::create_symlink("new", P("to-new"));
  for (const char* link : {"to-old", "to-new"}) {
    const Result r = Bind({P("s.qs"), "-o", P(link), "--viewer", PRINT_MANUSCRIPT_PATH});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(P(link))) << link << " stays a link";
    EXPECT_EQ(Run(P(link), {}).out, "followed\n") << link;
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"new", "old", "s.qs", "to-new", "to-old"}));
}

// What a refused output is, and that it stays so.
struct Refusal {
  const char* name;  // in the test's directory
  const char* message;
  fs::file_type type;
};

class BindRefusal : public BindCli {
 protected:
  void SetUp() override {
    BindCli::SetUp();
    WriteText(P("s.qs"), "x\n");
    ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  }

  // Binding, extracting an image and extracting a source to each: refused
  // with the message, the thing unchanged, nothing left behind.
  void ExpectRefused(const std::vector<Refusal>& refusals) {
    const auto listing = Listing();
    for (const Refusal& c : refusals) {
      const std::vector<std::vector<std::string>> runs = {
          {P("s.qs"), "-o", P(c.name), "--viewer", PRINT_MANUSCRIPT_PATH},
          {"--extract", P("r"), "-o", P(c.name)},
          {"--extract", P("r"), "--source", "-o", P(c.name)}};
      for (const auto& args : runs) {
        const Result r = Bind(args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(
            r.err.rfind(
                P(c.name) + ": error: " + c.message + "; only a regular file can be replaced", 0),
            0u)
            << r.err;
        EXPECT_EQ(fs::status(P(c.name)).type(), c.type) << c.name;
        EXPECT_EQ(Listing(), listing) << c.name << ": nothing left behind";
      }
    }
  }
};

TEST_F(BindRefusal, AFifoADirectoryOrASocketIsRefused) {
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  fs::create_directory(P("dir"));
  fs::create_symlink("fifo", P("to-fifo"));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  P("sock").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(sock);
  ExpectRefused({{"fifo", "is a FIFO", fs::file_type::fifo},
                 {"to-fifo", "is a FIFO", fs::file_type::fifo},
                 {"dir", "is a directory", fs::file_type::directory},
                 {"sock", "is a socket", fs::file_type::socket}});
}

TEST_F(BindRefusal, ADeviceIsRefused) {
  // A device like /dev/null: only root may make one.
  if (mknod(P("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
  }
  fs::create_symlink("null", P("to-null"));
  ExpectRefused({{"null", "is a character device", fs::file_type::character},
                 {"to-null", "is a character device", fs::file_type::character}});
}

TEST_F(BindCli, DashIsStandardInputAndOutput) {
  const std::string kPrint = PRINT_MANUSCRIPT_PATH;
  // An Info line of its own: the default Info box would name where the
  // source came from.
  WriteText(P("s.qs"), "@info Piped\n@section A\nthrough the pipe\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", kPrint}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "--source", "-o", P("back.qs")}).status, 0);
  const std::string reader = ReadText(P("r")), image = ReadText(P("i")),
                    source = ReadText(P("back.qs"));

  struct Case {
    std::vector<std::string> args;
    std::string stdin_path;
    std::string expected;  // on standard output, or in the file "out"
  };
  const Case cases[] = {
      {{"--extract", P("r"), "-o", "-"}, "", image},
      {{"--extract", P("r"), "--source", "-o", "-"}, "", source},
      {{P("s.qs"), "-o", "-", "--viewer", kPrint}, "", reader},
      {{"-", "-o", P("out"), "--viewer", kPrint}, P("s.qs"), reader},
      {{"--image", "-", "-o", P("out"), "--viewer", kPrint}, P("i"), reader},
      {{P("s.qs"), "-o", P("out"), "--viewer", "-"}, kPrint, reader},
      {{"--extract", "-", "-o", P("out")}, P("r"), image},
      {{"--extract", "-", "--source", "-o", "-"}, P("r"), source},
  };
  for (const Case& c : cases) {
    const Result r = Run(QUIRE_BIND_PATH, c.args, {c.stdin_path});
    const std::string context = c.args[0] + " " + c.args[1] + " " + c.args[2] + " " + c.args[3];
    ASSERT_EQ(r.status, 0) << context << ": " << r.err;
    const bool to_file = std::find(c.args.begin(), c.args.end(), P("out")) != c.args.end();
    EXPECT_TRUE((to_file ? ReadText(P("out")) : r.out) == c.expected) << context;
    fs::remove(P("out"));
  }
  // A source from standard input is named so in its messages.
  WriteText(P("bad.qs"), "fine\nab~c\n");
  const Result bad = Run(
      QUIRE_BIND_PATH, {"-", "-o", P("out"), "--viewer", kPrint, "--strict", "--store", "classic"},
      {P("bad.qs")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "<stdin>:2:3: error: a tilde cannot be shown by the reader (without --strict: shown as "
            "\u2248)\n"
            "quire-bind: no reader written\n");
  const Result both = Run(QUIRE_BIND_PATH, {"-", "-o", P("out"), "--viewer", "-"}, {P("s.qs")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("only one of the files read can be standard input"), std::string::npos)
      << both.err;
}

TEST_F(BindCli, AReaderIsNotWrittenToATerminal) {
  WriteText(P("s.qs"), "@section A\nto the screen\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  const Result reader =
      Run(QUIRE_BIND_PATH, {P("s.qs"), "-o", "-", "--viewer", PRINT_MANUSCRIPT_PATH}, {"", true});
  EXPECT_EQ(reader.status, 1);
  EXPECT_NE(reader.err.find("standard output is a terminal"), std::string::npos) << reader.err;
  EXPECT_EQ(reader.out, "") << "nothing reaches the terminal";
  // A source is text: it may be read on the screen.
  const Result source =
      Run(QUIRE_BIND_PATH, {"--extract", P("r"), "--source", "-o", "-"}, {"", true});
  EXPECT_EQ(source.status, 0) << source.err;
  EXPECT_NE(source.out.find("to the screen"), std::string::npos) << source.out;
}

TEST_F(BindCli, ModesOfNewAndReplacedFiles) {
  WriteText(P("s.qs"), "moded\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  // The viewer's own mode is no part of the result.
  fs::copy_file(PRINT_MANUSCRIPT_PATH, P("viewer"));
  fs::permissions(P("viewer"), fs::perms::owner_all);
  enum Kind { kReader, kImage, kSource };
  struct Case {
    Kind kind;
    mode_t umask;
    mode_t old_mode;  // 0: no file there yet
    mode_t expected;
  };
  const Case cases[] = {
      {kReader, 022, 0, 0755},    {kReader, 077, 0, 0700},    {kReader, 002, 0, 0775},
      {kReader, 022, 0644, 0755}, {kReader, 077, 0600, 0700}, {kReader, 027, 0640, 0750},
      {kReader, 077, 0755, 0755}, {kImage, 022, 0, 0644},     {kImage, 027, 0, 0640},
      {kImage, 022, 0600, 0600},  {kImage, 0, 0666, 0666},    {kSource, 002, 0, 0664},
      {kSource, 022, 0640, 0640}, {kSource, 077, 0604, 0604},
  };
  for (const Case& c : cases) {
    fs::remove(P("out"));
    if (c.old_mode != 0) {
      WriteText(P("out"), "old");
      chmod(P("out").c_str(), c.old_mode);
    }
    const std::vector<std::string> args =
        c.kind == kReader
            ? std::vector<std::string>{P("s.qs"), "-o", P("out"), "--viewer", P("viewer")}
        : c.kind == kImage
            ? std::vector<std::string>{"--extract", P("r"), "-o", P("out")}
            : std::vector<std::string>{"--extract", P("r"), "--source", "-o", P("out")};
    const mode_t old_umask = umask(c.umask);
    const Result r = Bind(args);
    umask(old_umask);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(P("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected)
        << std::oct << "kind " << c.kind << ", umask " << c.umask << ", old mode " << c.old_mode;
  }
}

TEST_F(BindCli, EndlessInputIsCutOffNamingTheLimit) {
  WriteText(P("s.qs"), "x\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  // 40 MiB of nothing, without the disk: the size alone refuses it.
  { std::ofstream(P("huge")); }
  fs::resize_file(P("huge"), std::uintmax_t{40} << 20);
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message names
    std::string stdin_path = {};
  };
  const Case cases[] = {
      {{"--image", "/dev/zero", "-o", P("out"), "--viewer", PRINT_MANUSCRIPT_PATH}, "/dev/zero"},
      {{P("s.qs"), "-o", P("out"), "--viewer", "/dev/zero"}, "/dev/zero"},
      {{"--extract", "/dev/zero", "-o", P("out")}, "/dev/zero"},
      {{"--image", P("huge"), "-o", P("out"), "--viewer", PRINT_MANUSCRIPT_PATH}, P("huge")},
  };
  for (const Case& c : cases) {
    const Result r = Run(QUIRE_BIND_PATH, c.args, {c.stdin_path});
    EXPECT_EQ(r.status, 1) << c.named;
    EXPECT_EQ(r.err.rfind(c.named + ": error: is larger than 32 MiB", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(P("out"))) << c.named;
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"huge", "r", "s.qs"}));

  // A text to bind may run to 1 GiB: past that, by its size alone, as a
  // file or on standard input, it is refused before it is read.
  fs::resize_file(P("huge"), (std::uintmax_t{1} << 30) + 1);
  const Case texts[] = {
      {{P("huge"), "-o", P("out"), "--viewer", PRINT_MANUSCRIPT_PATH}, P("huge")},
      {{"-", "-o", P("out"), "--viewer", PRINT_MANUSCRIPT_PATH}, "<stdin>", P("huge")},
  };
  for (const Case& c : texts) {
    const Result r = Run(QUIRE_BIND_PATH, c.args, {c.stdin_path});
    EXPECT_EQ(r.status, 1) << c.named;
    EXPECT_EQ(
        r.err.rfind(c.named + ": error: is larger than 1024 MiB, the most quire-bind reads of "
                              "a text to bind",
                    0),
        0u)
        << r.err;
    EXPECT_FALSE(fs::exists(P("out"))) << c.named;
  }
}

TEST_F(BindCli, TooManyLinesIsOneErrorWithTheCount) {
  std::string text;
  for (int i = 0; i < 17000; ++i) text += "a line\n";
  WriteText(P("big.qs"), text);
  const Result r =
      Bind({P("big.qs"), "-o", P("out"), "--viewer", PRINT_MANUSCRIPT_PATH, "--store", "classic"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            P("big.qs") +
                ":16801: error: too many lines: the text has 17 000 lines; a reader holds 16 800\n"
                "quire-bind: no reader written\n");
  EXPECT_FALSE(fs::exists(P("out")));
}

// The lines of what a program said.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Runs that fail in different ways: the warnings come first, every fatal
// message says error:, and the last lines are the error and what was not
// written (or, for a wrong command line, where to read how to write it:
// the line after options that do not go together, the end of the one line
// that names an option that cannot be read).
TEST_F(BindCli, AFailedRunEndsWithItsErrorAndWhatWasNotWritten) {
  // 127 letters the code page lacks, a warning each, in a text that is too
  // big: the one error comes last in the input, as it does in the report.
  std::string big;
  for (char32_t c = 0x100; c < 0x17F; ++c) {
    big += "replaced ";
    base::AppendUtf8(big, c);
    big += "\n";
  }
  for (int i = 0; i < 3000; ++i)
    big += "filler line " + std::to_string(i) + " with words enough to fill a reader\n";
  WriteText(P("big.txt"), big);
  WriteText(P("s.qs"), "x\n");
  const std::string kPrint = PRINT_MANUSCRIPT_PATH;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;       // the start of the one error line
    std::string error_part;  // and what it goes on to say
    std::string last;        // empty: the error line is the last
    int warnings = 0;        // lines of warnings, before any error
  };
  const Case cases[] = {
      {{P("big.txt"), "-o", P("r"), "--viewer", kPrint, "--store", "classic"},
       1,
       P("big.txt") + ":",
       ": error: the text needs ",
       "quire-bind: no reader written",
       21},
      {{P("missing.txt"), "-o", P("r"), "--viewer", kPrint},
       1,
       P("missing.txt") + ": error: cannot open: ",
       "No such file",
       "quire-bind: no reader written"},
      {{P("s.qs"), "-o", P("r"), "--viewer", P("missing")},
       1,
       P("missing") + ": error: cannot open: ",
       "No such file",
       "quire-bind: no reader written"},
      {{P("s.qs"), "-o", P("s.qs"), "--viewer", kPrint},
       1,
       "quire-bind: error: " + P("s.qs"),
       " is the same file",
       "quire-bind: no reader written"},
      {{"--extract", P("missing"), "-o", P("i")},
       1,
       P("missing") + ": error: cannot open: ",
       "No such file",
       "quire-bind: no image written"},
      {{"--extract", P("s.qs"), "--source", "-o", P("i")},
       1,
       P("s.qs") + ": error: ",
       "not an ELF executable",
       "quire-bind: no source written"},
      {{"--bogus"}, 2, "quire-bind: unknown option --bogus", "; see quire-bind --help", ""},
      {{P("s.qs")},
       2,
       "quire-bind: error: ",
       "-o names the file to write",
       "Try 'quire-bind --help'."},
  };
  for (const Case& c : cases) {
    const Result r = Bind(c.args);
    std::string context = "quire-bind";
    for (const std::string& a : c.args) context += " " + a;
    EXPECT_EQ(r.status, c.status) << context;
    const std::vector<std::string> lines = LinesOf(r.err);
    const std::size_t ending = c.last.empty() ? 1 : 2;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.warnings) + ending) << r.err;
    for (int k = 0; k < c.warnings; ++k) {
      const std::string& line = lines[static_cast<std::size_t>(k)];
      EXPECT_TRUE(line.find(": warning: ") != std::string::npos || line.starts_with("\u2026 and "))
          << context << ": line " << k << " is no warning: " << line;
    }
    if (c.warnings > 0) {
      EXPECT_EQ(lines[static_cast<std::size_t>(c.warnings) - 1], "\u2026 and 107 more warnings")
          << context;
    }
    const std::string& error = lines[lines.size() - ending];
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << context << ": " << r.err;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << context << ": " << r.err;
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last) << context;
    }
    EXPECT_FALSE(fs::exists(P("r")) || fs::exists(P("i"))) << context;
  }
}

// Standard output on a full disk: the bytes are not all written, and the
// run fails like any other.
TEST_F(BindCli, AFullStandardOutputIsAFailedRun) {
  // A device like /dev/full: only root may make one.
  if (mknod(P("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
  }
  WriteText(P("s.qs"), "x\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string last;
  };
  const Case cases[] = {
      {{P("s.qs"), "-o", "-", "--viewer", PRINT_MANUSCRIPT_PATH}, "quire-bind: no reader written"},
      {{"--extract", P("r"), "-o", "-"}, "quire-bind: no image written"},
      {{"--extract", P("r"), "--source", "-o", "-"}, "quire-bind: no source written"}};
  for (const Case& c : cases) {
    const Result r = Run(QUIRE_BIND_PATH, c.args, {"", false, P("full")});
    EXPECT_EQ(r.status, 1) << c.last;
    EXPECT_EQ(r.err,
              "quire-bind: error: cannot write to standard output: No space left on device\n" +
                  c.last + "\n");
  }
}

// --- The formats ----------------------------------------------------------

TEST_F(BindCli, TheFormatIsChosenByOptionNameOrFirstLineAndVerboseSaysWhy) {
  WriteText(P("notes.qs"), "@label x\n**bold** text\n");
  WriteText(P("notes.txt"), "**as** written \\q\n@label too\n");
  WriteText(P("plain.qm"), "**b**\n");
  struct Case {
    std::vector<std::string> args;
    std::string verbose;  // the line -v writes first
    std::string lines;    // what the reader holds, styles dropped
  };
  const Case cases[] = {
      {{P("notes.qs")},
       P("notes.qs") + " is read as the manuscript source format: its first line that is not "
                       "blank, line 1, is the directive @label",
       "bold text\n"},
      {{P("notes.txt")},
       P("notes.txt") + " is read as plain text: its first line that is not blank, line 1, is no "
                        "directive",
       "**as** written \\q\n@label too\n"},
      {{P("notes.qs"), "--format", "text"},
       P("notes.qs") + " is read as plain text: --format names it",
       "@label x\n**bold** text\n"},
      {{P("plain.qm")},
       P("plain.qm") + " is read as the manuscript source format: its name ends in .qm",
       "b\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"-o", "", "--viewer", PRINT_MANUSCRIPT_PATH, "-v"}) args.emplace_back(a);
    args[args.size() - 4] = P("reader");
    const Result r = Bind(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quire-bind: " + c.verbose);
    EXPECT_NE(r.err.find("quire-bind: "), r.err.rfind("quire-bind: "))
        << "-v sums up what was bound: " << r.err;
    EXPECT_EQ(Run(P("reader"), {}).out, c.lines) << c.args[0];
  }
}

// Standard input has no name: a piped README is told as Markdown by what
// it holds, -v says which line, and --format still decides over it.
TEST_F(BindCli, MarkdownOnStandardInputIsToldByItsContent) {
  WriteText(P("README.md"), "Intro\n\n# Quire\n\nA *small* reader.\n");
  WriteText(P("build.sh"), "#!/bin/sh\n\n# build it\n\nmake\n");
  struct Case {
    std::string input;
    std::vector<std::string> format;
    std::string verbose;  // the line -v writes first
    std::string lines;    // what the reader holds
  };
  const Case cases[] = {
      {P("README.md"),
       {},
       "<stdin> is read as Markdown: line 3 is a heading",
       "Intro\n\nQuire\n\nA small reader.\n"},
      {P("README.md"),
       {"--format", "text"},
       "<stdin> is read as plain text: --format names it",
       "Intro\n\n# Quire\n\nA *small* reader.\n"},
      {P("build.sh"),
       {},
       "<stdin> is read as plain text: its first line that is not blank, line 1, is no "
       "directive, and nothing in it is plainly Markdown",
       "#!/bin/sh\n\n# build it\n\nmake\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-", "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH, "-v"};
    args.insert(args.end(), c.format.begin(), c.format.end());
    const Result r = Run(QUIRE_BIND_PATH, args, {c.input});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quire-bind: " + c.verbose);
    EXPECT_EQ(Run(P("r"), {}).out, c.lines) << c.verbose;
  }
}

// What a README's HTML held that shows nothing, -v counts, once for the
// file; without -v, or with nothing dropped, nothing is said of it.
TEST_F(BindCli, VerboseCountsWhatTheHtmlDropped) {
  WriteText(P("README.md"),
            "<!--introduced_in=v0.10.0-->\n\n# Tool\n\n<a name=\"usage\" />\n\n"
            "Press <kbd>Ctrl</kbd>+<kbd>C</kbd> <!-- inline --> <a id=\"x\"></a>now.\n\n"
            "<script>\nalert(1)\n</script>\n\n<!-- YAML\nadded: v1\n-->\n");
  WriteText(P("plain.md"), "# Tool\n\nPress <kbd>Ctrl</kbd>+<kbd>C</kbd> now.\n");
  const std::string note =
      "quire-bind: " + P("README.md") + ": dropped 3 HTML comments, 2 anchors, 1 script\n";
  const struct {
    std::string file;
    bool verbose;
    bool noted;
  } cases[] = {{"README.md", true, true}, {"README.md", false, false}, {"plain.md", true, false}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {P(c.file), "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH};
    if (c.verbose) args.emplace_back("-v");
    const Result r = Bind(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(note) != std::string::npos, c.noted) << r.err;
    EXPECT_EQ(r.err.find("dropped") != std::string::npos, c.noted) << r.err;
    EXPECT_EQ(Run(P("r"), {}).out, "Tool\n\nPress Ctrl+C now.\n") << c.file;
  }
}

TEST_F(BindCli, LabelAndMarginFromTheCommandLine) {
  WriteText(P("notes.txt"), "plain\n");
  WriteText(P("s.qs"), "@label Old\n@margin 3\nsource\n");
  const auto header = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    for (const char* a : {"-o", "", "--viewer", PRINT_MANUSCRIPT_PATH}) all.emplace_back(a);
    all[all.size() - 3] = P("reader");
    const Result r = Bind(all);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bind({"--extract", P("reader"), "-o", P("image")}).status, 0);
    const std::string bytes = ReadText(P("image"));
    Image image(bytes.begin(), bytes.end());
    const m::Manuscript ms = ManuscriptOver(image);
    return std::pair{ms.BarLabel(), static_cast<int>(ms.LeftMargin())};
  };
  EXPECT_EQ(header({P("notes.txt")}), (std::pair<std::string, int>{"notes.txt", 0}));
  EXPECT_EQ(header({P("notes.txt"), "--label", "My notes", "--margin", "4"}),
            (std::pair<std::string, int>{"My notes", 4}));
  EXPECT_EQ(header({P("s.qs"), "--label", "New"}), (std::pair<std::string, int>{"New", 3}));
  // A source keeps the margin it sets.
  const Result r =
      Bind({P("s.qs"), "-o", P("other"), "--viewer", PRINT_MANUSCRIPT_PATH, "--margin", "4"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--margin goes with Markdown and plain text"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(P("other")));
}

// A text that is no source, read as one: the errors stop after twenty with
// a total, and the line after them says what to do.
TEST_F(BindCli, ASourceThatFailsOnMarkupSuggestsPlainText) {
  std::string text = "@# notes on Windows paths\n";
  for (int i = 1; i <= 30; ++i) text += "C:\\Users\\quire" + std::to_string(i) + "\n";
  WriteText(P("paths"), text);
  const Result r = Bind({P("paths"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.err.size();) {
    const std::size_t end = r.err.find('\n', at);
    lines.push_back(r.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 23u) << r.err;
  EXPECT_EQ(lines[0],
            P("paths") +
                ":2:9: error: unknown escape: a backslash goes before \\, *, _ or @, or is one of "
                "\\B \\b \\I \\i \\U \\u \\C \\c \\H \\h \\X \\x \\L \\l \\M \\t");
  EXPECT_EQ(lines[20], "\u2026 and 10 more errors");
  EXPECT_EQ(lines[21], "quire-bind: " + P("paths") +
                           " was read as a manuscript source (its first line that is not "
                           "blank, line 1, is the directive @#); to show it as written, with no "
                           "markup or directives, "
                           "bind it with --format text");
  EXPECT_EQ(lines[22], "quire-bind: no reader written");
  EXPECT_FALSE(fs::exists(P("reader")));
  const Result text_format =
      Bind({P("paths"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH, "--format", "text"});
  EXPECT_EQ(text_format.status, 0) << text_format.err;
  EXPECT_EQ(Run(P("reader"), {}).out, text);
}

// --- Texts nobody here wrote ------------------------------------------------

// Documentation the build's own dependencies install (scripts/bootstrap),
// found at test time; a file that is absent here is skipped. Packed files
// are unpacked first, under their names without ".gz", so that quire-bind
// chooses the format by the name and the first line as it would for a user.
struct RealFile {
  const char* path;
  bool fits;  // false: more than a reader holds
};

constexpr RealFile kRealFiles[] = {
    {"/usr/src/googletest/googletest/README.md", true},  // headings of the third level only
    {"/usr/src/googletest/googlemock/README.md", true},
    {"/usr/share/doc/libbenchmark-dev/README.md.gz", true},
    {"/usr/share/doc/man-db/README.md.gz", true},
    {"/usr/share/doc/man-db/NEWS.md.gz", true},  // more headings than a menu holds
    {FIXTURES_PATH "/readme.md", true},
    {"/usr/share/doc/make/NEWS.gz", true},  // form feeds between versions, two Latin-1 bytes
    {"/usr/share/doc/make/README.gz", true},
    {"/usr/share/doc/make/ABOUT-NLS.gz", true},
    {"/usr/share/doc/man-db/FAQ", true},
    {"/usr/share/doc/man-db/man-db-manual.txt.gz",
     true},  // grotty's escape sequences and overstriking
    {"/usr/share/doc/pkg-config/changelog.gz", true},
    {"/usr/share/doc/make/changelog.gz", false},
    {FIXTURES_PATH "/manpage.txt", true},
};

class RealFiles : public BindCli, public ::testing::WithParamInterface<RealFile> {
 protected:
  // The file as a user would have it, in the test's directory; empty when
  // the system has none.
  std::string Unpacked(const std::string& path) {
    if (!fs::exists(path)) return "";
    std::string name = fs::path(path).filename().string();
    if (!name.ends_with(".gz")) {
      fs::copy_file(path, P(name));
      return P(name);
    }
    name.resize(name.size() - 3);
    for (const char* gzip : {"/usr/bin/gzip", "/bin/gzip"}) {
      if (!fs::exists(gzip)) continue;
      const Result r = Run(gzip, {"-dc", path});
      EXPECT_EQ(r.status, 0) << r.err;
      WriteText(P(name), r.out);
      return P(name);
    }
    ADD_FAILURE() << "no gzip to unpack " << path;
    return "";
  }

  std::string ImageOf(const std::string& reader) {
    EXPECT_EQ(Bind({"--extract", reader, "-o", P("image")}).status, 0);
    return ReadText(P("image"));
  }
};

// The sections a plain text has by its form feeds: the first page, then
// each page that holds a line that is not blank, titled by that line.
std::vector<std::string> PagesOf(const std::string& text) {
  std::vector<std::string> titles;
  bool first_page = true, pending = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\n\f", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && (pending || (first_page && titles.empty()))) {
      titles.push_back(first_page ? ""
                                  : line.substr(first, line.find_last_not_of(" \t") + 1 - first));
      pending = false;
    }
    if (end < text.size() && text[end] == '\f') {
      first_page = false;
      pending = true;
    }
    at = end + 1;
  }
  return titles;
}

// The sections a Markdown document has by its headings of levels 1 and 2
// (# and ##, or underlined with = and -) outside code blocks and front
// matter; past what a menu holds, those of level 2 give way first. A
// document without them is one section, titled by its file name (given as
// "").
std::vector<std::string> HeadingsOf(const std::string& text) {
  std::vector<std::pair<int, std::string>> headings;
  std::string fence;      // the open fence's marker, empty outside one
  std::string paragraph;  // the line before, when it can be underlined
  const auto underline = [](const std::string& rest, char c) {
    const std::size_t end = rest.find_first_not_of(c);
    return !rest.empty() && rest[0] == c &&
           (end == std::string::npos || rest.find_first_not_of(' ', end) == std::string::npos);
  };
  const auto list_item = [](const std::string& rest) {
    if (rest.size() >= 2 && (rest[0] == '*' || rest[0] == '-' || rest[0] == '+') && rest[1] == ' ')
      return true;
    const std::size_t digits = rest.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string::npos && digits + 1 < rest.size() &&
           (rest[digits] == '.' || rest[digits] == ')') && rest[digits + 1] == ' ';
  };
  bool front_matter = text.starts_with("---\n");
  std::size_t at = front_matter ? 4 : 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (front_matter) {
      front_matter = line != "---" && line != "...";
      continue;
    }
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string rest = line.substr(indent);
    std::string before;
    std::swap(before, paragraph);
    if (indent > 3) continue;
    if (fence.empty() && !before.empty() && (underline(rest, '=') || underline(rest, '-'))) {
      headings.emplace_back(rest[0] == '=' ? 1 : 2, before);
      continue;
    }
    if (rest.starts_with("```") || rest.starts_with("~~~")) {
      const std::string marker = rest.substr(0, rest.find_first_not_of(rest[0]));
      if (fence.empty()) {
        fence = marker;
      } else if (marker[0] == fence[0] && marker.size() >= fence.size() &&
                 rest.find_first_not_of(" ", marker.size()) == std::string::npos) {
        fence.clear();
      }
      continue;
    }
    if (!fence.empty()) continue;
    if (!rest.starts_with('#')) {
      if (!rest.empty() && !list_item(rest) && !rest.starts_with('>')) {
        paragraph = rest;
        while (!paragraph.empty() && paragraph.back() == ' ') paragraph.pop_back();
      }
      continue;
    }
    const std::size_t level = rest.find_first_not_of('#');
    if (level > 2 || (level < rest.size() && rest[level] != ' ')) continue;
    std::string title = rest.substr(std::min(level, rest.size()));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    const std::size_t closing = title.find_last_not_of('#');
    if (closing != std::string::npos && closing + 1 < title.size() && title[closing] == ' ')
      title.resize(closing);
    const std::size_t first = title.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    title = title.substr(first, title.find_last_not_of(' ') + 1 - first);
    headings.emplace_back(static_cast<int>(level), title);
  }
  std::vector<std::string> titles;
  const auto level = [&](int wanted) {
    for (const auto& [l, title] : headings)
      if (l == wanted) titles.push_back(title);
  };
  if (headings.size() <= static_cast<std::size_t>(m::kMaxTitles)) {
    for (const auto& heading : headings) titles.push_back(heading.second);
  } else {
    level(1);
    if (titles.empty()) level(2);
    titles.resize(std::min<std::size_t>(titles.size(), m::kMaxTitles));
  }
  if (titles.empty()) titles.emplace_back();
  return titles;
}

TEST_P(RealFiles, BindWithTheirSectionsAndRoundTripThroughTheirSource) {
  const RealFile& file = GetParam();
  const std::string path = Unpacked(file.path);
  if (path.empty()) GTEST_SKIP() << file.path << " is not on this system";
  const Result bound =
      Bind({path, "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH, "--store", "classic"});
  if (!file.fits) {
    EXPECT_EQ(bound.status, 1);
    EXPECT_NE(bound.err.find(": the text needs "), std::string::npos) << bound.err;
    EXPECT_NE(bound.err.find(" bytes; a reader holds 64 512: shorten it by about "),
              std::string::npos)
        << bound.err;
    EXPECT_FALSE(fs::exists(P("reader")));
    return;
  }
  ASSERT_EQ(bound.status, 0) << bound.err;
  const std::string image = ImageOf(P("reader"));
  Image copy(image.begin(), image.end());
  const m::Manuscript ms = ManuscriptOver(copy);

  // Its sections are its headings, or its pages.
  const bool markdown = path.ends_with(".md");
  const std::string text = ReadText(path);
  const std::vector<std::string> titles = markdown ? HeadingsOf(text) : PagesOf(text);
  ASSERT_EQ(ms.StartCount(), std::min<std::size_t>(titles.size(), m::kMaxSections));
  ASSERT_EQ(ms.TitleCount(), std::min<std::size_t>(titles.size(), m::kMaxTitles));
  for (int k = 1; k <= ms.TitleCount(); ++k) {
    const std::string& title = titles[static_cast<std::size_t>(k - 1)];
    // Titles that quire-bind changes (a character replaced, a tab expanded,
    // Markdown's inline markup) are left to the tests of those.
    const bool as_written = !title.empty() && std::all_of(title.begin(), title.end(), [&](char c) {
      return c >= ' ' && c < 0x7F && c != '~' &&
             (!markdown || std::isalnum(static_cast<unsigned char>(c)) ||
              std::string_view(" .,:;()'/-?!").find(c) != std::string_view::npos);
    });
    if (as_written) {
      EXPECT_EQ(ms.SectionTitle(k), title.substr(0, m::kTitleCapacity)) << "section " << k;
    }
  }

  // What --extract --source writes binds to the same manuscript.
  ASSERT_EQ(Bind({"--extract", P("reader"), "--source", "-o", P("source")}).status, 0);
  const Result again = Bind({P("source"), "-o", P("again"), "--viewer", PRINT_MANUSCRIPT_PATH});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(ImageOf(P("again")) == image)
      << "the source of " << file.path << " binds to another manuscript";
}

INSTANTIATE_TEST_SUITE_P(Installed, RealFiles, ::testing::ValuesIn(kRealFiles),
                         [](const ::testing::TestParamInfo<RealFile>& param_info) {
                           std::string name =
                               fs::path(param_info.param.path).parent_path().filename().string() +
                               "_" + fs::path(param_info.param.path).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// quire-bind where the system cannot say where the program is: a mount
// namespace with an empty /proc. Only root may make one.
TEST_F(BindCli, WithoutProcTheWorkingDirectoryIsNoPlaceToLook) {
  fs::copy_file(PRINT_MANUSCRIPT_PATH, P("quire"));
  WriteText(P("s.qs"), "x\n");
  const fs::path err = dir_ / ".stderr";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    constexpr int kCannot = 77;
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || chdir(dir_.c_str()) != 0) {
      _exit(kCannot);
    }
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(kCannot);
    char path[] = "PATH=/nonexistent";
    char* env[] = {path, nullptr};
    execle(QUIRE_BIND_PATH, QUIRE_BIND_PATH, "s.qs", "-o", "out", static_cast<char*>(nullptr), env);
    _exit(kCannot);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here (needs root)";
  const std::string message = ReadText(err);
  EXPECT_EQ(WEXITSTATUS(status), 1) << message;
  EXPECT_NE(message.find("no reader program quire found"), std::string::npos) << message;
  EXPECT_EQ(message.find("./quire"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(P("out"))) << "the quire in the working directory was taken";
}

TEST_F(BindCli, VersionIsLikeTheReaders) {
  const Result r = Bind({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("quire-bind ") + QUIRE_PROJECT_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// The source format switches every style off at a line's end, so a style
// that runs across a line break in the source comes out inverted on the
// screen: on at the end of the first line, off where the second one meant
// it to end.
TEST_F(BindCli, TheGuideEndsEveryStyleOnTheLineItBegins) {
  ASSERT_EQ(Bind({GUIDE_PATH, "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  const std::string bytes = ReadText(P("i"));
  Image image(bytes.begin(), bytes.end());
  const m::Manuscript ms = ManuscriptOver(image);
  struct Style {
    char on, off;
    const char* name;
  };
  constexpr Style kStyles[] = {{m::kBoldOn, m::kBoldOff, "bold"},
                               {m::kItalicOn, m::kItalicOff, "italic"},
                               {m::kUnderlineOn, m::kUnderlineOff, "underline"}};
  for (int n = 1; n <= ms.LineCount(); ++n) {
    const std::string line = m::PlainLine(ms, n, true);
    for (const Style& style : kStyles) {
      const std::size_t on = line.rfind(style.on);
      const std::size_t off = line.rfind(style.off);
      EXPECT_TRUE(on == std::string::npos || (off != std::string::npos && off > on))
          << "line " << n << " leaves " << style.name << " on: " << m::PlainLine(ms, n, false);
    }
  }
}

// What the guide promises about the dialogues, each as the reader does it
// (the test named beside each statement holds the behaviour).
TEST_F(BindCli, TheGuideTellsWhatTheReaderDoes) {
  ASSERT_EQ(Bind({GUIDE_PATH, "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  const std::string bytes = ReadText(P("i"));
  Image image(bytes.begin(), bytes.end());
  const m::Manuscript ms = ManuscriptOver(image);
  // A section's text as one paragraph: its lines joined, blanks run together.
  const auto section_text = [&](std::string_view title) {
    std::string text;
    for (int k = 1; k <= ms.TitleCount(); ++k) {
      if (ms.SectionTitle(k).rfind(title, 0) != 0) continue;
      const int last = k < ms.StartCount() ? ms.SectionStart(k + 1) - 1 : ms.LineCount();
      for (int n = ms.SectionStart(k); n <= last; ++n) {
        for (char c : m::PlainLine(ms, n, false) + " ") {
          if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
        }
      }
    }
    return text;
  };
  struct Promise {
    const char* section;
    const char* statement;
  };
  constexpr Promise kPromises[] = {
      // FieldChars.AreEveryCharacterButControlsTildeAndDelete, TypedCharacters.*
      {"Finding text",
       "It beeps at a character no manuscript can hold (the euro sign, a Cyrillic letter) and "
       "leaves it out."},
      // OverwriteTest.AsksBeforeReplacing
      {"Sending to a file", "Y or Enter replaces it; N or Esc leaves it alone and writes nothing."},
      // SendToFile.EscDuringTheWritingLeavesNoFile, SendToFile.EscDuringTheWritingKeepsTheOldFile
      {"Sending to a file",
       "Esc stops the writing half-way and keeps nothing of it: no new file is left behind, and a "
       "file that had the name stays as it was."},
      // ReaderPlainText.ThroughAPipeAsTheScreenShowsIt
      {"Sending to a file",
       "When the reader's output goes to a pipe or a file instead of a terminal, as with man, it "
       "shows no "
       "screen: it writes the whole manuscript as plain UTF-8 text and ends."},
      // Printing.TheHeaderOfPageTwelve
      {"Printing", "Every page starts with a header that holds its page number."},
  };
  for (const Promise& p : kPromises) {
    const std::string text = section_text(p.section);
    ASSERT_FALSE(text.empty()) << "no section " << p.section;
    EXPECT_NE(text.find(p.statement), std::string::npos) << p.section << ": " << p.statement;
  }
}

}  // namespace
}  // namespace quire::bind

// quire-bind as a user runs it: real binaries, real files, exit codes and
// messages. The reader here is print_manuscript, which prints the lines of
// whatever manuscript is bound into it.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "manuscript/line_decoder.h"
#include "source_format.h"

// POSIX leaves this declaration to the program. Run passes it on so that the child gets the test's
// own environment.
extern char** environ;

namespace quire::bind {
namespace {

namespace fs = std::filesystem;
namespace m = quire::manuscript;

// What one finished program left behind. A status of -1 means it could not be started, which no
// exit code or signal can give.
struct Result {
  int status = -1;
  std::string out, err;
};

// Reads the bytes unchanged, zeros included. A file that cannot be opened reads as empty text, so
// a test comparing two files also has to know that one of them has content.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream closes on return, so a program started next sees the
// whole text.
void WriteText(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Gives each test an empty directory of its own and runs programs as child processes, with their
// output caught in files there.
class BindCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests apart when several processes run them
    // at once.
    dir_ = fs::temp_directory_path() / ("quire-bind-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the program with the arguments, waits for its end and returns its status and both
  // outputs. The program is given as a path; PATH is not searched. Output goes to files, not
  // pipes, so a child that writes a lot cannot block while the test waits for it.
  Result Run(const std::string& program, const std::vector<std::string>& args) {
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only; the test's own output stays where it was.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the call. The casts are there
    // because posix_spawn takes pointers to non-const char, and the list must end in a null
    // pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    // posix_spawn returns an error number, not -1, so 0 is its only success.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      // The child has to end before its output files are read, or they could be incomplete.
      waitpid(pid, &status, 0);
      // A death by signal is reported as a shell does it: signal 11 becomes 139, so a crash is not
      // taken for an ordinary refusal with status 1.
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadText(out);
    r.err = ReadText(err);
    // Removed so that the captures do not show up in Listing.
    fs::remove(out);
    fs::remove(err);
    return r;
  }
  Result Bind(const std::vector<std::string>& args) { return Run(QUIRE_BIND_PATH, args); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  // Files in the directory, apart from those the test itself wrote.
  std::vector<std::string> Listing() const {
    // Holds the name of every entry directly in the directory, the test's own input files too. The
    // names are sorted because a directory is read in no fixed order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(BindCli, HelpDescribesEveryOption) {
  const Result r = Bind({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"-o", "--viewer", "--image", "--extract", "--source", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(BindCli, AnUnboundReaderSaysSo) {
  const Result r = Run(PRINT_MANUSCRIPT_PATH, {});
  // Having no manuscript is a normal state for the reader, so it still exits with 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("No manuscript is bound into this reader"), std::string::npos) << r.out;
}

TEST_F(BindCli, EachCopyReadsItsOwnManuscript) {
  // The source has what the bound text must not show as written: a directive line, style marks and
  // a tab. The output expected below has no line for the directive, no asterisks, and eight blanks
  // for the tab.
  WriteText(P("a.qs"), "@section First\nAlpha **one**\n\tindented\n");
  // This source is UTF-8 and the reader prints code page 437: é comes out as byte 82, and the
  // three box characters as C9, CD and BB, in hexadecimal.
  WriteText(P("b.qs"), "@packing off\nBeta the other\nCafé ╔═╗\n");
  // Fatal on failure, since the runs below need the reader this makes.
  ASSERT_EQ(Bind({P("a.qs"), "-o", P("reader-a"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({P("b.qs"), "-o", P("reader-b"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  EXPECT_EQ(Run(P("reader-a"), {}).out, "Alpha one\n        indented\n");
  EXPECT_EQ(Run(P("reader-b"), {}).out, "Beta the other\nCaf\x82 \xC9\xCD\xBB\n");
  // A bound reader can be bound again: its section is replaced, not added to.
  ASSERT_EQ(Bind({P("b.qs"), "-o", P("reader-ab"), "--viewer", P("reader-a")}).status, 0);
  EXPECT_EQ(Run(P("reader-ab"), {}).out, "Beta the other\nCaf\x82 \xC9\xCD\xBB\n");
  // Binding must leave the new file executable for its owner, or it could not be run as a program.
  EXPECT_EQ(fs::status(P("reader-a")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST_F(BindCli, TheDefaultViewerIsTheQuireBesideTheTool) {
  // Both programs are copied into one directory, the reader under the name quire, and the copied
  // tool is run without --viewer. It can then only succeed by looking beside itself. copy_file
  // carries the permission bits over, so the copies can be run.
  fs::copy_file(QUIRE_BIND_PATH, P("quire-bind"));
  fs::copy_file(PRINT_MANUSCRIPT_PATH, P("quire"));
  WriteText(P("s.qs"), "beside\n");
  const Result r = Run(P("quire-bind"), {P("s.qs"), "-o", P("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run(P("out"), {}).out, "beside\n");
}

TEST_F(BindCli, AnErrorNamesLineAndColumnAndWritesNothing) {
  WriteText(P("bad.qs"), "fine\nab~c\n");
  // The output name is already taken, which lets the test see that a failed run leaves the old
  // file alone.
  WriteText(P("reader"), "old");
  const Result r = Bind({P("bad.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_NE(r.status, 0);
  // Lines and columns count from 1: in "ab~c" on the second line the tilde is at 2:3. The whole of
  // stderr is compared, so no further message may follow.
  EXPECT_EQ(r.err, P("bad.qs") + ":2:3: a tilde cannot be shown by the reader\n");
  EXPECT_EQ(ReadText(P("reader")), "old");
  // Exactly the two files written above remain, so no partly written output stays behind either.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.qs", "reader"}));
}

TEST_F(BindCli, AWideLineWarnsAndStillBinds) {
  WriteText(P("w.qs"), "@margin 10\n" + std::string(71, 'w') + "\n");
  const Result r = Bind({P("w.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, P("w.qs") + ":2: warning: the line is 71 columns wide; 70 fit beside the left margin\n");
  EXPECT_TRUE(fs::exists(P("reader")));
}

TEST_F(BindCli, RefusesWhatIsNotAReader) {
  WriteText(P("s.qs"), "x\n");
  WriteText(P("text"), "plain text, not a program");
  std::string elf32(64, '\0');
  // These six bytes are the ELF mark, the class byte 1 for 32-bit and the byte for little-endian
  // data, so the file passes as ELF and fails on its class. The literal is split after \x7F
  // because the E that follows is a hexadecimal digit and would be taken into the escape.
  elf32.replace(0, 6, "\x7F" "ELF\x01\x01");
  WriteText(P("elf32"), elf32);
  struct Case { std::string viewer, message; };
  // The tool itself serves as the third case: a real executable that has no section to bind into.
  const Case cases[] = {{P("text"), "not an ELF executable"},
                        {P("elf32"), "not a 64-bit ELF file"},
                        {QUIRE_BIND_PATH, "no .manuscript section"},
                        {P("missing"), "cannot open"}};
  for (const Case& c : cases) {
    const Result r = Bind({P("s.qs"), "-o", P("reader"), "--viewer", c.viewer});
    EXPECT_EQ(r.status, 1) << c.viewer;
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the message begins with the viewer's path.
    EXPECT_EQ(r.err.rfind(c.viewer + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // All cases share one output name, so this is checked in each round, before the next could
    // hide a leftover.
    EXPECT_FALSE(fs::exists(P("reader"))) << c.viewer;
  }
}

TEST_F(BindCli, ABadImageIsRefusedNamingTheField) {
  WriteText(P("s.qs"), "@section A\nx\n");
  ASSERT_EQ(Bind({P("s.qs"), "-o", P("reader"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("reader"), "-o", P("image")}).status, 0);
  std::string image = ReadText(P("image"));
  ASSERT_EQ(image.size(), m::kImageSize);
  // The source has one section and one title. Raising the title count to 2 leaves one title
  // without a section, a fault that the tool has to find in an image it did not make itself.
  image[m::offset::kTitleCount] = 2;
  WriteText(P("image"), image);
  const Result r = Bind({"--image", P("image"), "-o", P("reader2"), "--viewer", PRINT_MANUSCRIPT_PATH});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, P("image") + ": TitleCount is 2, must not exceed StartCount 1\n");
  EXPECT_FALSE(fs::exists(P("reader2")));
  WriteText(P("short"), "too short");
  EXPECT_NE(Bind({"--image", P("short"), "-o", P("reader2"), "--viewer", PRINT_MANUSCRIPT_PATH}).err.find("101458"),
            std::string::npos);
}

TEST_F(BindCli, UsageMistakesExplainThemselves) {
  struct Case { std::vector<std::string> args; std::string message; };
  // Each message is about the arguments alone; none of the files they name exists in the test.
  const Case cases[] = {{{}, "nothing to do"},
                        {{"s.qs"}, "-o names the file"},
                        {{"s.qs", "--image", "i", "-o", "x"}, "only one of"},
                        {{"s.qs", "-o", "x", "--source"}, "--source goes with --extract"},
                        {{"--frobnicate"}, "unknown option --frobnicate"}};
  for (const Case& c : cases) {
    const Result r = Bind(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The guide, bound; its image bound again; its source extracted and bound
// again: all one manuscript, byte for byte.
TEST_F(BindCli, TheGuideSurvivesImageAndSourceRoundTrips) {
  // The chain runs from the guide to r1 and its image i1, from i1 to r2, and from r2 both to its
  // image i2 and to its source s2, which is bound as r3 and gives i3.
  const Result first = Bind({GUIDE_PATH, "-o", P("r1"), "--viewer", PRINT_MANUSCRIPT_PATH});
  ASSERT_EQ(first.status, 0) << first.err;
  // An empty stderr means no line drew a width warning.
  EXPECT_EQ(first.err, "") << "the guide must fit the screen";
  ASSERT_EQ(Bind({"--extract", P("r1"), "-o", P("i1")}).status, 0);
  ASSERT_EQ(Bind({"--image", P("i1"), "-o", P("r2"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r2"), "-o", P("i2")}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r2"), "--source", "-o", P("s2")}).status, 0);
  const Result third = Bind({P("s2"), "-o", P("r3"), "--viewer", PRINT_MANUSCRIPT_PATH});
  ASSERT_EQ(third.status, 0) << third.err;
  ASSERT_EQ(Bind({"--extract", P("r3"), "-o", P("i3")}).status, 0);
  const std::string i1 = ReadText(P("i1"));
  // Files that could not be read would compare as equal empty texts below; the size rules that
  // out.
  EXPECT_EQ(i1.size(), m::kImageSize);
  // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing whole binary
  // files.
  EXPECT_TRUE(i1 == ReadText(P("i2")));
  EXPECT_TRUE(i1 == ReadText(P("i3")));
  // The complete executables must agree, not just the manuscripts in them.
  EXPECT_TRUE(ReadText(P("r1")) == ReadText(P("r3")));
  EXPECT_EQ(Run(P("r1"), {}).out, Run(P("r3"), {}).out);
}

TEST_F(BindCli, TheGuideHasWhatTheReaderShows) {
  ASSERT_EQ(Bind({GUIDE_PATH, "-o", P("r"), "--viewer", PRINT_MANUSCRIPT_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("i")}).status, 0);
  const std::string bytes = ReadText(P("i"));
  // The manuscript reads from these bytes, so they must outlive it.
  Image image(bytes.begin(), bytes.end());
  const m::Manuscript ms = ManuscriptOver(image);
  EXPECT_GE(ms.TitleCount(), 6);
  EXPECT_GE(ms.InfoCount(), 1);
  EXPECT_EQ(ms.OutputOptions(), 3);
  EXPECT_GE(ms.LineCount(), 150);
  EXPECT_LE(ms.LineCount(), 300);
  std::string all;
  // With true, PlainLine leaves the style codes in the text, and the loop below looks for them.
  // Lines are numbered from 1.
  for (int n = 1; n <= ms.LineCount(); ++n) all += m::PlainLine(ms, n, true) + "\n";
  // The plus turns the code into a number for the message, as the character itself is a control
  // code.
  for (char code : {m::kBoldOn, m::kItalicOn, m::kUnderlineOn}) EXPECT_NE(all.find(code), std::string::npos) << +code;
  // The corners and edges of a single-line box in code page 437.
  for (const char* box : {"\xDA", "\xC4", "\xBF", "\xB3", "\xC0", "\xD9"}) EXPECT_NE(all.find(box), std::string::npos);
  // Bytes 82 and 8A are é and è in code page 437; either one will do.
  EXPECT_TRUE(all.find('\x82') != std::string::npos || all.find('\x8A') != std::string::npos) << "no accented letter";
  for (const char* word : {"PgUp", "Ctrl-PgDn", "Shift-Tab", "Alt-C", "QUIRE_PRINTER", "/dev/lp0", "quire-bind"})
    EXPECT_NE(all.find(word), std::string::npos) << word;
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
      // Comparing the last code of each kind is enough: a line that goes on, off and on again has
      // its last "on" after its last "off" and fails, while a line without "on" passes whatever
      // else it holds.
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
      // Matches the beginning of the title, so the caller may give a shortened one. If several
      // titles match, their texts are joined.
      if (ms.SectionTitle(k).rfind(title, 0) != 0) continue;
      const int last = k < ms.StartCount() ? ms.SectionStart(k + 1) - 1 : ms.LineCount();
      for (int n = ms.SectionStart(k); n <= last; ++n) {
        // The blank added here separates a line's last word from the next line's first.
        for (char c : m::PlainLine(ms, n, false) + " ") {
          // Drops leading blanks and all but the first of a run, so a statement is found wherever
          // the guide breaks or indents its lines.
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
      // FieldChars.AreBlankToRightBrace
      {"Finding text", "Accented letters and line drawing cannot be typed into it"},
      // OverwriteTest.AsksBeforeReplacing
      {"Sending to a file", "Y or Enter replaces it; N or Esc leaves it alone and writes nothing."},
      // SendToFile.EscDuringTheWritingLeavesNoFile, SendToFile.EscDuringTheWritingKeepsTheOldFile
      {"Sending to a file",
       "Esc stops the writing half-way and keeps nothing of it: no new file is left behind, and a "
       "file that had the name stays as it was."},
      // Printing.TheHeaderOfPageTwelve
      {"Printing", "Every page starts with a header that holds its page number."},
  };
  for (const Promise& p : kPromises) {
    const std::string text = section_text(p.section);
    // Keeps a renamed or missing section apart from one that lacks the statement.
    ASSERT_FALSE(text.empty()) << "no section " << p.section;
    EXPECT_NE(text.find(p.statement), std::string::npos) << p.section << ": " << p.statement;
  }
}

}  // namespace
}  // namespace quire::bind

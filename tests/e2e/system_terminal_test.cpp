// The reader in whatever system and terminal it is copied to: a terminal
// type the database lacks, no TERM, a terminal that cannot address the
// cursor, a root file system with nothing in it but the reader, a locale
// in another character set; and the mouse wheel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "basic_screens.h"
#include "cell_looks.h"
#include "expected_screen.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

namespace fs = std::filesystem;

// The basic reader, what it says on standard error kept apart.
PtyOptions BasicWithStderr() {
  PtyOptions run = BasicReader();
  run.capture_stderr = true;
  return run;
}

// What the reader says on standard error about the type it used.
std::string Notice(std::string_view program, std::string_view text) {
  return text.empty() ? "" : std::string(program) + ": " + std::string(text) + "\n";
}

// The refusal names the way to read the text all the same, under the name
// the reader was run by.
std::string CannotShow(std::string_view program, std::string_view term) {
  return std::string(program) + ": this terminal (TERM=" + std::string(term) +
         ") cannot show a full-screen reader; to read the text as plain text: " +
         std::string(program) + " | less\n";
}

// Shows the first page as `want`, says nothing while it runs, and gives the
// terminal back on Q; returns what it said on standard error.
std::string FirstPageThenQuit(const PtyOptions& run, const ExpectedScreen& want, Depth depth) {
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, want, depth));
  EXPECT_EQ(t->ErrorOutput(), "") << "said something while it ran";
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
  return t->ErrorOutput();
}

// --- TERM on this machine ---------------------------------------------------

struct TermCase {
  const char* name;
  std::optional<std::string> term;  // none: unset
  std::string notice;
};

class SystemTerm : public ::testing::TestWithParam<TermCase> {};

TEST_P(SystemTerm, RunsOnTheClosestTypeAndSaysWhichAfterwards) {
  PtyOptions run = BasicWithStderr();
  run.term = GetParam().term;
  EXPECT_EQ(FirstPageThenQuit(run, BasicScreen(), Depth::kSixteen),
            Notice(run.argv[0], GetParam().notice));
}

INSTANTIATE_TEST_SUITE_P(
    Types, SystemTerm,
    ::testing::Values(
        TermCase{"Known", "xterm-256color", ""},
        TermCase{"UnknownXtermLike", "xterm-quire-test",
                 "TERM=xterm-quire-test is not known here; used xterm-256color"},
        TermCase{"UnknownMultiplexer", "tmux-quire-test",
                 "TERM=tmux-quire-test is not known here; used screen-256color"},
        TermCase{"UnknownOther", "quire-test-terminal",
                 "TERM=quire-test-terminal is not known here; used xterm-256color"},
        // TERM is outside input: its escapes must not act on the terminal
        // the notice is written to, nor a TERM of any length flood it.
        TermCase{"WithEscapes", "xterm\033]0;PWNED\a\033[2J",
                 "TERM=xterm\\e]0;PWNED\\x07\\e[2J is not known here; used xterm-256color"},
        TermCase{"Long", std::string(100000, 'x'),
                 "TERM=" + std::string(60, 'x') + "\u2026 is not known here; used xterm-256color"},
        TermCase{"Unset", std::nullopt, "TERM is not set; used xterm-256color"},
        TermCase{"Empty", "", "TERM is not set; used xterm-256color"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Terminals whose entries most hosts lack: where this machine has one it is
// used, else xterm-256color.
class SystemNewerTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemNewerTerminal, ShowsTheFirstPage) {
  PtyOptions run = BasicWithStderr();
  run.term = GetParam();
  const std::string said = FirstPageThenQuit(run, BasicScreen(), Depth::kSixteen);
  if (!said.empty()) {
    EXPECT_EQ(said, Notice(run.argv[0], "TERM=" + std::string(GetParam()) +
                                            " is not known here; used xterm-256color"));
  }
}

INSTANTIATE_TEST_SUITE_P(Types, SystemNewerTerminal,
                         ::testing::Values("xterm-kitty", "foot", "alacritty", "xterm-ghostty",
                                           "wezterm"),
                         [](const auto& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// dumb, a glass teletype without cursor addressing, a hard-copy printer.
struct CannotShowCase {
  const char* term;
  bool hard_copy;
};

class SystemCannotShow : public ::testing::TestWithParam<CannotShowCase> {};

TEST_P(SystemCannotShow, EndsWithStatusTwoBeforeWritingAnything) {
  PtyOptions run = BasicWithStderr();
  run.term = GetParam().term;
  // curses loses the entry of a hard-copy type that it refuses (libtinfo
  // 6.4): the sanitizer build must not count that against the reader.
  if (GetParam().hard_copy) run.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  auto t = StartReader(run);
  EXPECT_TRUE(EndedWith(*t, 2));
  EXPECT_EQ(t->ErrorOutput(), CannotShow(run.argv[0], GetParam().term));
  EXPECT_EQ(t->BytesWritten(), 0u) << t->Output();
}

INSTANTIATE_TEST_SUITE_P(Types, SystemCannotShow,
                         ::testing::Values(CannotShowCase{"dumb", false},
                                           CannotShowCase{"glasstty", false},
                                           CannotShowCase{"lpr", true}),
                         [](const auto& param_info) { return std::string(param_info.param.term); });

// --- The mouse wheel -------------------------------------------------------------

TEST(SystemWheel, TheAlternateScreenTakesTheWheelAsCursorKeysWithoutMouseReporting) {
  auto t = StartAndSettle(BasicWithStderr());
  const std::string& bytes = t->Output();
  const std::size_t screen_up = bytes.find("\033[?1049h");
  const std::size_t wheel_on = bytes.find("\033[?1007h");
  ASSERT_NE(screen_up, std::string::npos);
  ASSERT_NE(wheel_on, std::string::npos) << "the alternate-scroll mode never came on";
  EXPECT_GT(wheel_on, screen_up) << "on before the alternate screen was up";
  EXPECT_TRUE(t->AlternateScrollMode());
  for (const char* reporting :
       {"\033[?9h", "\033[?1000h", "\033[?1002h", "\033[?1003h", "\033[?1006h", "\033[?1015h"}) {
    EXPECT_EQ(bytes.find(reporting), std::string::npos) << "mouse reporting turned on";
  }
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

// What a terminal in alternate-scroll mode sends for the wheel: the cursor
// keys, in the cursor-key mode the reader set (application, after smkx), or
// in normal mode where a terminal ignores that for the wheel. One notch is
// several lines.
struct WheelCase {
  const char* name;
  const char* down;
  const char* up;
};

class SystemWheelScroll : public ::testing::TestWithParam<WheelCase> {};

TEST_P(SystemWheelScroll, MovesTheTextAndTheMenuHighlight) {
  auto t = StartAndSettle(BasicWithStderr());
  for (int i = 0; i < 3; ++i) t->Send(GetParam().down);
  EXPECT_TRUE(Shows(*t, BasicScreen(3)));
  t->Send(GetParam().up);
  EXPECT_TRUE(Shows(*t, BasicScreen(2)));

  PtyOptions menu = MenuReader();
  menu.capture_stderr = true;
  auto m = StartAndSettle(menu, "Use arrow keys or type letters: ");
  // Seventeen titles: the first column's entries on rows 10 to 18 from
  // column 13, the highlighted one black on cyan.
  auto highlighted = [&](int k) {
    const char32_t initial = Utf32(Menu().SectionTitles.at(static_cast<std::size_t>(k - 1)))[0];
    return CellShows(m->CellAt(13, 9 + k), initial, 0x30, Depth::kSixteen);
  };
  ASSERT_TRUE(m->WaitFor([&] { return highlighted(1); })) << m->ScreenText();
  m->Send(GetParam().down);
  m->Send(GetParam().down);
  EXPECT_TRUE(m->WaitFor([&] { return highlighted(3) && !highlighted(1); })) << m->ScreenText();
  m->Send(GetParam().up);
  EXPECT_TRUE(m->WaitFor([&] { return highlighted(2) && !highlighted(3); })) << m->ScreenText();
}

INSTANTIATE_TEST_SUITE_P(CursorKeys, SystemWheelScroll,
                         ::testing::Values(WheelCase{"Application", "\033OB", "\033OA"},
                                           WheelCase{"Normal", "\033[B", "\033[A"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// One line down on a terminal of each kind: the text rows scroll on the
// terminal itself, and besides the new row only the bar's line number and
// the few sequences around them are sent (no scroll region set and reset,
// no cursor home, no attributes reset and set again). Where erasing ignores
// the background the new row's blanks cost nothing; elsewhere all 80 cells
// of the row are written.
struct BytesCase {
  const char* term;
  Depth depth;
  bool erases_in_colour;  // the entry's bce
  // What comes before the first screen: the alternate screen, the keypad's
  // mode, the hidden cursor, the wheel's mode (not on the Linux console,
  // which has none), each once.
  const char* modes;
};

class SystemBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(SystemBytes, OneLineDownSendsTheNewRowAndLittleElse) {
  const BytesCase& c = GetParam();
  PtyOptions run = BasicWithStderr();
  run.term = c.term;
  auto t = StartAndSettle(run);
  const std::size_t before = t->BytesWritten();
  t->SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(Shows(*t, BasicScreen(1), c.depth));
  ASSERT_TRUE(t->WaitUntilIdle());  // every byte of the move counted
  std::string sent = t->Output().substr(before);
  const std::size_t row = c.erases_in_colour ? Basic().ShownText(24).size() : 80;
  constexpr std::size_t kAround = 40;  // scroll, cursor moves, two colour changes, the figure
  for (char& ch : sent) {
    if (ch == '\033') ch = '~';
  }
  EXPECT_LE(sent.size(), row + kAround) << sent;
}

// curses' own resets (scroll region, attributes, insert mode, wrap) are
// not sent: the first screen sets what it uses.
TEST_P(SystemBytes, TheStartSendsItsModesOnceAndThenTheScreen) {
  const BytesCase& c = GetParam();
  PtyOptions run = BasicWithStderr();
  run.term = c.term;
  auto t = StartAndSettle(run);
  const std::string modes = c.modes;
  EXPECT_EQ(t->Output().substr(0, modes.size() + 3), modes + "\033[0")
      << ::testing::PrintToString(t->Output().substr(0, 80));
  t->Send("q");
  EXPECT_TRUE(t->Wait(Millis(2000)).has_value());
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, SystemBytes,
    ::testing::Values(BytesCase{"xterm-256color", Depth::kSixteen, true,
                                "\033[?1049h\033[22;0;0t\033[?1h\033=\033[?25l\033[?1007h"},
                      BytesCase{"tmux-256color", Depth::kSixteen, false,
                                "\033[?1049h\033[?1h\033=\033[?25l\033[?1007h"},
                      BytesCase{"linux", Depth::kEight, true, "\033[?25l\033[?1c"}),
    [](const auto& param_info) {
      std::string name = param_info.param.term;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

// --- A root file system with nothing but the reader ---------------------------------

// Without locale data the C library's locale is plain ASCII, so the reader
// draws as on a terminal without UTF-8: frames through the terminal's
// line-drawing set (double lines as single ones), ASCII stand-ins for the
// accented letters, the section sign and the arrows (xterm's line-drawing
// set has no arrows).
ExpectedScreen WithoutUtf8(ExpectedScreen s) {
  static constexpr struct {
    char32_t unicode, shown;
  } kShown[] = {
      {U'é', U'e'}, {U'ü', U'u'}, {U'ï', U'i'}, {U'§', U'S'}, {U'↑', U'^'}, {U'↓', U'v'},
      {U'╔', U'┌'}, {U'╗', U'┐'}, {U'╚', U'└'}, {U'╝', U'┘'}, {U'═', U'─'}, {U'║', U'│'},
  };
  for (int row = 1; row <= s.Rows(); ++row) {
    for (int column = 1; column <= 80; ++column) {
      ExpectedCell& cell = s.At(column, row);
      for (const auto& e : kShown) {
        if (cell.glyph == e.unicode) cell.glyph = e.shown;
      }
    }
  }
  return s;
}

bool StaticReader() { return QUIRE_E2E_STATIC_READER != 0; }

// A fresh directory holding a copy of the reader and nothing else: no
// /tmp, no /dev, no terminfo database, no locales, no libraries.
class EmptyRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "chroot needs root; the empty-root tests run as root in CI";
    if (!StaticReader()) {
      GTEST_SKIP() << "the reader is linked dynamically here (QUIRE_STATIC_READER=OFF, as in the "
                      "sanitizer build): it needs the system's libraries";
    }
    fs::copy_file(QUIRE_E2E_BASIC_READER, root_.Path() / "reader");
  }

  PtyOptions InRoot(std::optional<std::string> term) const {
    PtyOptions run = BasicWithStderr();
    run.argv = {"/reader"};
    run.root = root_.Path().string();
    run.term = std::move(term);
    return run;
  }

  std::set<std::string> Contents() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Runs the reader to its first page and Q; the root holds no more than
  // `contents` while it runs and after.
  std::string FirstPageThenQuit(const PtyOptions& run, Depth depth,
                                const std::set<std::string>& contents = {"reader"}) {
    auto t = StartAndSettle(run);
    EXPECT_TRUE(Shows(*t, WithoutUtf8(BasicScreen()), depth));
    EXPECT_EQ(Contents(), contents) << "the reader's own terminfo entry was left while it ran";
    t->Send("q");
    EXPECT_TRUE(EndedWithZero(*t));
    EXPECT_TRUE(TerminalRestored(*t));
    EXPECT_EQ(Contents(), contents);
    return t->ErrorOutput();
  }

  TempDir root_;
};

TEST_F(EmptyRoot, RunsUnderItsOwnTerminfoEntries) {
  const struct {
    std::optional<std::string> term;
    std::string notice;
  } cases[] = {
      {"xterm-256color", ""},
      {"xterm-kitty", "TERM=xterm-kitty is not known here; used the reader's own xterm-256color"},
      {std::nullopt, "TERM is not set; used the reader's own xterm-256color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("TERM=" + c.term.value_or("(unset)"));
    EXPECT_EQ(FirstPageThenQuit(InRoot(c.term), Depth::kSixteen), Notice("/reader", c.notice));
  }
}

TEST_F(EmptyRoot, ADatabaseWithoutTheTypeGivesItsClosestEntry) {
  // A private database holding xterm alone: xterm-kitty, and after it
  // xterm-256color, are missing, and xterm from the database comes before
  // the reader's own xterm-256color.
  std::optional<fs::path> xterm;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (fs::exists(fs::path(dir) / "x" / "xterm")) {
      xterm = fs::path(dir) / "x" / "xterm";
      break;
    }
  }
  ASSERT_TRUE(xterm) << "this machine's terminfo database has no xterm";
  fs::create_directories(root_.Path() / "terminfo" / "x");
  fs::copy_file(*xterm, root_.Path() / "terminfo" / "x" / "xterm");
  PtyOptions run = InRoot("xterm-kitty");
  run.environment = {{"TERMINFO_DIRS", "/terminfo"}};
  EXPECT_EQ(FirstPageThenQuit(run, Depth::kEightPlain, {"reader", "terminfo"}),
            Notice("/reader", "TERM=xterm-kitty is not known here; used xterm"));
}

TEST_F(EmptyRoot, DumbEndsWithStatusTwoBeforeWritingAnything) {
  auto t = StartReader(InRoot("dumb"));
  EXPECT_TRUE(EndedWith(*t, 2));
  EXPECT_EQ(t->ErrorOutput(), CannotShow("/reader", "dumb"));
  EXPECT_EQ(t->BytesWritten(), 0u) << t->Output();
  EXPECT_EQ(Contents(), std::set<std::string>{"reader"});
}

// --- A locale in another character set ---------------------------------------------

// The C library converts UTF-8 and ASCII itself; for any other character
// set it would load a conversion module, which a statically linked reader
// on another machine must not. The reader draws in ASCII there anyway.
TEST(SystemLocale, AnotherCharacterSetLoadsNoConversionModule) {
  TempDir dir;
  const std::string name = "en_US.ISO-8859-1";
  std::vector<std::string> args = {"localedef", "-i",         "en_US",
                                   "-f",        "ISO-8859-1", (dir.Path() / name).string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // What localedef says goes to a file of the test's own.
  const std::string said = (dir.Path() / "localedef.out").string();
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, "localedef", &quiet, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
  if (!fs::exists(dir.Path() / name)) {
    GTEST_SKIP() << "localedef could not make " << name
                 << " (the locales package has its sources): " << ReadBytes(said);
  }
  // The conversion modules the C library would look at first: one of our
  // own for the character set, an empty file, watched for being opened.
  const fs::path modules = dir.Path() / "gconv";
  fs::create_directory(modules);
  std::ofstream(modules / "gconv-modules") << "module ISO-8859-1// INTERNAL QUIRETEST 1\n"
                                              "module INTERNAL ISO-8859-1// QUIRETEST 1\n";
  std::ofstream(modules / "QUIRETEST.so").flush();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, modules.c_str(), IN_OPEN), 0);

  PtyOptions run = BasicWithStderr();
  run.environment = {
      {"LOCPATH", dir.Path().string()}, {"LANG", name}, {"GCONV_PATH", modules.string()}};
  auto t = StartAndSettle(run);
  EXPECT_TRUE(Shows(*t, WithoutUtf8(BasicScreen())));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0) {
        EXPECT_STRNE(event->name, "QUIRETEST.so") << "a conversion module was loaded";
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
}

}  // namespace
}  // namespace quire::e2e

// Send to file and printing in a real terminal: the keys a reader presses,
// and the bytes that arrive, compared with the file format and the printer
// stream built here from the manuscript's lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic_screens.h"
#include "bind_reader.h"
#include "expected_screen.h"
#include "printing_steps.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"
#include "test_spooler.h"

namespace quire::e2e {
namespace {

// Runs the rest of a test with the working directory in `dir`: file names
// typed into the reader are relative to it.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// The long reader's first page, its bars typed out.
ExpectedScreen LongScreen() {
  return WithBars(
      TextPage(Long(), 0, kScheme0), kScheme0.bar,
      "Long Test                                                                <I>nfo ",
      " L:   23   2% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ");
}

// The code page 437 byte of every character of the basic manuscript: what
// a file in code page 437 and the printer get.
char Cp437(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  static constexpr struct {
    char32_t unicode;
    char byte;
  } kTable[] = {
      {U'é', '\x82'}, {U'ü', '\x81'}, {U'ï', '\x8B'}, {U'┌', '\xDA'}, {U'─', '\xC4'},
      {U'┐', '\xBF'}, {U'│', '\xB3'}, {U'└', '\xC0'}, {U'┘', '\xD9'}, {U'╔', '\xC9'},
      {U'═', '\xCD'}, {U'╗', '\xBB'}, {U'║', '\xBA'}, {U'╚', '\xC8'}, {U'╝', '\xBC'},
  };
  for (const auto& e : kTable) {
    if (e.unicode == c) return e.byte;
  }
  ADD_FAILURE() << "no code page 437 byte known here for U+" << std::hex << static_cast<int>(c);
  return '?';
}

// The names in a directory, sorted: a temporary left behind shows here.
std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --- Send to file ------------------------------------------------------------

// Two empty lines, then each line after the margin with "<" and ">" for the
// style switches, in code page 437, CR LF after each.
// With `utf8` the characters are written in UTF-8 instead.
std::string ExpectedFile(int first, int last, bool utf8 = false) {
  std::string bytes = "\r\n\r\n";
  for (int n = first; n <= last; ++n) {
    bytes += std::string(static_cast<std::size_t>(Basic().LeftMargin), ' ');
    for (char32_t c : Utf32(Basic().Line(n))) {
      if (IsStyleCode(c)) {
        bytes += IsStyleOn(c) ? '<' : '>';
      } else if (utf8) {
        bytes += Utf8(std::u32string(1, c));
      } else {
        bytes += Cp437(c);
      }
    }
    bytes += "\r\n";
  }
  return bytes;
}

bool WaitForBytes(PtyTerminal& t, const std::filesystem::path& path, std::size_t size) {
  return t.WaitFor(
      [&] {
        std::error_code error;
        return std::filesystem::file_size(path, error) == size && !error;
      },
      Millis(3000));
}

void SendToFile(PtyTerminal& t, std::string_view scope, std::string_view name) {
  t.Send("t");
  ASSERT_TRUE(t.WaitForText(kScopeQuestion)) << t.ScreenText();
  t.Send(scope);
  ASSERT_TRUE(t.WaitForText("Filename to send to: ")) << t.ScreenText();
  t.Send(name);
  t.Send("\r");
}

TEST(ReaderSendToFile, WholeManuscriptByteForByte) {
  TempDir dir;
  InDirectory in(dir.Path());
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  SendToFile(*t, "W", "out.txt");
  const std::string want = ExpectedFile(1, Basic().LineCount());
  ASSERT_TRUE(WaitForBytes(*t, dir.Path() / "out.txt", want.size()))
      << "the file did not reach " << want.size() << " bytes\n"
      << t->ScreenText();
  // The bars come back once the file is closed; the view has not moved.
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(dir.Path() / "out.txt"), want);
  // Spelled out: the first line's bold and the box corner byte.
  EXPECT_EQ(want.substr(4, 27), "  <Quire test manuscript>\r\n");
  EXPECT_NE(want.find("  \xDA\xC4\xC4"), std::string::npos);
}

// A name longer than the field's 37 columns is written whole: the field
// scrolls sideways, and holds up to 255 characters (it once cut the name
// at 37 and wrote under the cut one).
TEST(ReaderSendToFile, ANameLongerThanTheFieldIsWrittenWhole) {
  TempDir dir;
  InDirectory in(dir.Path());
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  const std::string name = "notes-of-the-garden-club-spring-issue-with-the-minutes.txt";
  ASSERT_GT(name.size(), 37u);
  t->Send("t");
  ASSERT_TRUE(t->WaitForText(kScopeQuestion)) << t->ScreenText();
  t->Send("c");
  ASSERT_TRUE(t->WaitForText("Filename to send to: ")) << t->ScreenText();
  t->Send(name);
  // The field shows the name's end, the cursor behind it in the last cell.
  EXPECT_TRUE(t->WaitForText(" Filename to send to: " + name.substr(name.size() - 36) + " "))
      << t->ScreenText();
  t->Send("\r");
  const std::string want = ExpectedFile(1, 23);
  EXPECT_TRUE(WaitForBytes(*t, dir.Path() / name, want.size())) << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(dir.Path() / name), want);
  EXPECT_EQ(t->Bells(), 0);
}

TEST(ReaderSendToFile, Utf8WhenTheSettingAsksForIt) {
  TempDir dir;
  InDirectory in(dir.Path());
  PtyOptions run = BasicReader();
  run.environment = {{"QUIRE_TEXT_ENCODING", "utf-8"}};
  auto t = StartAndSettle(run);
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  SendToFile(*t, "c", "utf8.txt");
  const std::string want = ExpectedFile(1, 23, /*utf8=*/true);
  ASSERT_TRUE(WaitForBytes(*t, dir.Path() / "utf8.txt", want.size())) << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(dir.Path() / "utf8.txt"), want);
  EXPECT_NE(want.find("café"), std::string::npos);
}

TEST(ReaderSendToFile, ScreenScopeAndTheOverwriteQuestion) {
  TempDir dir;
  InDirectory in(dir.Path());
  {
    std::ofstream old(dir.Path() / "out.txt", std::ios::binary);
    old << "old contents";
  }
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  SendToFile(*t, "c", "out.txt");
  ASSERT_TRUE(t->WaitForText(" File already exists, Overwrite? (Y/N) Y ")) << t->ScreenText();
  t->Send("n");
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(dir.Path() / "out.txt"), "old contents");

  // The name is offered again; Enter keeps it, Enter overwrites.
  SendToFile(*t, "C", "");
  ASSERT_TRUE(t->WaitForText(" File already exists, Overwrite? (Y/N) Y ")) << t->ScreenText();
  t->Send("\r");
  const std::string want = ExpectedFile(1, 23);  // the lines on the text rows
  EXPECT_TRUE(WaitForBytes(*t, dir.Path() / "out.txt", want.size())) << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(dir.Path() / "out.txt"), want);
}

// A write that would once have ended the reader by a signal: the reader
// says so, and why, stays on its screen, and Q still gives the terminal back.
void ExpectWriteErrorThenQuit(PtyTerminal& t, const ExpectedScreen& screen,
                              std::string_view reason) {
  ExpectedScreen want = screen;
  want.PutRow(25, 0x1F, "  File write error (" + std::string(reason) + ").  Press Esc.  ");
  EXPECT_TRUE(Shows(t, want));
  t.Send("\033");
  EXPECT_TRUE(Shows(t, screen));
  t.Send("q");
  EXPECT_TRUE(EndedWithZero(t));
  EXPECT_TRUE(TerminalRestored(t));
}

// A FIFO named "fifo" in the working directory, opened for reading before
// the reader writes (a FIFO that nobody reads cannot be opened for writing
// at all), one page small and never read unless the test does, so that the
// long manuscript fills it and the reader must wait.
class StalledFifo {
 public:
  StalledFifo() {
    if (::mkfifo("fifo", 0600) != 0) return;
    fd_ = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) capacity_ = ::fcntl(fd_, F_SETPIPE_SZ, 4096);
  }
  ~StalledFifo() { Close(); }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;

  bool ok() const { return fd_ >= 0 && capacity_ > 0; }
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // T to the FIFO from the long reader's first screen, up to the reader
  // waiting with the pipe full and the sending text up.
  ::testing::AssertionResult FillFrom(PtyTerminal& t) {
    SendToFile(t, "W", "fifo");
    if (!t.WaitForText(" File already exists, Overwrite? (Y/N) Y ")) {
      return ::testing::AssertionFailure() << "no overwrite question:\n" << t.ScreenText();
    }
    t.Send("y");
    const auto full = [&] {
      int queued = 0;
      return ::ioctl(fd_, FIONREAD, &queued) == 0 && queued >= capacity_;
    };
    // The reader puts the sending text up before it writes, but sends its
    // screen to the terminal only when it waits: on a loaded machine the
    // pipe is full well before the text arrives. Both must come.
    constexpr std::string_view kSending = " . . . sending text to FIFO ";
    if (t.WaitFor([&] { return full() && t.ScreenContains(kSending); }, Millis(3000))) {
      return ::testing::AssertionSuccess();
    }
    if (!full()) {
      return ::testing::AssertionFailure() << "the pipe did not fill:\n" << t.ScreenText();
    }
    return ::testing::AssertionFailure() << "not sending:\n" << t.ScreenText();
  }

  // Reads what the pipe holds until the writer's end is closed; false if it
  // stays open.
  bool DrainedAndClosed(PtyTerminal& t, std::string& got) {
    return t.WaitFor(
        [&] {
          char buffer[4096];
          for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
              got.append(buffer, static_cast<std::size_t>(n));
              continue;
            }
            return n == 0;
          }
        },
        Millis(2000));
  }

 private:
  int fd_ = -1;
  int capacity_ = -1;
};

TEST(ReaderSendToFile, AFifoWhoseReaderGoesAwayIsAWriteError) {
  TempDir dir;
  InDirectory in(dir.Path());
  StalledFifo fifo;
  ASSERT_TRUE(fifo.ok());
  auto t = StartAndSettle(LongReader());
  ASSERT_TRUE(Shows(*t, LongScreen()));
  ASSERT_TRUE(fifo.FillFrom(*t));
  // Like `head -c1`: one byte, and gone.
  char byte = 0;
  EXPECT_EQ(::read(fifo.fd(), &byte, 1), 1);
  fifo.Close();
  ExpectWriteErrorThenQuit(*t, LongScreen(), "nothing reads it any more");
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"fifo"});
}

TEST(ReaderSendToFile, EscWhileAFifoTakesNoMoreCancelsAndTheBarsComeBack) {
  TempDir dir;
  InDirectory in(dir.Path());
  StalledFifo fifo;
  ASSERT_TRUE(fifo.ok());
  auto t = StartAndSettle(LongReader());
  ASSERT_TRUE(Shows(*t, LongScreen()));
  ASSERT_TRUE(fifo.FillFrom(*t));
  t->Send("x");  // consumed
  t->Send("\033");
  // No message: a cancel is no error. The bars and the text are back.
  EXPECT_TRUE(Shows(*t, LongScreen()));
  // Nothing more was written, and the FIFO is let go.
  std::string got;
  EXPECT_TRUE(fifo.DrainedAndClosed(*t, got)) << "the reader still holds the FIFO";
  EXPECT_EQ(got.size(), 4096u);
  EXPECT_EQ(got.substr(0, 4), "\r\n\r\n");
  // The reader goes on.
  t->Send("j");
  EXPECT_TRUE(t->WaitForText("Long manuscript line 24")) << t->ScreenText();
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

struct EndDuringSendCase {
  const char* name;
  int signal_number;  // 0: the terminal hangs up
};

class ReaderEndsWhileAFifoTakesNoMore : public ::testing::TestWithParam<EndDuringSendCase> {};

TEST_P(ReaderEndsWhileAFifoTakesNoMore, AtOnceWithTheTerminalRestored) {
  const EndDuringSendCase& c = GetParam();
  TempDir dir;
  InDirectory in(dir.Path());
  StalledFifo fifo;
  ASSERT_TRUE(fifo.ok());
  auto t = StartAndSettle(LongReader());
  ASSERT_TRUE(Shows(*t, LongScreen()));
  ASSERT_TRUE(fifo.FillFrom(*t));
  if (c.signal_number == 0) {
    t->Hangup();
    EXPECT_TRUE(t->Wait(Millis(2000)).has_value()) << "still running";
  } else {
    t->Signal(c.signal_number);
    EXPECT_TRUE(EndedBySignal(*t, c.signal_number));
    EXPECT_TRUE(TerminalRestored(*t));
  }
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"fifo"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderEndsWhileAFifoTakesNoMore,
                         ::testing::Values(EndDuringSendCase{"Sigterm", SIGTERM},
                                           EndDuringSendCase{"Sighup", SIGHUP},
                                           EndDuringSendCase{"Hangup", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ReaderSendToFile, AFileSizeLimitIsAWriteError) {
  TempDir dir;
  InDirectory in(dir.Path());
  PtyOptions run = BasicReader();
  // The whole manuscript is about three times this.
  run.file_size_limit = 1024;
  auto t = StartAndSettle(run);
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  SendToFile(*t, "W", "out.txt");
  ExpectWriteErrorThenQuit(*t, BasicScreen(), "file too large");
  EXPECT_TRUE(NamesIn(dir.Path()).empty()) << "left behind: " << NamesIn(dir.Path()).front();
}

// --- Printing ------------------------------------------------------------------

struct PrinterFamily {
  std::string bold_on, bold_off, italic_on, italic_off, underline_on, underline_off;
  bool form_feed;       // the page end: a form feed, or line ends
  std::string job_end;  // behind the last page's form feed
};

// The page-length code for 66 lines and the page set-up behind it.
const std::string kEpsonStart66 =
    "\x1B"
    "C\x42"
    "\x1B"
    "t"
    "\x01";
const std::string kHpStart66 =
    "\x1B&l66P"
    "\x1B&l7.8806C"
    "\x1B&l1E"
    "\x1B&l66F"
    "\x1B(10U";

const PrinterFamily kEpson = {
    "\x1B"
    "E",
    "\x1B"
    "F",
    "\x1B"
    "4",
    "\x1B"
    "5",
    std::string("\x1B-\x01"),
    std::string("\x1B-\x00", 3),
    true,
    ""};
const PrinterFamily kHp = {"\x1B(s5B",
                           "\x1B(s0B",
                           "\x1B(s1S",
                           "\x1B(s0S",
                           "\x1B&dD",
                           "\x1B&d@",
                           false,
                           "\x1B"
                           "E"};

std::string PrintedLine(int n, const PrinterFamily& f) {
  std::string bytes(static_cast<std::size_t>(Basic().LeftMargin), ' ');
  for (char32_t c : Utf32(Basic().Line(n))) {
    switch (c) {
      case kBoldOn: bytes += f.bold_on; continue;
      case kBoldOff: bytes += f.bold_off; continue;
      case kItalicOn: bytes += f.italic_on; continue;
      case kItalicOff: bytes += f.italic_off; continue;
      case kUnderlineOn: bytes += f.underline_on; continue;
      case kUnderlineOff: bytes += f.underline_off; continue;
      default: bytes += Cp437(c);
    }
  }
  return bytes + "\r\n";
}

std::string PageHeader(int page) {
  const std::string number = std::to_string(page);
  std::string bytes = std::string(73 - number.size(), ' ') + number + ".\r\n";
  for (int i = 0; i < 5; ++i) bytes += "\r\n";
  return bytes;
}

// The stream for lines first..last at page length 66: 54 text lines a page.
std::string ExpectedPrint(int first, int last, const PrinterFamily& f, const std::string& start) {
  constexpr int kPageLength = 66;
  std::string bytes = start;
  int page = 1;
  int on_page = 0;
  bytes += PageHeader(page);
  for (int n = first; n <= last; ++n) {
    if (on_page == kPageLength - 12) {
      bytes += f.form_feed ? std::string("\f") : std::string("\r\n\r\n\r\n\r\n\r\n\r\n");
      bytes += PageHeader(++page);
      on_page = 0;
    }
    bytes += PrintedLine(n, f);
    ++on_page;
  }
  return bytes + "\f" + f.job_end;
}

void Print(PtyTerminal& t, std::string_view kind, std::string_view scope) {
  t.Send("p");
  ASSERT_TRUE(
      t.WaitForText(" <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E "))
      << t.ScreenText();
  t.Send(kind);
  ASSERT_TRUE(t.WaitForText(kScopeQuestion)) << t.ScreenText();
  t.Send(scope);
  ASSERT_TRUE(t.WaitForText("Printing page length: ")) << t.ScreenText();
  t.Send("\r");  // 66
  ASSERT_TRUE(t.WaitForText(" Pause after each page ? (Y/N) Y ")) << t.ScreenText();
  t.Send("N");
}

PtyOptions PrintingReader(const std::filesystem::path& printer) {
  PtyOptions run = BasicReader();
  run.environment = {{"QUIRE_PRINTER", printer.string()}};
  return run;
}

TEST(ReaderPrint, EpsonWholeManuscriptByteForByte) {
  TempDir dir;
  const std::filesystem::path printer = dir.Path() / "printer";
  std::ofstream(printer).close();
  auto t = StartAndSettle(PrintingReader(printer));
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  Print(*t, "E", "W");
  // ESC C 66 ESC t 1, then two pages: 54 lines, a form feed, 26 lines and a
  // form feed.
  const std::string want = ExpectedPrint(1, Basic().LineCount(), kEpson, kEpsonStart66);
  ASSERT_TRUE(WaitForBytes(*t, printer, want.size()))
      << "the printer file did not reach " << want.size() << " bytes\n"
      << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(printer), want);
  EXPECT_EQ(want.substr(6, 76), std::string(72, ' ') + "1.\r\n");
  const std::string last_line = PrintedLine(Basic().LineCount(), kEpson);
  EXPECT_EQ(want.substr(want.size() - last_line.size() - 1), last_line + "\f");
  // Spelled out: the frame prints as the screen shows it, in code page 437.
  EXPECT_NE(want.find("  \xDA\xC4\xC4"), std::string::npos);
}

// An arrow is stored as code 27, which is ESC to a printer and to whatever
// shows a file: a line of "←%-12345X@PJL" once went to the printer as a
// PJL command and into the file as an escape sequence. Both now get the
// arrow's stand-in; the only control bytes are those the stream adds.
TEST(ReaderPrint, AControlByteOfTheTextReachesNeitherThePrinterNorAFile) {
  TempDir dir;
  InDirectory in(dir.Path());
  const std::filesystem::path printer = dir.Path() / "printer";
  std::ofstream(printer).close();
  PtyOptions run = PrintingReader(printer);
  run.argv = {
      BindReader(dir, "@output both\n@margin 0\n\u2190%-12345X@PJL SET DISPLAY\n\u2022 item\n")};
  auto t = StartAndSettle(run);
  ASSERT_TRUE(t->WaitForText("←%-12345X@PJL SET DISPLAY")) << t->ScreenText();
  Print(*t, "E", "W");
  ASSERT_TRUE(t->WaitFor([&] { return ReadBytes(printer).ends_with("\f"); })) << t->ScreenText();
  const std::string stream = ReadBytes(printer);
  EXPECT_NE(stream.find("\r\n<%-12345X@PJL SET DISPLAY\r\n* item\r\n"), std::string::npos);
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\x1B'), 2) << "ESC C 66 and ESC t 1 alone";
  EXPECT_EQ(stream.find('\x07'), std::string::npos);

  ASSERT_TRUE(t->WaitForText("<Q>uit")) << t->ScreenText();
  t->Send("tw");
  ASSERT_TRUE(t->WaitForText("Filename to send to: ")) << t->ScreenText();
  t->Send("out.txt\r");
  ASSERT_TRUE(WaitForBytes(*t, dir.Path() / "out.txt", 39)) << t->ScreenText();
  EXPECT_EQ(ReadBytes(dir.Path() / "out.txt"), "\r\n\r\n<%-12345X@PJL SET DISPLAY\r\n* item\r\n");
}

TEST(ReaderPrint, HpSectionScopeAppendsToThePrinterFile) {
  TempDir dir;
  const std::filesystem::path printer = dir.Path() / "printer";
  {
    std::ofstream out(printer, std::ios::binary);
    out << "earlier job";
  }
  auto t = StartAndSettle(PrintingReader(printer));
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  Print(*t, "h", "\r");  // Enter: the section, lines 1..50
  const int section_end = Basic().SectionStarts.at(1) - 1;
  const std::string want = "earlier job" + ExpectedPrint(1, section_end, kHp, kHpStart66);
  ASSERT_TRUE(WaitForBytes(*t, printer, want.size())) << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_EQ(ReadBytes(printer), want);
  // Spelled out: the last page leaves the printer by a form feed and the reset.
  const std::string last_line = PrintedLine(section_end, kHp);
  EXPECT_EQ(want.substr(want.size() - last_line.size() - 3), last_line +
                                                                 "\f\x1B"
                                                                 "E");
}

TEST(ReaderPrint, NoAtTheContinueQuestionEndsAfterTheFirstPage) {
  TempDir dir;
  const std::filesystem::path printer = dir.Path() / "printer";
  std::ofstream(printer).close();
  auto t = StartAndSettle(PrintingReader(printer));
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("p");
  ASSERT_TRUE(t->WaitForText("<E>pson dot matrix compatible ? E ")) << t->ScreenText();
  t->Send("\r");  // Epson
  ASSERT_TRUE(t->WaitForText(kScopeQuestion)) << t->ScreenText();
  t->Send("w");
  ASSERT_TRUE(t->WaitForText("Printing page length: ")) << t->ScreenText();
  t->Send("\r");
  ASSERT_TRUE(t->WaitForText(" Pause after each page ? (Y/N) Y ")) << t->ScreenText();
  t->Send("\r");  // yes
  ASSERT_TRUE(t->WaitForText(" Continue with next page ? (Y/N) Y ")) << t->ScreenText();
  t->Send("n");
  // The first page and its form feed; no second header.
  std::string want = kEpsonStart66 + PageHeader(1);
  for (int n = 1; n <= 54; ++n) want += PrintedLine(n, kEpson);
  want += "\f";
  EXPECT_TRUE(WaitForBytes(*t, printer, want.size())) << t->ScreenText();
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  ASSERT_TRUE(t->WaitUntilIdle());  // the print is over: nothing more comes
  EXPECT_EQ(ReadBytes(printer), want);
}

struct NotReadyCase {
  const char* name;
  const char* setting;  // QUIRE_PRINTER, relative to the test's directory
  const char* message;  // the bottom row
};

class ReaderPrinterNotReady : public ::testing::TestWithParam<NotReadyCase> {};

TEST_P(ReaderPrinterNotReady, SaysWhyAndAsksNothing) {
  TempDir dir;
  InDirectory in(dir.Path());
  PtyOptions run = BasicReader();
  run.environment = {{"QUIRE_PRINTER", GetParam().setting}};
  auto t = StartAndSettle(run);
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->Send("p");
  ExpectedScreen want = BasicScreen();
  want.PutRow(25, 0x1F, GetParam().message);
  EXPECT_TRUE(Shows(*t, want));
  t->Send("\r");  // only Esc ends a message
  ASSERT_TRUE(t->WaitUntilIdle());
  EXPECT_TRUE(Shows(*t, want));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_TRUE(NamesIn(dir.Path()).empty()) << "a mistyped printer became a file";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ReaderPrinterNotReady,
    ::testing::Values(
        NotReadyCase{
            "file", "out.prn",
            "  Printer not ready (out.prn does not exist: create it first).  Press Esc.  "},
        NotReadyCase{"device", "/dev/quire-no-such-lp",
                     "  Printer not ready (/dev/quire-no-such-lp: no such device).  Press Esc.  "},
        NotReadyCase{
            "command", "|quire-no-such-spooler -o raw",
            "  Printer not ready (quire-no-such-spooler: command not found).  Press Esc.  "},
        NotReadyCase{
            "directory", ".",
            "  Printer not ready (.: directory; use printer, file or |CMD).  Press Esc.  "},
        // Cut at its start to keep to the 80 columns.
        NotReadyCase{"long", "not/yet/made/for/this/reader/out.prn",
                     "  Printer not ready (.../out.prn does not exist: create it first).  Press "
                     "Esc.  "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Printing that waits --------------------------------------------------------

PtyOptions SpoolingReader(const TestSpooler& spooler, bool long_manuscript) {
  PtyOptions run = long_manuscript ? LongReader() : BasicReader();
  run.environment = {{"QUIRE_PRINTER", spooler.Setting()}};
  return run;
}

ExpectedScreen ScreenOf(bool long_manuscript) {
  return long_manuscript ? LongScreen() : BasicScreen();
}

bool GoneSoon(PtyTerminal& t, pid_t pid) {
  return t.WaitFor([&] { return TestSpooler::Gone(pid); }, Millis(2000));
}

struct StalledPrintCase {
  const char* name;
  bool long_manuscript;  // the reader waits in a write; otherwise for the spooler's end
  bool ignores_sigterm;
};

class ReaderPrintToAStalledSpooler : public ::testing::TestWithParam<StalledPrintCase> {};

TEST_P(ReaderPrintToAStalledSpooler, EscCancelsAtOnceAndTheSpoolerIsGone) {
  const StalledPrintCase& c = GetParam();
  TestSpooler spooler(c.long_manuscript ? TestSpooler::Input::kReadsNothing
                                        : TestSpooler::Input::kReadsAllThenStays,
                      c.ignores_sigterm);
  auto t = StartAndSettle(SpoolingReader(spooler, c.long_manuscript));
  ASSERT_TRUE(Shows(*t, ScreenOf(c.long_manuscript)));
  const std::optional<pid_t> pid = StartPrint(*t, spooler);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(
      ReaderWaits(*t, spooler, c.long_manuscript ? PrintWait::kWrite : PrintWait::kSpoolerEnd));
  t->Send("\033");
  // The bars back, no message: a cancel is no error.
  EXPECT_TRUE(Shows(*t, ScreenOf(c.long_manuscript)));
  EXPECT_TRUE(GoneSoon(*t, *pid));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderPrintToAStalledSpooler,
                         ::testing::Values(StalledPrintCase{"InAWrite", true, false},
                                           StalledPrintCase{"WaitingForItsEnd", false, false},
                                           StalledPrintCase{"DeafToSigterm", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// "Esc cancels a print at any time": at the pause question too, where it
// once did nothing. The spooler goes, and so does the question.
TEST(ReaderPrint, EscAtThePauseQuestionCancelsAndTheSpoolerIsGone) {
  TestSpooler spooler(TestSpooler::Input::kReadsAllThenStays, false);
  auto t = StartAndSettle(SpoolingReader(spooler, true));
  ASSERT_TRUE(Shows(*t, LongScreen()));
  const std::optional<pid_t> pid = StartPrint(*t, spooler, /*pause=*/true);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(ReaderWaits(*t, spooler, PrintWait::kPauseQuestion));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, LongScreen()));
  EXPECT_TRUE(GoneSoon(*t, *pid));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

struct EndDuringPrintCase {
  const char* name;
  PrintWait wait;
  int signal_number;  // 0: the terminal hangs up
};

class ReaderEndsDuringAPrint : public ::testing::TestWithParam<EndDuringPrintCase> {};

TEST_P(ReaderEndsDuringAPrint, AtOnceWithTheTerminalRestoredAndNoSpoolerLeft) {
  const EndDuringPrintCase& c = GetParam();
  const bool long_manuscript = c.wait == PrintWait::kWrite;
  TestSpooler spooler(long_manuscript ? TestSpooler::Input::kReadsNothing
                                      : TestSpooler::Input::kReadsAllThenStays);
  auto t = StartAndSettle(SpoolingReader(spooler, long_manuscript));
  ASSERT_TRUE(Shows(*t, ScreenOf(long_manuscript)));
  const std::optional<pid_t> pid = StartPrint(*t, spooler, c.wait == PrintWait::kPauseQuestion);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(ReaderWaits(*t, spooler, c.wait));
  if (c.signal_number == 0) {
    t->Hangup();
    EXPECT_TRUE(t->Wait(Millis(2000)).has_value()) << "still running";
  } else {
    t->Signal(c.signal_number);
    EXPECT_TRUE(EndedBySignal(*t, c.signal_number));
    EXPECT_TRUE(TerminalRestored(*t));
  }
  EXPECT_TRUE(TestSpooler::Gone(*pid)) << "the spooler outlived the reader";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderEndsDuringAPrint,
    ::testing::Values(
        EndDuringPrintCase{"SigtermInAWrite", PrintWait::kWrite, SIGTERM},
        EndDuringPrintCase{"SigintInAWrite", PrintWait::kWrite, SIGINT},
        EndDuringPrintCase{"SighupInAWrite", PrintWait::kWrite, SIGHUP},
        EndDuringPrintCase{"HangupInAWrite", PrintWait::kWrite, 0},
        EndDuringPrintCase{"SigtermWaitingForItsEnd", PrintWait::kSpoolerEnd, SIGTERM},
        EndDuringPrintCase{"SigtermAtThePauseQuestion", PrintWait::kPauseQuestion, SIGTERM}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ReaderPrint, ASpoolerThatStopsReadingIsAWriteError) {
  // head takes one byte and goes: the rest meets a pipe without a reader.
  PtyOptions run = LongReader();
  run.environment = {{"QUIRE_PRINTER", "|head -c1"}};
  auto t = StartAndSettle(run);
  ASSERT_TRUE(Shows(*t, LongScreen()));
  t->Send("pew13\rn");
  ExpectedScreen want = LongScreen();
  want.PutRow(25, 0x1F, "  Printer write error.  Press Esc.  ");
  EXPECT_TRUE(Shows(*t, want, Depth::kSixteen, Millis(3000)));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, LongScreen()));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST(ReaderSendToFile, NameThatCannotBeCreated) {
  TempDir dir;
  InDirectory in(dir.Path());
  auto t = StartAndSettle(BasicReader());
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  SendToFile(*t, "w", "nodir/out.txt");
  ExpectedScreen want = BasicScreen();
  want.PutRow(25, 0x1F, "  Cannot create nodir/out.txt (no such directory).  Press Esc.  ");
  EXPECT_TRUE(Shows(*t, want));
  t->Send("\033");
  EXPECT_TRUE(Shows(*t, BasicScreen()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace quire::e2e

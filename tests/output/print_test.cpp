/*
 * Tests printing from the questions on the bottom row to the bytes that reach the printer.
 * PrintFixture queues keys on a headless terminal and runs the print; the tests then compare the
 * stream with one built from Header, Lines and the start and end codes, and check the screen rows,
 * the job counters and the keys left over. Key order matters: an answer needed after printing has
 * begun must sit behind a pause, or the poll before a printed line consumes it. The first tests
 * use a memory printer; the later ones drive PrinterDevice against files, commands, device nodes
 * and a pseudo-terminal, with stalls, cancels and failures.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "memory_printer.h"
#include "output/printing.h"
#include "reader_fixture.h"
#include "test_spooler.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;
using output::JobStatus;
using output::Printing;

// A reader on a headless console whose printer is `port`, or a memory one.
struct PrintFixture {
  // `start_keys` answer what start-up asks (the section menu).
  explicit PrintFixture(TestManuscript& m, output::PrinterPort* port = nullptr,
                        std::string_view start_keys = "")
      : f(m, 25, true, port ? port : &memory), printing(f.reader.printing()) {
    // Queued before Start, because start-up itself may ask and would find no key. A manuscript
    // with sections needs this; one without can leave start_keys empty.
    f.terminal.PushText(start_keys);
    f.Start();
  }

  // Types the keys, runs P, and returns what reached the printer.
  std::string Print(std::string_view keys) {
    // An empty string adds no key, so a test can queue its own mix of text, pauses and special
    // keys first and then call Print("") just to run the print and fetch the bytes.
    f.terminal.PushText(keys);
    printing.PrintText();
    // Filled only when the fixture uses its own memory printer. With a port passed to the
    // constructor the bytes go there, and the test has to look at the file or device instead.
    return memory.bytes;
  }

  // A key typed once the program waits for one, not during printing,
  // where the poll before each line would take it.
  void TypeLater(console::Key key) {
    f.terminal.PushPause();
    f.terminal.Push(key);
  }

  // Every bottom row that was on screen while the reader waited.
  std::vector<std::string> BottomRowsShown() const {
    std::vector<std::string> rows;
    // Frame rows count from 0, so index 24 is the row that f.Row and f.Attr call 25.
    for (const auto& frame : f.terminal.presented_rows()) rows.push_back(frame.at(24));
    return rows;
  }
  // Looks for a part of a row in the whole history of frames, not just the current screen. A false
  // result therefore means that the text was in none of the recorded frames, which is what the
  // tests for absent questions and errors rely on.
  bool Showed(std::string_view text) const {
    for (const std::string& row : BottomRowsShown()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The member order matters. The reader in f is given the address of memory, so memory is built
  // first and destroyed last; printing refers into f.reader and so has to follow f.
  MemoryPrinter memory;
  ReaderFixture f;
  Printing& printing;
};

// The layout of a page, from the printer's side.
std::string LineEnds(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}
// The page number is right-aligned so that its full stop stays in column 74: page 1 has 72 spaces
// before it, page 12 has 71. Six line ends follow, the first closing the header line and five
// leaving blank lines. A header is thus 86 bytes long whatever the page number.
std::string Header(int page) {
  const std::string number = std::to_string(page);
  return std::string(73 - number.size(), ' ') + number + "." + LineEnds(6);
}
// Gives the printed form of what NumberedLines puts in a manuscript, both ends included, so
// Lines(55, 55) is a single line.
std::string Lines(int first, int last) {
  std::string s;
  for (int n = first; n <= last; ++n) s += "Line " + std::to_string(n) + "\r\n";
  return s;
}
// The page-length code and the set-up that follows it.
std::string EpsonStart(int n) {
  // The literals are split because a hex escape takes in every hex digit after it: written
  // together, the C would become part of the escape. The length goes out as one raw byte, not as
  // digits, so 66 is the character B and 199 is the byte 0xC7.
  return std::string(
             "\x1B"
             "C") +
         static_cast<char>(n) +
         "\x1B"
         "t"
         "\x01";
}
// The page length appears twice as decimal digits, and 7.8806 is the line spacing that
// HpMotionIndex gives for 66. The escapes need no split here, since neither & nor ( is a hex
// digit.
const std::string kHpStart66 =
    "\x1B&l66P"
    "\x1B&l7.8806C"
    "\x1B&l1E"
    "\x1B&l66F"
    "\x1B(10U";
const std::string kHpStart72 =
    "\x1B&l72P"
    "\x1B&l7.8904C"
    "\x1B&l1E"
    "\x1B&l72F"
    "\x1B(10U";
// Ends each page on Epson, the last one included. On HP it closes just the last page of a finished
// job; the pages before it are filled up with line ends.
const std::string kFormFeed = "\x0C";
// How an HP job that ran to its end closes its last page: a form feed, and
// the PCL reset, which ejects a page the form feed did not.
const std::string kHpEnd =
    "\x0C"
    "\x1B"
    "E";

// Printer kind Epson, whole manuscript, page length as typed, no pauses.
std::string EpsonWhole(std::string_view length = "") { return "EW" + std::string(length) + "\rN"; }

// The expected messages show the limit at work. The words around the cause take 20 characters and
// the frame 17, which leaves 43 of the 80 columns. A longer cause keeps its last 40 characters
// behind three dots, as the end of a path or message tells more than its start.
struct NotReadyCase {
  const char* name;
  std::string cause;
  std::string message;
};

class NotReadyMessageTest : public ::testing::TestWithParam<NotReadyCase> {};

TEST_P(NotReadyMessageTest, NamesTheCauseWithinTheRow) {
  const NotReadyCase& c = GetParam();
  const std::string message = output::NotReadyMessage(c.cause);
  EXPECT_EQ(message, c.message) << c.name;
  // As ShowMessage frames it.
  EXPECT_LE(("  " + message + ".  Press Esc.  ").size(), 80u) << c.name;
}

// Both sides of the limit are covered: 43 characters fill the row exactly, and with 44 the leading
// x is lost along with three of the c's. In LongPath the 40 characters kept begin at the slash
// before out.prn.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotReadyMessageTest,
    ::testing::Values(NotReadyCase{"NoCause", "", "Printer not ready"},
                      NotReadyCase{"Device", "/dev/lp0: no such device",
                                   "Printer not ready (/dev/lp0: no such device)"},
                      NotReadyCase{"FillsTheRow", std::string(43, 'c'),
                                   "Printer not ready (" + std::string(43, 'c') + ")"},
                      NotReadyCase{"OneTooMany", "x" + std::string(43, 'c'),
                                   "Printer not ready (..." + std::string(40, 'c') + ")"},
                      NotReadyCase{
                          "LongPath",
                          "/home/someone/printers/office/second-floor/out.prn does not "
                          "exist: create it first",
                          "Printer not ready (.../out.prn does not exist: create it first)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Printing, NotReadyShowsThePortsCause) {
  TestManuscript m;
  m.NumberedLines(5);
  PrintFixture p(m);
  p.memory.ready = false;
  p.memory.cause = "/dev/lp0: out of paper";
  // The key that leaves the message. It can be queued without a pause because a printer that is
  // not ready stops the print before the first line, so no poll can take it.
  p.f.terminal.Push(Plain(27));
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  Printer not ready (/dev/lp0: out of paper).  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.beep_count(), 1);
}

TEST(Printing, NotReadyBeepsAndSaysSoWithoutAnyQuestion) {
  TestManuscript m;
  m.NumberedLines(5);
  PrintFixture p(m);
  p.memory.ready = false;
  // Taken before the print, so that the last check can tell that the message was replaced by the
  // very same bar and not just by some bar.
  const std::string bar = p.f.Row(25);
  p.f.terminal.Push(Plain(27));
  p.printing.PrintText();
  EXPECT_EQ(p.f.terminal.beep_count(), 1);
  EXPECT_TRUE(p.Showed("  Printer not ready.  Press Esc.  "));
  EXPECT_FALSE(p.Showed("ewlett")) << "no question asked";
  EXPECT_EQ(p.memory.jobs_begun, 0);
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  EXPECT_EQ(p.f.Row(25), bar);
}

TEST(Printing, EpsonPagesOfSixtySixLines) {
  TestManuscript m;
  m.NumberedLines(55);
  PrintFixture p(m);
  EXPECT_EQ(p.Print(EpsonWhole()), EpsonStart(66) + Header(1) + Lines(1, 54) + kFormFeed +
                                       Header(2) + Lines(55, 55) + kFormFeed);
  EXPECT_EQ(p.memory.jobs_begun, 1);
  EXPECT_EQ(p.memory.jobs_ended, 1);
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ") << "bars back";
}

TEST(Printing, HpPagesEndWithSixLineEndsAndTheLastWithAFormFeedAndAReset) {
  TestManuscript m;
  m.NumberedLines(55);
  PrintFixture p(m);
  const std::string stream = p.Print("HW\rN");
  // The first page is completed to its full length by line ends: 6 for the header, 54 of text and
  // 6 at the foot make 66. Only the page that ends the job gets the form feed and the reset.
  EXPECT_EQ(stream, kHpStart66 + Header(1) + Lines(1, 54) + LineEnds(6) + Header(2) +
                        Lines(55, 55) + kHpEnd);
  EXPECT_EQ(stream.substr(stream.size() - 12), std::string("Line 55\r\n\x0C\x1B"
                                                           "E"));
}

// One row of the table for style codes: the keys that choose the printer, and the three parts of
// the stream in which the families differ. The header between them is the same for both.
struct CodesCase {
  const char* keys;
  std::string length_code;  // and the page set-up
  std::string line;         // the printed form of the styled line
  std::string last_page_end;
};

class PrinterCodesTest : public ::testing::TestWithParam<CodesCase> {};

// The same styled line goes through both families, so the table shows the pairs side by side:
// bytes 6 and 5 switch bold on and off, 0x10 and 0x11 italic, 3 and 4 underline. Spaces between
// the letters show that nothing else is added.
TEST_P(PrinterCodesTest, StyleCodesBecomeTheFamilysSequences) {
  TestManuscript m;
  // bold, italic and underline, each switched on around a letter and off
  m.Line(
      "\x06"
      "b"
      "\x05"
      " \x10"
      "i"
      "\x11"
      " \x03"
      "u"
      "\x04");
  PrintFixture p(m);
  const std::string stream = p.Print(GetParam().keys);
  EXPECT_EQ(stream,
            GetParam().length_code + Header(1) + GetParam().line + GetParam().last_page_end);
}

// Length 72 is typed, so the Epson length byte is 0x48. The Epson underline-off sequence ends in a
// zero byte, which would end a plain literal early; hence the std::string with an explicit length
// of 7.
INSTANTIATE_TEST_SUITE_P(
    Families, PrinterCodesTest,
    ::testing::Values(CodesCase{"HW72\rN", kHpStart72,
                                "\x1B(s5Bb\x1B(s0B \x1B(s1Si\x1B(s0S \x1B&dDu\x1B&d@\r\n", kHpEnd},
                      CodesCase{"EW72\rN",
                                "\x1B"
                                "C"
                                "\x48"
                                "\x1B"
                                "t"
                                "\x01",
                                "\x1B"
                                "Eb\x1B"
                                "F \x1B"
                                "4i\x1B"
                                "5 " +
                                    std::string("\x1B-\x01u\x1B-\x00", 7) + "\r\n",
                                kFormFeed},
                      CodesCase{"\rW72\rN",
                                "\x1B"
                                "C"
                                "\x48"
                                "\x1B"
                                "t"
                                "\x01",  // Enter is Epson
                                "\x1B"
                                "Eb\x1B"
                                "F \x1B"
                                "4i\x1B"
                                "5 " +
                                    std::string("\x1B-\x01u\x1B-\x00", 7) + "\r\n",
                                kFormFeed}));

TEST(Printing, ABoldWordOnEpson) {
  TestManuscript m;
  m.Line(
      "a \x06"
      "bold"
      "\x05"
      " word");
  PrintFixture p(m);
  const std::string stream = p.Print(EpsonWhole());
  // Skips the set-up and the header by their lengths, so that the comparison starts at the first
  // byte of text.
  EXPECT_EQ(stream.substr(EpsonStart(66).size() + Header(1).size()),
            "a \x1B"
            "Ebold\x1B"
            "F word\r\n" +
                kFormFeed);
}

TEST(Printing, StylesAreNotResetAtLineOrPageEnds) {
  TestManuscript m;
  m.Line(
       "\x06"
       "on")
      .Line("still");
  PrintFixture p(m);
  // Length 13 puts the second line on a page of its own. Bold is switched on once and neither
  // switched off before the form feed nor repeated after the next header, so the printer simply
  // stays bold.
  EXPECT_EQ(p.Print(EpsonWhole("13")), EpsonStart(13) + Header(1) +
                                           "\x1B"
                                           "Eon\r\n" +
                                           kFormFeed + Header(2) + "still\r\n" + kFormFeed);
}

TEST(Printing, TenLinesEndWithAFormFeedOnBothAndAResetOnHp) {
  TestManuscript m;
  m.NumberedLines(10);
  PrintFixture p(m);
  EXPECT_EQ(p.Print("HW\rN"), kHpStart66 + Header(1) + Lines(1, 10) + kHpEnd);
  TestManuscript epson;
  epson.NumberedLines(10);
  PrintFixture q(epson);
  EXPECT_EQ(q.Print(EpsonWhole()), EpsonStart(66) + Header(1) + Lines(1, 10) + kFormFeed);
}

TEST(Printing, AFullLastPageGetsOnlyTheLastPageEnd) {
  TestManuscript m;
  m.NumberedLines(54);
  PrintFixture p(m);
  // Exactly 54 lines fill the page. A page break made as soon as the page is full, instead of when
  // another line comes, would show up here as a second header with nothing below it.
  EXPECT_EQ(p.Print(EpsonWhole()), EpsonStart(66) + Header(1) + Lines(1, 54) + kFormFeed);
  TestManuscript hp;
  hp.NumberedLines(54);
  PrintFixture q(hp);
  EXPECT_EQ(q.Print("HW\rN"), kHpStart66 + Header(1) + Lines(1, 54) + kHpEnd);
}

TEST(Printing, ThePageLengthThirteenGivesOneLinePerPage) {
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m);
  // The shortest length accepted: 13 less the 12 lines of header and foot leaves one. Many later
  // tests use it to get a page break, and so a pause question, after every line.
  EXPECT_EQ(p.Print(EpsonWhole("13")), EpsonStart(13) + Header(1) + Lines(1, 1) + kFormFeed +
                                           Header(2) + Lines(2, 2) + kFormFeed + Header(3) +
                                           Lines(3, 3) + kFormFeed);
}

TEST(Printing, TheHeaderOfPageTwelve) {
  TestManuscript m;
  m.NumberedLines(12);
  PrintFixture p(m);
  const std::string stream = p.Print(EpsonWhole("13"));
  const std::string header12 = std::string(71, ' ') + "12.\r\n\r\n\r\n\r\n\r\n\r\n";
  // The search starts with the form feed of page 11, so that the spaces are known to begin the
  // page and cannot be the tail of a longer run.
  EXPECT_NE(stream.find(kFormFeed + header12 + "Line 12\r\n"), std::string::npos);
  EXPECT_EQ(header12, Header(12));
  EXPECT_EQ(Header(1).substr(0, 75), std::string(72, ' ') + "1.\r");
}

struct MotionIndexCase {
  int16_t page_length;
  const char* index;
};

class HpMotionIndexTest : public ::testing::TestWithParam<MotionIndexCase> {};

// 8n/(n+1) to four decimals, trailing zeros left out.
TEST_P(HpMotionIndexTest, FitsThePageLengthAndAMarginLineIntoThePage) {
  // The index is the line height in units of 1/48 inch, where 8 gives six lines to the inch. At
  // 8n/(n+1), n+1 lines take the room of n at the normal height: for 66, 528/67 is 7.8806, and 67
  // such lines are as tall as 66 at 8.
  EXPECT_EQ(output::HpMotionIndex(GetParam().page_length), GetParam().index)
      << GetParam().page_length;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HpMotionIndexTest,
    ::testing::Values(MotionIndexCase{13, "7.4286"}, MotionIndexCase{15, "7.5"},
                      MotionIndexCase{39, "7.8"}, MotionIndexCase{60, "7.8689"},
                      MotionIndexCase{63, "7.875"}, MotionIndexCase{66, "7.8806"},
                      MotionIndexCase{70, "7.8873"}, MotionIndexCase{72, "7.8904"},
                      MotionIndexCase{79, "7.9"}, MotionIndexCase{199, "7.96"}));

TEST(Printing, HpSetsUpThePageForA4) {
  TestManuscript m;
  m.NumberedLines(1);
  PrintFixture p(m);
  EXPECT_EQ(p.Print("HW70\rN"),
            "\x1B&l70P"
            "\x1B&l7.8873C"
            "\x1B&l1E"
            "\x1B&l70F"
            "\x1B(10U" +
                Header(1) + Lines(1, 1) + kHpEnd);
}

// One dialogue at the page-length prompt. The names hold blanks, so they are printed with a
// failure and not used as test names.
struct LengthCase {
  const char* name;
  std::vector<std::string> answers;  // typed at each page-length prompt
  int accepted;
};

class PageLengthTest : public ::testing::TestWithParam<LengthCase> {};

// Each answer is preceded by the scope question (W) and ended with Enter;
// an empty answer takes the default the prompt offers, which shows what the
// previous round left there.
TEST_P(PageLengthTest, AsksAgainUntilAccepted) {
  const LengthCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(1);
  PrintFixture p(m);
  // The printer kind is asked once, while a refused length leads back to the scope question; the W
  // is therefore inside the loop and the E outside. For 12, an empty answer and 199 the keys are
  // E, W12, W, W199, each W group closed by Enter, and then N for the pauses.
  std::string keys = "E";
  for (const std::string& a : c.answers) keys += "W" + a + "\r";
  keys += "N";
  const std::string stream = p.Print(keys);
  // A leftover key would mean that a round asked fewer questions than expected, for instance that
  // a bad length was accepted or that the scope was not asked again.
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u) << c.name << ": one scope question per answer";
  EXPECT_EQ(p.printing.state().PageLength, c.accepted) << c.name;
  EXPECT_EQ(stream, EpsonStart(c.accepted) + Header(1) + Lines(1, 1) + kFormFeed) << c.name;
}

// Numbers out of range and text that is no number are treated differently. A 12 is refused but
// stays as the default, so the empty answer offers 12 again and is refused too. Letters put 66
// back, so the empty answer after them is accepted. In the last case the first eight characters,
// 00000072, read as 72.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLengthTest,
    ::testing::Values(LengthCase{"default", {""}, 66}, LengthCase{"smallest", {"13"}, 13},
                      LengthCase{"largest", {"199"}, 199},
                      LengthCase{"12 rejected, kept as the default", {"12", "", "199"}, 199},
                      LengthCase{"200 rejected, kept as the default", {"200", "", "13"}, 13},
                      LengthCase{"negative rejected", {"-5", "", "20"}, 20},
                      LengthCase{"letters reset to 66", {"abc", ""}, 66},
                      LengthCase{"letters after 12 reset to 66", {"12", "x", ""}, 66},
                      LengthCase{"digits then letters", {"72x", ""}, 66},
                      LengthCase{"blanks and a sign", {" +72"}, 72},
                      LengthCase{"only the first 8 characters count", {"00000072999"}, 72}));

// No value means that the text is not a number that fits 16 bits. That differs from a number unfit
// for a page: 0 and -12 parse here, and the range from 13 to 199 is applied elsewhere in the
// dialogue.
struct ParseCase {
  const char* text;
  std::optional<int16_t> value;
};

class ParsePageLengthTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePageLengthTest, Parses) {
  EXPECT_EQ(output::ParsePageLength(GetParam().text), GetParam().value)
      << '"' << GetParam().text << '"';
}

// Blanks may lead but not follow, and one sign is allowed if a digit comes after it. Both ends of
// the 16-bit range parse, and 32768, one past the upper end, gives no value instead of wrapping to
// a negative one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePageLengthTest,
    ::testing::Values(ParseCase{"66", 66}, ParseCase{"  13", 13}, ParseCase{"+199", 199},
                      ParseCase{"-12", -12}, ParseCase{"0", 0}, ParseCase{"32767", 32767},
                      ParseCase{"-32768", -32768}, ParseCase{"32768", std::nullopt},
                      ParseCase{"", std::nullopt}, ParseCase{"  ", std::nullopt},
                      ParseCase{"+", std::nullopt}, ParseCase{"66 ", std::nullopt},
                      ParseCase{"6 6", std::nullopt}, ParseCase{"x66", std::nullopt},
                      ParseCase{"--1", std::nullopt}));

struct MapCase {
  const char* name;
  std::string in;
  std::string out;
};

class CharacterMappingTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(CharacterMappingTest, MapsTheBytesOfALine) {
  // Copied into strings because MapPrintByte takes its codes as an array of std::string.
  std::array<std::string, output::kPrinterCodeCount> codes;
  const auto& epson = output::CodesFor(output::PrinterFamily::kEpson);
  std::copy(epson.begin(), epson.end(), codes.begin());
  std::string out;
  // The cast keeps bytes from 0x80 up, such as the frame characters, in the range 128 to 255;
  // where char is signed they would otherwise be negative. Output is appended to out, since one
  // byte may give none (the section mark) or two (a carriage return).
  for (char c : GetParam().in) output::MapPrintByte(static_cast<uint8_t>(c), codes, out);
  EXPECT_EQ(out, GetParam().out) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterMappingTest,
    ::testing::Values(
        // The stream selects code page 437, so frames print as the reader shows them.
        MapCase{"double frame", "\xC9\xCD\xBB\xBA\xC8\xBC", "\xC9\xCD\xBB\xBA\xC8\xBC"},
        MapCase{"single frame", "\xDA\xC4\xBF\xB3\xC0\xD9", "\xDA\xC4\xBF\xB3\xC0\xD9"},
        MapCase{"T-pieces, crossings and mixed corners", "\xC3\xC5\xD5\xB4", "\xC3\xC5\xD5\xB4"},
        MapCase{"accented letters pass", "caf\x82", "caf\x82"},
        MapCase{"the section mark is dropped", "~Intro~", "Intro"},
        MapCase{"a carriage return is a line end", "a\rb", "a\r\nb"},
        // No control byte of the text reaches the printer: each goes as
        // the stand-in of its glyph, so an image cannot smuggle in a
        // printer command.
        MapCase{"other control bytes as stand-ins", std::string("\x01\x00\x07\x7F", 4), "@ *^"},
        MapCase{"an escape into PJL", "\x1B%-12345X@PJL SET", "<%-12345X@PJL SET"}));

// Runs for both families, because the frame bytes have to pass unchanged whichever set-up was
// sent. The leading 0x01 of each source line is not printed, as the expected box shows.
TEST(Printing, AFramePrintsAsTheReaderShowsIt) {
  for (const char* family : {"E", "H"}) {
    TestManuscript m;
    // Literal lines: their high bytes are characters, not dictionary tokens.
    m.Line("\x01\xC9\xCD\xCD\xCD\xBB")
        .Line(
            "\x01\xBA"
            "box"
            "\xBA")
        .Line("\x01\xC8\xCD\xCD\xCD\xBC");
    PrintFixture p(m);
    const std::string stream = p.Print(family + std::string("W\rN"));
    const std::string box =
        "\xC9\xCD\xCD\xCD\xBB\r\n\xBA"
        "box"
        "\xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n";
    EXPECT_NE(stream.find(Header(1) + box), std::string::npos) << family;
  }
}

TEST(Printing, TheMarginGoesAheadOfEveryLineAndTheWholeIsCutAt255) {
  TestManuscript m;
  m.LeftMargin(3).Line("short").Line(std::string(254, 'x'));
  PrintFixture p(m);
  // The limit of 255 counts the margin as well: 3 spaces and 254 letters would be 257, so the last
  // two letters go and 252 remain.
  EXPECT_EQ(p.Print(EpsonWhole()), EpsonStart(66) + Header(1) + "   short\r\n" + "   " +
                                       std::string(252, 'x') + "\r\n" + kFormFeed);
}

TEST(Printing, PrintsTheChosenScope) {
  TestManuscript m;
  m.Section(4, "First").Section(30, "Second").NumberedLines(50);
  // Sections make start-up open its menu, so the fixture has to be given the key that closes it
  // before any print can be asked for.
  PrintFixture p(m, nullptr, "\x1B");  // leaves the start-up menu
  p.f.reader.viewer().MoveTo(10);
  EXPECT_EQ(p.Print("ES\rN"), EpsonStart(66) + Header(1) + Lines(4, 29) + kFormFeed);
  EXPECT_EQ(p.f.reader.scope().range(), (manuscript::LineRange{4, 29}));
}

TEST(Printing, PausesAskBetweenPagesAndANoEndsAfterThePageEnd) {
  TestManuscript m;
  m.NumberedLines(5);
  PrintFixture p(m);
  // pause: yes; continue after page 1: yes; after page 2: no
  p.f.terminal.PushText("EW13\rY");
  p.TypeLater(Plain('Y'));
  p.TypeLater(Plain('n'));
  // Five lines would make five pages; the no after page 2 comes when that page has already been
  // closed, so its form feed is in the stream. The job is then ended normally and not cancelled.
  EXPECT_EQ(p.Print(""), EpsonStart(13) + Header(1) + Lines(1, 1) + kFormFeed + Header(2) +
                             Lines(2, 2) + kFormFeed);
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  EXPECT_TRUE(p.Showed(" Continue with next page ? (Y/N) Y "));
  EXPECT_EQ(p.memory.jobs_ended, 1);
  EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ");
}

TEST(Printing, ANoAtThePauseEndsAnHpJobWithTheReset) {
  TestManuscript m;
  m.NumberedLines(5);
  PrintFixture p(m);
  p.f.terminal.PushText("HW13\rY");
  p.TypeLater(Plain('n'));
  const std::string lines13 =
      "\x1B&l13P"
      "\x1B&l7.4286C"
      "\x1B&l1E"
      "\x1B&l13F"
      "\x1B(10U";
  // The page filled with line ends, then the reset that ejects it.
  EXPECT_EQ(p.Print(""), lines13 + Header(1) + Lines(1, 1) + LineEnds(6) +
                             "\x1B"
                             "E");
  EXPECT_EQ(p.memory.jobs_ended, 1);
}

// Esc cancels a print at the pause question too: nothing more is sent, the
// job (a spooler) is cancelled, not ended, and nothing is said.
TEST(Printing, EscAtThePauseCancelsThePrint) {
  for (const char* family : {"E", "H"}) {
    SCOPED_TRACE(family);
    TestManuscript m;
    m.NumberedLines(5);
    PrintFixture p(m);
    p.f.terminal.PushText(std::string(family) + "W13\rY");
    p.TypeLater(Plain(27));
    const std::string printed = p.Print("");
    const std::string page_end = *family == 'E' ? std::string(kFormFeed) : LineEnds(6);
    // Only the end of the stream is compared, because the set-up differs between the families. HP
    // sends no reset here, in contrast to a no at the same question.
    EXPECT_TRUE(printed.ends_with(Header(1) + Lines(1, 1) + page_end))
        << "the finished page, no more";
    EXPECT_EQ(p.memory.jobs_cancelled, 1);
    EXPECT_EQ(p.memory.jobs_ended, 0);
    EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
    EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ") << "the bars back, no message";
  }
}

TEST(Printing, WithoutPausesNothingIsAsked) {
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m);
  p.Print(EpsonWhole("13"));
  EXPECT_FALSE(p.Showed("Continue with next page"));
}

TEST(Printing, EscStopsAtOnceInMidPage) {
  struct Family {
    const char* key;
    std::string start;
  };
  for (const Family& family : {Family{"E", EpsonStart(66)}, Family{"H", kHpStart66}}) {
    for (console::Key esc : {Plain(27), Extended(27)}) {
      TestManuscript m;
      m.NumberedLines(10);
      PrintFixture p(m);
      p.f.terminal.PushText(family.key + std::string("W\rN"));
      // Keys typed during printing: three others are consumed, one per line.
      p.f.terminal.PushText("xy");
      p.f.terminal.Push(Extended(59));
      p.f.terminal.Push(esc);
      p.printing.PrintText();
      EXPECT_EQ(p.memory.bytes, family.start + Header(1) + Lines(1, 3))
          << family.key << ": no fill, no page end, no reset";
      EXPECT_EQ(p.memory.jobs_cancelled, 1) << "a spooler must not print the cut stream";
      EXPECT_EQ(p.memory.jobs_ended, 0);
      EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
      EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ");
    }
  }
}

TEST(Printing, EscAtAQuestionSendsNothing) {
  // One Esc for each of the first three questions: printer kind, scope and page length. The job is
  // begun after the answers are in, so a cancel at these leaves nothing to undo on the printer.
  for (const char* keys : {"\x1B", "E\x1B", "EW\x1B"}) {
    TestManuscript m;
    m.NumberedLines(3);
    PrintFixture p(m);
    EXPECT_EQ(p.Print(keys), "") << keys;
    EXPECT_EQ(p.memory.jobs_begun, 0) << keys;
    EXPECT_EQ(p.f.terminal.pending_keys(), 0u) << keys;
  }
}

TEST(Printing, TheBannerIsYellowOnBlue) {
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m);
  p.printing.ShowPrintingBanner();
  // The banner is 34 characters wide, and 46 blanks fill the rest of the 80 columns.
  EXPECT_EQ(p.f.Row(25), "  PRINTING (press Esc to cancel)  " + std::string(46, ' '))
      << "nothing of the bar beside it";
  // In a text attribute the high digit is the background and the low one the foreground: 1 is blue
  // and E is yellow. Columns count from 1.
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(p.f.Attr(x, 25), 0x1E) << "column " << x;
}

TEST(Printing, TheBannerStaysWhilePrinting) {
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m);
  p.f.terminal.PushText(EpsonWhole());
  p.f.terminal.PushText("x");  // a key during printing: the screen is shown when it is polled
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  PRINTING (press Esc to cancel)  "));
}

TEST(Printing, AFailedWriteStopsThePrintAndSaysSo) {
  TestManuscript m;
  m.NumberedLines(20);
  PrintFixture p(m);
  p.memory.fail_at_write = 3;
  p.f.terminal.PushText(EpsonWhole());
  // Held back by a pause: if it were in the queue during printing, the poll would take it as a
  // cancel and the message would not be reached.
  p.TypeLater(Plain(27));  // leaves the message
  p.printing.PrintText();
  EXPECT_EQ(p.memory.writes, 3) << "nothing tried after the failure";
  EXPECT_EQ(p.memory.bytes, EpsonStart(66) + Header(1) + Lines(1, 1));
  EXPECT_TRUE(p.Showed("  Printer write error.  Press Esc.  "));
  EXPECT_EQ(p.memory.jobs_cancelled, 1) << "a failed job is ended at once";
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ");
}

TEST(Printing, ACommandThatExitsWithAFailureIsAWriteError) {
  TestManuscript m;
  m.NumberedLines(2);
  PrintFixture p(m);
  // All writes succeed and the failure shows when the job is ended. The result of EndJob counts as
  // much as that of a write, or a failed spooler would go unnoticed.
  p.memory.fail_at_end = true;
  p.f.terminal.PushText(EpsonWhole());
  p.TypeLater(Plain(27));
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  Printer write error.  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
}

TEST(Printing, ThePKeyPrintsWhereTheManuscriptOffersPrinting) {
  for (uint8_t options : std::initializer_list<uint8_t>{0, 1, 2, 3}) {
    TestManuscript m;
    m.OutputOptions(options).NumberedLines(2);
    PrintFixture p(m);
    p.f.terminal.PushText(EpsonWhole());
    p.f.PressPlain('p');
    // Printing is offered for the odd values, those with the lowest bit set; the bit above it
    // makes no difference here.
    const bool offered = options == 1 || options == 3;
    EXPECT_EQ(p.memory.bytes.empty(), !offered) << int(options);
    // Where P does nothing, all four queued keys, E, W, Enter and N, are still there.
    EXPECT_EQ(p.f.terminal.pending_keys(), offered ? 0u : 4u) << int(options);
  }
}

// --- Through the real printer channel ---------------------------------------

TEST(PrintingToAFile, EachPrintIsAppended) {
  TempFile file;
  output::PrinterDevice device(file.path());
  TestManuscript m;
  m.NumberedLines(10);
  PrintFixture p(m, &device);
  p.Print(EpsonWhole());
  // The second print uses the same keys, and the empty length again gives 66. The file must hold
  // two complete jobs, each with its own set-up and starting at page 1.
  p.Print(EpsonWhole());
  const std::string one = EpsonStart(66) + Header(1) + Lines(1, 10) + kFormFeed;
  EXPECT_EQ(file.Read(), one + one);
}

TEST(PrintingToAFile, AMissingFileIsNotReady) {
  // The process id makes the name unlikely to exist and gives the check below something at the end
  // of the path to look for, the part that survives the cut.
  output::PrinterDevice device(::testing::TempDir() + "quire_missing_" +
                               std::to_string(::getpid()));
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m, &device);
  p.f.terminal.Push(Plain(27));
  p.printing.PrintText();
  // The temporary path is too long for the row: its start is cut.
  EXPECT_TRUE(p.Showed("  Printer not ready (..."));
  EXPECT_TRUE(
      p.Showed(std::to_string(::getpid()) + " does not exist: create it first).  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.beep_count(), 1);
}

TEST(PrintingToACommand, ACommandThatExitsAtOnceIsAWriteError) {
  // A leading bar makes the rest a command that gets the job on its standard input. This one exits
  // with a failure and without reading, so the error may surface at a write or at the end; the
  // message is the same.
  output::PrinterDevice device("|false");
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m, &device);
  p.f.terminal.PushText(EpsonWhole());
  p.TypeLater(Plain(27));
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  Printer write error.  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
}

TEST(PrintingToACommand, TheStreamReachesTheCommand) {
  TempFile file;
  output::PrinterDevice device("|tee " + file.path());
  TestManuscript m;
  m.NumberedLines(10);
  PrintFixture p(m, &device);
  p.Print("HW\rN");
  // The file is read as soon as Print returns, so this also depends on the end of the job waiting
  // until tee has finished.
  EXPECT_EQ(file.Read(), kHpStart66 + Header(1) + Lines(1, 10) + kHpEnd);
}

TEST(PrintingToADevice, AFullDeviceIsAWriteError) {
  TempDir dir{ForDeviceNodes{}};
  const std::string full = dir.File("full");
  // Making a device node may not be permitted where the tests run; the test is then skipped with
  // the reason, not failed.
  if (const std::string why = MakeDeviceLike(full, "/dev/full"); !why.empty()) GTEST_SKIP() << why;
  // Writes to /dev/full fail for lack of space. It is no printer and has no status to give, so the
  // function passed here answers as a ready one would.
  output::PrinterDevice device(full, [](int) -> std::optional<int> { return 0xD8; });
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m, &device);
  p.f.terminal.PushText(EpsonWhole());
  p.TypeLater(Plain(27));
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  Printer write error.  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
}

// --- A printer or a spooler that takes no more ------------------------------

// The real device, keeping the process id of every spooler it starts, so a
// test can see that each one is gone afterwards. With a test spooler, each
// job goes on only once the spooler has set itself up (its pid recorded).
class WatchedDevice : public output::PrinterPort {
 public:
  explicit WatchedDevice(std::string setting, const TestSpooler* spooler = nullptr)
      : device_(std::move(setting)), spooler_(spooler) {}
  bool Ready() override { return device_.Ready(); }
  std::string NotReadyCause() const override { return device_.NotReadyCause(); }
  bool BeginJob() override {
    const bool begun = device_.BeginJob();
    // Noted as soon as the job has begun, so that the tests can still ask about the process after
    // the job is over. The device itself is used again for each job, while this list keeps
    // growing.
    if (begun) spoolers.push_back(device_.state().child);
    if (begun && spooler_ != nullptr) {
      // Without this wait a cancel could arrive before the spooler had set itself up, and the case
      // that ignores SIGTERM might end without having ignored it.
      EXPECT_EQ(spooler_->AwaitPid(), device_.state().child) << "the spooler did not start";
    }
    return begun;
  }
  JobStatus Write(std::string_view bytes, const output::PrinterWait& wait) override {
    return device_.Write(bytes, wait);
  }
  JobStatus EndJob(const output::PrinterWait& wait) override { return device_.EndJob(wait); }
  void CancelJob() override { device_.CancelJob(); }

  std::vector<pid_t> spoolers;

 private:
  output::PrinterDevice device_;
  const TestSpooler* spooler_;
};

// At page length 13 every line is a page of its own: a thousand lines are
// some 100 KB, more than a pipe holds.
constexpr int kMoreThanAPipeHolds = 1000;

// The input mode and the number of lines together decide where the print gets stuck: in a write,
// or at the end of the job.
struct StalledCase {
  const char* name;
  TestSpooler::Input input;
  int lines;
  bool ignores_sigterm;
};

class PrintingToAStalledSpooler : public ::testing::TestWithParam<StalledCase> {};

TEST_P(PrintingToAStalledSpooler, EscCancelsAndTheSpoolerIsGone) {
  const StalledCase& c = GetParam();
  TestSpooler spooler(c.input, c.ignores_sigterm);
  WatchedDevice device(spooler.Setting(), &spooler);
  TestManuscript m;
  m.NumberedLines(c.lines);
  PrintFixture p(m, &device);
  // The pause question is answered with N in these keys, so that the print runs on until it
  // blocks.
  p.f.terminal.PushText(EpsonWhole("13"));
  // Typed while the print waits: two keys consumed, then the cancel.
  p.f.terminal.PushPauseUntilBlocked();
  p.f.terminal.PushText("x");
  p.f.terminal.Push(Extended(59));
  p.f.terminal.Push(Plain(27));
  p.printing.PrintText();
  // Proves that the print really was waiting when Esc came; otherwise a cancel between two lines
  // would pass this test too.
  EXPECT_GE(p.f.terminal.fd_wait_count(), 1) << c.name;
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u) << c.name;
  EXPECT_FALSE(p.Showed("Printer write error")) << c.name << ": a cancel is no error";
  EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ") << c.name;
  ASSERT_EQ(device.spoolers.size(), 1u) << c.name;
  // The print has returned and the device still exists, so the process must have been ended and
  // reaped by the cancel and not by the destructor.
  EXPECT_TRUE(TestSpooler::Gone(device.spoolers[0])) << c.name << ": still there";
}

// The ten lines of the last two cases make under 1 KB, which the pipe takes whole even if nobody
// reads. All writes finish there, and the wait is for the spooler's exit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintingToAStalledSpooler,
    ::testing::Values(
        StalledCase{"InAWrite", TestSpooler::Input::kReadsNothing, kMoreThanAPipeHolds, false},
        StalledCase{"WaitingForItsEnd", TestSpooler::Input::kReadsAllThenStays, 10, false},
        // Killed after the grace.
        StalledCase{"DeafToSigterm", TestSpooler::Input::kReadsAllThenStays, 10, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PrintingToACommand, TheSpoolerIsEndedWhenThePrintIsLeftByAnException) {
  // No key left for the pause question: the input ends, as when the
  // terminal hangs up, and the print unwinds.
  TestSpooler spooler(TestSpooler::Input::kReadsAllThenStays);
  WatchedDevice device(spooler.Setting(), &spooler);
  TestManuscript m;
  m.NumberedLines(3);
  PrintFixture p(m, &device);
  p.f.terminal.PushText("EW13\rY");
  // The first page is printed, then the pause question finds no key and throws. The device
  // outlives the checks below, so it is the unwinding of the print that has to end the spooler.
  EXPECT_THROW(p.printing.PrintText(), console::InputEnded);
  ASSERT_EQ(device.spoolers.size(), 1u);
  EXPECT_TRUE(TestSpooler::Gone(device.spoolers[0]));
}

TEST(PrintingToACommand, ASlowCommandGetsTheWholeStream) {
  TempFile file;
  WatchedDevice device("|tee " + file.path());
  TestManuscript m;
  m.NumberedLines(kMoreThanAPipeHolds);
  PrintFixture p(m, &device);
  p.Print(EpsonWhole("13"));
  std::string want = EpsonStart(13);
  for (int n = 1; n <= kMoreThanAPipeHolds; ++n) {
    // Written as a separator, with one more after the loop, this gives a form feed after every
    // page, the last included.
    if (n > 1) want += kFormFeed;
    want += Header(n) + Lines(n, n);
  }
  want += kFormFeed;
  EXPECT_EQ(file.Read(), want);
  EXPECT_FALSE(p.Showed("Printer write error"));
  ASSERT_EQ(device.spoolers.size(), 1u);
  EXPECT_TRUE(TestSpooler::Gone(device.spoolers[0]));
}

TEST(PrintingToACommand, ACommandThatStopsReadingIsAWriteError) {
  // head takes one byte and goes; the rest meets a pipe without a reader.
  WatchedDevice device("|head -c1");
  TestManuscript m;
  // A short stream could fit in the pipe before head exits, and no write would then fail. This one
  // cannot, so some write is bound to find the reader gone.
  m.NumberedLines(kMoreThanAPipeHolds);
  PrintFixture p(m, &device);
  p.f.terminal.PushText(EpsonWhole("13"));
  p.TypeLater(Plain(27));
  p.printing.PrintText();
  EXPECT_TRUE(p.Showed("  Printer write error.  Press Esc.  "));
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  ASSERT_EQ(device.spoolers.size(), 1u);
  EXPECT_TRUE(TestSpooler::Gone(device.spoolers[0]));
}

// A terminal's far side stands for a printer port that takes bytes only as
// fast as it prints them: its writes block (or, non-blocking, fail with
// EAGAIN) while nobody reads the master.
class SlowDevice {
 public:
  // Opens both sides of a pseudo-terminal: the tests give the path of the slave to PrinterDevice
  // and read the master. If there is none, the test is marked as failed and path_ stays empty.
  SlowDevice() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    path_ = ::ptsname(master_);
    // Raw, so that the bytes arrive as sent; held open so that the modes stay.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode switches off output processing, which could otherwise turn a line feed into a
    // carriage return and a line feed and so change the stream.
    termios modes = {};
    ::tcgetattr(slave_, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~SlowDevice() {
    // The thread uses the master and this object's members, so it has to finish before the
    // descriptors are closed. Destroying a thread that is still joinable would also end the
    // program.
    if (reader_.joinable()) reader_.join();
    ::close(slave_);
    ::close(master_);
  }
  // The object owns two descriptors, and its thread holds a pointer to it, so a copy would close
  // them twice.
  SlowDevice(const SlowDevice&) = delete;
  SlowDevice& operator=(const SlowDevice&) = delete;

  const std::string& path() const { return path_; }
  // Reads everything that arrives, in the background, until `size` bytes.
  void ReadUpTo(std::size_t size) {
    // Has to be started before the print, which blocks once the terminal's buffer is full. The
    // loop ends at the wanted size, after five seconds without input, or on a read error. Bytes
    // beyond the size that come with the last read are kept, so that a stream too long by a little
    // shows up in the comparison.
    reader_ = std::thread([this, size] {
      char buffer[4096];
      while (received_.size() < size) {
        // A print that stopped short must not hang the test.
        pollfd input = {master_, POLLIN, 0};
        if (::poll(&input, 1, 5000) <= 0) break;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        received_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  std::string Received() {
    // The join is what makes it right to read received_ without a lock, as the thread is then done
    // with it. It needs an earlier ReadUpTo and can be called once, since joining a second time
    // throws.
    reader_.join();
    return received_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread reader_;
  std::string received_;
};

// Ready whatever the terminal says to LPGETSTATUS.
std::optional<int> ReadyStatus(int) { return 0xD8; }

TEST(PrintingToADevice, EscCancelsWhileTheDeviceTakesNoMore) {
  SlowDevice slow;
  output::PrinterDevice device(slow.path(), ReadyStatus);
  TestManuscript m;
  // Nobody reads the master in this test, so the terminal's buffer fills up and the print comes to
  // wait in a write; the queued Esc is delivered then.
  m.NumberedLines(kMoreThanAPipeHolds);
  PrintFixture p(m, &device);
  p.f.terminal.PushText(EpsonWhole("13"));
  p.f.terminal.PushPauseUntilBlocked();
  p.f.terminal.Push(Plain(27));
  p.printing.PrintText();
  EXPECT_GE(p.f.terminal.fd_wait_count(), 1);
  EXPECT_EQ(p.f.terminal.pending_keys(), 0u);
  EXPECT_FALSE(p.Showed("Printer write error"));
  EXPECT_EQ(p.f.Row(25).substr(0, 4), " L: ");
}

TEST(PrintingToADevice, ASlowDeviceGetsTheWholeStream) {
  SlowDevice slow;
  output::PrinterDevice device(slow.path(), ReadyStatus);
  TestManuscript m;
  m.NumberedLines(kMoreThanAPipeHolds);
  PrintFixture p(m, &device);
  std::string want = EpsonStart(13);
  for (int n = 1; n <= kMoreThanAPipeHolds; ++n) {
    if (n > 1) want += kFormFeed;
    want += Header(n) + Lines(n, n);
  }
  want += kFormFeed;
  // The expected stream is built first because its length tells the reader when to stop. Reading
  // has to be under way before Print, which would otherwise wait for good.
  slow.ReadUpTo(want.size());
  p.Print(EpsonWhole("13"));
  EXPECT_EQ(slow.Received(), want);
  EXPECT_FALSE(p.Showed("Printer write error"));
}

}  // namespace
}  // namespace quire::testing

/*
 * Checks the command that sends text to a file, from the bytes of a single line up to whole runs
 * driven by typed keys. A typical run fills a manuscript, builds a SendFixture over it, queues the
 * keys and then calls the sender, which takes them as it asks for the scope, the name and leave to
 * overwrite. The checks then read the file, the directory and the rows the terminal presented on
 * the way. Faults are injected through a FaultyFileOps given to the sender in place of the
 * system's file layer. Later tests turn to error messages, links, permissions and a FIFO that
 * fills up.
 */
#include "output/send_to_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;
using output::FileLine;
using output::FileSender;
using output::TextEncoding;

// --- The bytes of one line ----------------------------------------------------

struct LineCase {
  const char* name;
  // Goes in front of the text and counts towards the length limit; an empty line still gets it.
  std::string margin;
  std::string plain;  // as PlainLine gives it, style codes kept
  TextEncoding encoding;
  std::string expected;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class FileLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FileLineTest, MapsTheDecodedLine) {
  const LineCase& c = GetParam();
  EXPECT_EQ(FileLine(c.margin, c.plain, c.encoding), c.expected) << c.name;
}

const TextEncoding kPc = TextEncoding::kCp437;
const TextEncoding kUtf8 = TextEncoding::kUtf8;

// Margin and text share a limit of 255 characters, and CR LF comes on top: 5 blanks leave room for
// 250 of 300 letters. The limit applies before codes are mapped. With 253 letters, \x06 is number
// 254 and ~ number 255, so y is lost; ~ then vanishes and 254 characters remain. Some literals are
// split in two because a hex escape would otherwise swallow a following letter such as b.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLineTest,
    ::testing::Values(
        LineCase{"plain text", "", "Plain text.", kPc, "Plain text.\r\n"},
        LineCase{"an empty line gets the margin", "     ", "", kPc, "     \r\n"},
        LineCase{"bold", "", "\x06word\x05", kPc, "<word>\r\n"},
        LineCase{"italic and underline", "  ", "\x10it\x11 \x03un\x04", kPc, "  <it> <un>\r\n"},
        LineCase{"the section mark is dropped", "", "~Title~", kPc, "Title\r\n"},
        LineCase{"box drawing unchanged", " ", "\xC9\xCD\xBB\xBA\xB3", kPc,
                 " \xC9\xCD\xBB\xBA\xB3\r\n"},
        // Code page 437 control bytes act on whatever shows the file.
        LineCase{"a glyph below 32 as its stand-in", "",
                 "a\x01"
                 "b\x1A\x1B[2J\x7F",
                 kPc, "a@b><[2J^\r\n"},
        LineCase{"utf-8: a glyph below 32 as itself", "", "a\x01\x1B", kUtf8, "a\u263A\u2190\r\n"},
        LineCase{"margin and line cut at 255", std::string(5, ' '), std::string(300, 'x'), kPc,
                 std::string(5, ' ') + std::string(250, 'x') + "\r\n"},
        LineCase{"the cut counts style codes and marks", "", std::string(253, 'x') + "\x06~y", kPc,
                 std::string(253, 'x') + "<\r\n"},
        LineCase{"utf-8: ASCII unchanged", "  ", "\x06Hi\x05 ~there", kUtf8, "  <Hi> there\r\n"},
        LineCase{"utf-8: box drawing", "", "\xC9\xCD\xBB\xB3\xC4\xDB", kUtf8,
                 "\u2554\u2550\u2557\u2502\u2500\u2588\r\n"},
        LineCase{"utf-8: accented letters", "",
                 "\x82t\x82 \x9A"
                 "ber \x87",
                 kUtf8, "\u00E9t\u00E9 \u00DCber \u00E7\r\n"},
        LineCase{"utf-8: glyphs below 32 and 127", "",
                 "a\x01"
                 "b\x1A\x7F\x0F",
                 kUtf8, "a\u263Ab\u2192\u2302\u263C\r\n"},
        LineCase{"utf-8: 255 characters, not bytes", "", std::string(300, '\xCD'), kUtf8, [] {
                   // U+2550 takes three bytes in UTF-8, so the expected text is 765 bytes before
                   // CR LF; a limit counted in bytes would stop after 85 characters.
                   std::string s;
                   for (int i = 0; i < 255; ++i) s += "\u2550";
                   return s + "\r\n";
                 }()}));

// The value is compared as a whole and without regard to case, so a leading blank or an extra
// digit makes it unknown. Unset and empty both mean code page 437, while an unknown name gives
// nullopt, which lets the caller tell a wrong setting from a missing one.
TEST(TextEncodingFromSetting, NamesOnlyWhatItKnows) {
  struct {
    const char* value;
    std::optional<TextEncoding> expected;
  } cases[] = {{nullptr, kPc},
               {"", kPc},
               {"utf-8", kUtf8},
               {"UTF-8", kUtf8},
               {"utf8", kUtf8},
               {"Utf8", kUtf8},
               {"cp437", kPc},
               {"CP437", kPc},
               {"ibm437", kPc},
               {"IBM437", kPc},
               {"437", kPc},
               {"latin1", std::nullopt},
               {"utf-16", std::nullopt},
               {"utf", std::nullopt},
               {" utf-8", std::nullopt},
               {"cp4370", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(output::TextEncodingFromSetting(c.value), c.expected)
        << (c.value ? c.value : "(unset)");
  }
}

// --- The T command ------------------------------------------------------------

// A reader on a headless console with a T command of the test's own beside
// it, over the test's file layer and encoding.
struct SendFixture {
  // This sender is separate from the one inside the reader, so the two keep their own last file
  // name. A test that passes its own ops declares it before the fixture, so that it outlives the
  // sender.
  explicit SendFixture(TestManuscript& m, base::FileOps& ops = base::SystemFileOps(),
                       TextEncoding encoding = TextEncoding::kCp437)
      : f(m), sender(f.reader.viewer(), f.reader.prompts(), f.reader.scope(), encoding, ops) {
    f.Start();
  }

  // Types the keys, then runs T.
  void Send(std::string_view keys) {
    // SendToFile runs to its end before it returns, so the answers to its questions must be queued
    // beforehand.
    f.terminal.PushText(keys);
    sender.SendToFile();
  }

  // Whether a row presented was exactly `text` and blanks behind it.
  bool ShowedAlone(std::string_view text) const {
    // The row is padded to the full 80 columns and compared whole, so remains of the bottom bar
    // beside the text make it fail. Frames count rows from 0, which makes 24 the bottom row that
    // Row(25) names elsewhere.
    std::string row(text);
    row.resize(80, ' ');
    for (const auto& frame : f.terminal.presented_rows()) {
      if (frame.at(24) == row) return true;
    }
    return false;
  }

  // Looks through the kept frames, not just the last one, because a question or message is gone
  // again by the time the command returns. With two sends on one fixture, a text shown by the
  // first is found after the second too.
  bool Showed(std::string_view text) const {
    for (const auto& frame : f.terminal.presented_rows()) {
      if (frame.at(24).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The bottom bar is back and no key is left over.
  void ExpectFinished(const std::string& context) {
    EXPECT_EQ(f.Row(25).substr(0, 4), " L: ") << context;
    // A key left over means that the command asked less, or stopped earlier, than the test typed
    // for.
    EXPECT_EQ(f.terminal.pending_keys(), 0u) << context;
  }

  // Must stay declared before sender: members are built in this order, and the sender's
  // constructor takes the viewer, prompts and scope from this reader.
  ReaderFixture f;
  FileSender sender;
};

// A sent file opens with two empty lines, which get no margin even where the text has one.
const std::string kStart = "\r\n\r\n";

TEST(SendToFile, OneLine) {
  TempDir dir;
  TestManuscript m;
  m.Line("Only one line.");
  SendFixture s(m);
  const std::string name = dir.File("one.txt");
  // W answers the scope question with the whole text; the name follows, and Enter ends it.
  s.Send("W" + name + "\r");
  EXPECT_EQ(ReadWholeFile(name), "\r\n\r\nOnly one line.\r\n");
  EXPECT_EQ(s.sender.state().OutputFileName, name);
  s.ExpectFinished("one line");
}

// Runs the command through the reader's own key handling and its own sender, not the fixture's.
// The answers are queued before t is pressed, since the whole command runs inside that key press.
TEST(SendToFile, TheReadersTKey) {
  TempDir dir;
  TestManuscript m;
  m.Line("Through the key loop.");
  ReaderFixture f(m);
  f.Start();
  const std::string name = dir.File("t.txt");
  f.terminal.PushText("W" + name + "\r");
  f.PressPlain('t');
  EXPECT_EQ(ReadWholeFile(name), "\r\n\r\nThrough the key loop.\r\n");
  EXPECT_EQ(f.reader.file_sender().state().OutputFileName, name);
  EXPECT_EQ(f.terminal.pending_keys(), 0u);
}

TEST(SendToFile, ManyLinesByteForByte) {
  TempDir dir;
  TestManuscript m;
  // The first literal is split because \x06B would be read as one hex escape. A leading \x01 marks
  // a line as literal and is not written. The byte \x82 stays an accented letter in a literal line
  // but expands to a word in a packed one, and the tab comes out as eight blanks.
  m.LeftMargin(5)
      .Line(
          "\x06"
          "Bold\x05 plain \x10it\x11 \x03under\x04")
      .Line("")
      .Line("~Second part")
      .Line("\x01\xC9\xCD\xCD\xBB")     // literal: box drawing as such
      .Line("\x01\xBA \x82t\xE9 \xBA")  // literal: accented letters
      .Line("It is\x82way\tend")        // packed: token 130 is " that "
      .Line(std::string(300, 'a'));
  SendFixture s(m);
  const std::string name = dir.File("many.txt");
  s.Send("w" + name + "\r");
  const std::string margin(5, ' ');
  const std::string expected =
      kStart + margin + "<Bold> plain <it> <under>\r\n" + margin + "\r\n" + margin +
      "Second part\r\n" + margin + "\xC9\xCD\xCD\xBB\r\n" + margin + "\xBA \x82t\xE9 \xBA\r\n" +
      margin + "It is that way        end\r\n" + margin + std::string(250, 'a') + "\r\n";
  EXPECT_EQ(ReadWholeFile(name), expected);
  // A single entry shows that no temporary file is left behind after a successful send.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"many.txt"});
  s.ExpectFinished("many lines");
}

TEST(SendToFile, WritesTheChosenScope) {
  TempDir dir;
  TestManuscript m;
  m.NumberedLines(60);
  SendFixture s(m);
  s.f.reader.viewer().MoveTo(31);
  const std::string name = dir.File("screen.txt");
  s.Send("C" + name + "\r");
  std::string expected = kStart;
  for (int n = 31; n <= 53; ++n) expected += "Line " + std::to_string(n) + "\r\n";
  EXPECT_EQ(ReadWholeFile(name), expected);
  EXPECT_EQ(s.f.view().TopLine, 30) << "the view is not changed";
}

TEST(SendToFile, ALowerCaseNameIsWrittenAsTypedAndShownInCapitals) {
  TempDir dir;
  TestManuscript m;
  m.NumberedLines(3);
  SendFixture s(m);
  const std::string name = dir.File("notes.txt");
  s.Send("W" + name + "\r" + "x");  // a key during the writing: the screen is shown when polled
  EXPECT_TRUE(ReadWholeFile(name));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"notes.txt"});
  const std::string shown = " . . . sending text to " + console::Console::UpperCase(name) + " ";
  // The expected text is itself made with UpperCase, so this makes sure that it really turns the
  // name into capitals; otherwise the next check could pass on small letters.
  EXPECT_NE(shown.find("/NOTES.TXT "), std::string::npos);
  EXPECT_TRUE(s.ShowedAlone(shown)) << "nothing of the bar beside it";
  s.ExpectFinished("other keys are consumed");
}

TEST(SendToFile, ARelativeNameIsTakenFromTheWorkingDirectory) {
  TempDir dir;
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The working directory belongs to the whole process, so it is set back right after the send,
  // before the checks and before the temporary directory goes away.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  TestManuscript m;
  m.Line("here");
  SendFixture s(m);
  s.Send("Wrel.txt\r");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(ReadWholeFile(dir.File("rel.txt")), kStart + "here\r\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"rel.txt"});
}

TEST(SendToFile, TheLastNameIsTheDefault) {
  TempDir dir;
  TestManuscript m;
  m.Line("again");
  SendFixture s(m);
  const std::string name = dir.File("again.txt");
  s.Send("W" + name + "\r");
  // Different contents make the second send visible: without them a send that wrote nothing would
  // leave the same bytes as the first.
  WriteWholeFile(name, "changed");
  s.Send("W\rY");  // Enter keeps the offered name; it exists now
  EXPECT_EQ(ReadWholeFile(name), kStart + "again\r\n");
  EXPECT_TRUE(s.Showed(" Filename to send to: " + name));
  s.ExpectFinished("again");
}

struct OverwriteCase {
  const char* keys;  // at the question
  bool overwrites;
  friend void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.keys; }
};

class OverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

// Enter takes the offered Y, and Esc counts as N. Other keys are passed over: in "xq n" the x, q
// and blank change nothing, and the n decides. A refusal has to leave the old bytes in place and
// must not even show the sending message.
TEST_P(OverwriteTest, AsksBeforeReplacing) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  TestManuscript m;
  m.Line("new text");
  SendFixture s(m);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "old text", 0640);
  s.Send("W" + name + "\r" + c.keys);
  EXPECT_TRUE(s.Showed(" File already exists, Overwrite? (Y/N) Y ")) << c.keys;
  EXPECT_EQ(ReadWholeFile(name), c.overwrites ? kStart + "new text\r\n" : "old text") << c.keys;
  // 0640 has to survive in both outcomes; where the text is replaced, the new file takes over the
  // old one's mode.
  EXPECT_EQ(ModeOf(name), 0640u) << c.keys;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << c.keys;
  if (!c.overwrites) {
    EXPECT_FALSE(s.Showed("sending text")) << c.keys << ": nothing written";
  }
  s.ExpectFinished(c.keys);
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
                         ::testing::Values(OverwriteCase{"\r", true}, OverwriteCase{"Y", true},
                                           OverwriteCase{"y", true}, OverwriteCase{"\x1B", false},
                                           OverwriteCase{"N", false}, OverwriteCase{"n", false},
                                           OverwriteCase{"xq n", false}));

TEST(SendToFile, TheOverwriteQuestionWaitsOnTheY) {
  TempDir dir;
  TestManuscript m;
  m.Line("new");
  SendFixture s(m);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "old");
  s.f.terminal.PushText("W" + name + "\r");
  // This key has the same code as the letter and differs only in being extended. Taken for a
  // letter, it would overwrite the file and leave the n unread.
  s.f.terminal.Push(Extended('Y'));  // a function key is no answer
  s.f.terminal.Push(Plain('n'));
  s.sender.SendToFile();
  // The question is still the last frame presented, as the n ends the command without a further
  // one. Its Y is character 40 of these 41, which shows that the cursor column is counted from 1.
  EXPECT_EQ(s.f.terminal.presented_rows().back().at(24).substr(0, 41),
            " File already exists, Overwrite? (Y/N) Y ");
  EXPECT_EQ(s.f.terminal.presented_cursors().back().column, 40);
  EXPECT_EQ(ReadWholeFile(name), "old");
}

TEST(SendToFile, AWriteOnlyFileIsAskedAboutToo) {
  TempDir dir;
  TestManuscript m;
  m.Line("new");
  SendFixture s(m);
  const std::string name = dir.File("wo.txt");
  // With mode 0200 an ordinary user cannot open the file for reading, so the question must not
  // depend on such an open succeeding. The mode is widened afterwards so that the test can read
  // the contents back.
  WriteWholeFile(name, "old", 0200);
  s.Send("W" + name + "\rN");
  EXPECT_TRUE(s.Showed(" File already exists, Overwrite? (Y/N) Y "));
  ::chmod(name.c_str(), 0600);
  EXPECT_EQ(ReadWholeFile(name), "old");
}

TEST(SendToFile, ANewNameIsNotAskedAbout) {
  TempDir dir;
  TestManuscript m;
  m.Line("new");
  SendFixture s(m);
  s.Send("W" + dir.File("new.txt") + "\r");
  EXPECT_FALSE(s.Showed("File already exists"));
  EXPECT_EQ(ReadWholeFile(dir.File("new.txt")), kStart + "new\r\n");
}

TEST(SendToFile, EscAtTheQuestionsWritesNothing) {
  // The first Esc meets the scope question; the second comes after a scope and part of a name have
  // been typed.
  for (const char* keys : {"\x1B", "Wtyped\x1B"}) {
    TempDir dir;
    TestManuscript m;
    m.Line("text");
    SendFixture s(m);
    // A name is planted beforehand so that a kept name can be told from one that was emptied or
    // replaced by the typed one.
    s.sender.state().OutputFileName = dir.File("kept");
    s.Send(keys);
    EXPECT_EQ(s.sender.state().OutputFileName, dir.File("kept")) << keys << ": typed name not kept";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << keys;
    s.ExpectFinished(keys);
  }
}

TEST(SendToFile, EscDuringTheWritingLeavesNoFile) {
  TempDir dir;
  TestManuscript m;
  // Keys are polled between lines, so the text must be far longer than the number of keys typed;
  // otherwise the file could be finished before the Esc is read.
  m.NumberedLines(3000);
  SendFixture s(m);
  const std::string name = dir.File("long.txt");
  s.Send("W" + name + "\r" + "ab\x1B");  // two keys consumed, then Esc after line 3
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  EXPECT_EQ(s.f.Row(2).substr(0, 6), "Line 1") << "the text pane is redrawn";
  s.ExpectFinished("Esc");
}

TEST(SendToFile, EscDuringTheWritingKeepsTheOldFile) {
  TempDir dir;
  TestManuscript m;
  m.NumberedLines(3000);
  SendFixture s(m);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "the old file", 0604);
  s.Send("W" + name + "\rY" + std::string(200, 'x') + "\x1B");  // well past the first kilobyte
  EXPECT_EQ(ReadWholeFile(name), "the old file");
  EXPECT_EQ(ModeOf(name), 0604u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"});
  s.ExpectFinished("Esc");
}

// Renaming a new file over h1 would give h1 the new text and leave h2 with the old one. The new
// bytes therefore have to reach the file that both names share, yet an Esc must still find the old
// text untouched there.
TEST(SendToFile, AFileWithAnotherLinkIsNotSplitFromIt) {
  struct Case {
    const char* keys;  // after the overwrite question
    bool overwrites;
  } cases[] = {{"Y", true},
               {"Y"
                "\x1B",
                false}};
  for (const Case& c : cases) {
    TempDir dir;
    TestManuscript m;
    m.NumberedLines(3000);
    SendFixture s(m);
    const std::string h1 = dir.File("h1"), h2 = dir.File("h2");
    WriteWholeFile(h1, "OLD\n");
    ASSERT_EQ(::link(h1.c_str(), h2.c_str()), 0);
    s.Send("W" + h1 + "\r" + c.keys);
    const std::optional<std::string> text = ReadWholeFile(h2);
    // The text is dereferenced below, so a file that cannot be read has to end the test here.
    ASSERT_TRUE(text);
    if (c.overwrites) {
      // Twelve bytes are the 4 of the opening and the 8 of the first line with its CR LF.
      EXPECT_EQ(text->substr(0, 12), kStart + "Line 1\r\n") << c.keys;
    } else {
      EXPECT_EQ(*text, "OLD\n") << c.keys;
    }
    EXPECT_EQ(ReadWholeFile(h1), text) << c.keys << ": both names, one text";
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"h1", "h2"})) << c.keys;
    s.ExpectFinished(c.keys);
  }
}

TEST(SendToFile, AnExtendedEscIsNoCancel) {
  TempDir dir;
  TestManuscript m;
  m.NumberedLines(5);
  SendFixture s(m);
  const std::string name = dir.File("f.txt");
  s.f.terminal.PushText("W" + name + "\r");
  // It carries the code of Esc but is an extended key, so it is consumed like other keys and the
  // five lines are written in full.
  s.f.terminal.Push(Extended(27));
  s.sender.SendToFile();
  std::string expected = kStart;
  for (int n = 1; n <= 5; ++n) expected += "Line " + std::to_string(n) + "\r\n";
  EXPECT_EQ(ReadWholeFile(name), expected);
  s.ExpectFinished("extended Esc");
}

TEST(SendToFile, AWriteFailingPartWayKeepsTheOldFileAndSaysSo) {
  TempDir dir;
  TestManuscript m;
  for (int i = 0; i < 30; ++i) m.Line(std::string(98, 'a'));  // 100 bytes with CR LF
  FaultyFileOps ops;
  // The text comes to 3004 bytes, 4 at the start and 30 lines of 100, so this limit is met well
  // before the end.
  ops.accept_bytes = 1024;  // the disk fills after the first kilobyte
  SendFixture s(m, ops);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "the old file");
  // The Esc that leaves the message is typed only once the message waits.
  s.f.terminal.PushText("W" + name + "\rY");
  // Without the pause the Esc could be read between two lines and cancel the writing, and the
  // error message would not appear.
  s.f.terminal.PushPause();
  s.Send("\x1B");
  EXPECT_TRUE(s.Showed("  File write error (disk full).  Press Esc.  "));
  EXPECT_EQ(ops.written, 1024u);
  EXPECT_EQ(ops.write_sizes.size(), 2u) << "nothing tried after the failure";
  EXPECT_EQ(ReadWholeFile(name), "the old file");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"});
  s.ExpectFinished("write error");
}

// The message waits for Esc; the temporary must be gone by then, or a full
// disk stays full for as long as the message is up.
TEST(SendToFile, AFailedWriteRemovesTheTemporaryBeforeTheMessage) {
  // All three limits lie below the 3004 bytes of the text, so each send fails: almost at once,
  // after a kilobyte, and near the end.
  for (const std::size_t accept : {std::size_t{2}, std::size_t{1024}, std::size_t{2500}}) {
    TempDir dir;
    TestManuscript m;
    for (int i = 0; i < 30; ++i) m.Line(std::string(98, 'a'));
    FaultyFileOps ops;
    ops.accept_bytes = accept;
    ops.no_unnamed = true;  // a temporary with a name, which must go
    SendFixture s(m, ops);
    std::vector<std::string> seen_at_removal;
    bool message_was_up = false;
    // Called while the temporary is being removed. It records what the directory holds and whether
    // the message has been presented by then, an order that cannot be seen once the command has
    // returned.
    ops.on_unlink = [&](const std::string&) {
      seen_at_removal = dir.Entries();
      message_was_up = s.Showed("File write error");
    };
    s.f.terminal.PushText("W" + dir.File("new.txt") + "\r");
    s.f.terminal.PushPause();
    s.Send("\x1B");
    EXPECT_TRUE(s.Showed("  File write error (disk full).  Press Esc.  ")) << accept;
    // One entry means that the temporary was still there when the hook ran; the directory check
    // below shows that it went afterwards.
    ASSERT_EQ(seen_at_removal.size(), 1u) << accept << ": the temporary, removed";
    EXPECT_FALSE(message_was_up) << accept << ": removed only after the message";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << accept;
    s.ExpectFinished("write error");
  }
}

struct FinalFault {
  const char* name;
  // A plain function pointer is enough, as the lambdas in the table capture nothing and convert to
  // it. It is called before the fixture is built, so the faults are in place from the start.
  void (*arm)(FaultyFileOps&);
  const char* reason;
  friend void PrintTo(const FinalFault& c, std::ostream* os) { *os << c.name; }
};

class FinalFailureTest : public ::testing::TestWithParam<FinalFault> {};

// The text is 14 bytes, 4 at the start and 5 for each line, so a limit of 5 or 0 makes the write
// fail. With fsync, close and rename the bytes have already been accepted, and the failure must
// still be reported and the old file kept.
TEST_P(FinalFailureTest, IsAWriteErrorThatSaysWhy) {
  const FinalFault& c = GetParam();
  TempDir dir;
  TestManuscript m;
  m.Line("one").Line("two");
  FaultyFileOps ops;
  c.arm(ops);
  SendFixture s(m, ops);
  const std::string name = dir.File("old.txt");
  WriteWholeFile(name, "the old file");
  s.f.terminal.PushText("W" + name + "\rY");
  s.f.terminal.PushPause();
  s.Send("\x1B");
  EXPECT_TRUE(s.Showed("  File write error (" + std::string(c.reason) + ").  Press Esc.  "))
      << c.name << "\n"
      << s.f.terminal.presented_rows().back().at(24);
  EXPECT_EQ(ReadWholeFile(name), "the old file") << c.name;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << c.name;
  s.ExpectFinished(c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FinalFailureTest,
    ::testing::Values(
        FinalFault{"the last write", [](FaultyFileOps& o) { o.accept_bytes = 5; }, "disk full"},
        FinalFault{"over the quota",
                   [](FaultyFileOps& o) {
                     o.accept_bytes = 5;
                     o.write_error = EDQUOT;
                   },
                   "disk quota full"},
        FinalFault{"past the file size limit",
                   [](FaultyFileOps& o) {
                     // Not a single byte is taken here, unlike the rows that fail after 5.
                     o.accept_bytes = 0;
                     o.write_error = EFBIG;
                   },
                   "file too large"},
        // No words of its own: strerror's.
        FinalFault{"a failing disk",
                   [](FaultyFileOps& o) {
                     o.accept_bytes = 5;
                     o.write_error = EIO;
                   },
                   "input/output error"},
        FinalFault{"fsync", [](FaultyFileOps& o) { o.fail_fsync = true; }, "input/output error"},
        FinalFault{"close", [](FaultyFileOps& o) { o.fail_close = true; }, "input/output error"},
        FinalFault{"rename", [](FaultyFileOps& o) { o.fail_rename = true; }, "input/output error"},
        FinalFault{"rename on a file system now read-only",
                   [](FaultyFileOps& o) {
                     // Setting the error as well shows that the message follows the errno of the
                     // failed rename rather than one fixed wording.
                     o.fail_rename = true;
                     o.rename_error = EROFS;
                   },
                   "read-only file system"}));

TEST(SendToFile, AFullDeviceIsAWriteError) {
  TempDir dir{ForDeviceNodes{}};
  const std::string name = dir.File("full");
  // Making the device node can fail for want of rights, so the test is skipped with the reason
  // instead of failing.
  if (const std::string why = MakeDeviceLike(name, "/dev/full"); !why.empty()) GTEST_SKIP() << why;
  TestManuscript m;
  m.Line("one").Line("two");
  SendFixture s(m);
  // The Y is needed because the node already exists. Writes to /dev/full fail with ENOSPC, so the
  // error here comes from the system itself and not from an injected fault.
  s.f.terminal.PushText("W" + name + "\rY");
  s.f.terminal.PushPause();
  s.Send("\x1B");
  EXPECT_TRUE(s.Showed(" File already exists, Overwrite? (Y/N) Y "));
  EXPECT_TRUE(s.Showed("  File write error (disk full).  Press Esc.  "));
  s.ExpectFinished("a full device");
}

// --- Why a name cannot be created ---------------------------------------------

// The bottom row as the message leaves it: the whole row must say it.
std::string MessageRow(std::string_view text) {
  // The frame around the text takes 17 columns, 2 in front and 15 behind, which leaves 63 of the
  // 80 for the message.
  return "  " + std::string(text) + ".  Press Esc.  ";
}

struct ReasonCase {
  int error_number;
  const char* reason;
};

// The last two codes have no wording of their own; they get strerror's text with its first letter
// made small, so that it fits inside the brackets.
TEST(FileErrorReason, InShortWordsOrStrerrorsOwn) {
  const ReasonCase cases[] = {
      {ENOENT, "no such directory"},
      {ENOTDIR, "no such directory"},
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {EROFS, "read-only file system"},
      {EISDIR, "is a directory"},
      {ENOSPC, "disk full"},
      {EDQUOT, "disk quota full"},
      {EFBIG, "file too large"},
      {ENXIO, "nothing reads it"},
      {EPIPE, "nothing reads it any more"},
      {ELOOP, "a link that cannot be followed"},
      {EIO, "input/output error"},
      {ETXTBSY, "text file busy"},
  };
  for (const ReasonCase& c : cases) {
    EXPECT_EQ(output::FileErrorReason(c.error_number), c.reason) << c.error_number;
  }
}

struct MessageCase {
  // Also serves as the test's name, so it must be unique and made of letters, digits and
  // underscores, unlike the free wording in the other tables.
  const char* name;
  std::string message;
  std::string expected;
  friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class FileMessageTest : public ::testing::TestWithParam<MessageCase> {};

// The name gives way, not the reason. A name of 29 characters fills the 63 columns exactly, 14 +
// 29 + 20; one of 30 is cut to "..." and its last 26, which is 29 again. The end is kept because
// it holds the file's own name.
TEST_P(FileMessageTest, KeepsTheReasonWholeWithinTheRow) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(c.message, c.expected) << c.name;
  EXPECT_LE(MessageRow(c.message).size(), 80u) << c.name;
}

// 63 columns: "Cannot create " (14), the name, " (no such directory)" (20).
INSTANTIATE_TEST_SUITE_P(
    Cases, FileMessageTest,
    ::testing::Values(
        MessageCase{"Short", output::CannotCreateMessage("nodir/x.txt", ENOENT),
                    "Cannot create nodir/x.txt (no such directory)"},
        MessageCase{"NoName", output::CannotCreateMessage("", ENOENT),
                    "Cannot create  (no file name)"},
        MessageCase{"FillsTheRow", output::CannotCreateMessage(std::string(29, 'n'), ENOENT),
                    "Cannot create " + std::string(29, 'n') + " (no such directory)"},
        MessageCase{"OneTooMany", output::CannotCreateMessage("x" + std::string(29, 'n'), ENOENT),
                    "Cannot create ..." + std::string(26, 'n') + " (no such directory)"},
        MessageCase{
            "LongPath",
            output::CannotCreateMessage("/home/someone/notes/2024/reading/quire.txt", EACCES),
            "Cannot create ...tes/2024/reading/quire.txt (permission denied)"},
        MessageCase{"WriteError", output::FileWriteErrorMessage(ENOSPC),
                    "File write error (disk full)"},
        MessageCase{"WriteErrorInStrerrorsWords", output::FileWriteErrorMessage(EIO),
                    "File write error (input/output error)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The T command as the reader sees it: the message on the bottom row, no
// question, nothing written, the bars back.
void ExpectCannotCreate(SendFixture& s, const std::string& name, const std::string& reason) {
  EXPECT_TRUE(s.Showed(MessageRow("Cannot create " + name + " (" + reason + ")")))
      << "'" << name << "': " << s.f.terminal.presented_rows().back().at(24);
  EXPECT_FALSE(s.Showed("sending text")) << name;
  // The typed name is remembered although the file could not be created, whereas an Esc in the
  // name field leaves the earlier one.
  EXPECT_EQ(s.sender.state().OutputFileName, name);
  s.ExpectFinished(name);
}

TEST(SendToFile, ANameThatCannotBeCreatedSaysWhy) {
  TempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0755);
  // A plain file used as a directory, as in plain/x, fails with ENOTDIR and must read the same as
  // a missing directory.
  WriteWholeFile(dir.File("plain"), "x");
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"", "no file name"},
      {dir.File("sub"), "is a directory"},
      {dir.File("sub/"), "is a directory"},
      {dir.File("no/such.txt"), "no such directory"},
      {dir.File("plain/x"), "no such directory"},
  };
  for (const auto& c : cases) {
    TestManuscript m;
    m.Line("text");
    SendFixture s(m);
    // No pause is needed before this Esc: the command fails before it writes a line, so there is
    // no polling that could take the key for a cancel.
    s.Send("W" + c.name + "\r\x1B");
    ExpectCannotCreate(s, c.name, c.reason);
    EXPECT_FALSE(s.Showed("File already exists")) << c.name;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plain", "sub"}));
}

TEST(SendToFile, ALongNameLosesItsStartAndKeepsTheReason) {
  TempDir dir;
  TestManuscript m;
  m.Line("text");
  SendFixture s(m);
  const std::string name = dir.File("missing-folder/abc.txt");  // as long as the field takes
  // The length depends on where the temporary directory lies, and the numbers below rest on it: of
  // 37 characters the first 11 are dropped and 26 kept.
  ASSERT_EQ(name.size(), 37u);
  s.Send("W" + name + "\r\x1B");
  const std::string row =
      MessageRow("Cannot create ..." + name.substr(11) + " (no such directory)");
  ASSERT_EQ(row.size(), 80u);
  EXPECT_TRUE(s.Showed(row)) << s.f.terminal.presented_rows().back().at(24);
}

struct CreateFault {
  const char* name;
  int make_temp_error;
  const char* reason;
};

TEST(SendToFile, AFailedCreateSaysWhy) {
  const CreateFault cases[] = {
      {"a directory that may not be written", EACCES, "permission denied"},
      {"a read-only file system", EROFS, "read-only file system"},
      {"a full disk", ENOSPC, "disk full"},
  };
  for (const CreateFault& c : cases) {
    TempDir dir;
    TestManuscript m;
    m.Line("text");
    FaultyFileOps ops;
    // The fault is injected where the temporary is made, so the reasons can be tested without a
    // directory that is really locked, read-only or full.
    ops.fail_make_temp = true;
    ops.make_temp_error = c.make_temp_error;
    SendFixture s(m, ops);
    const std::string name = dir.File("new.txt");
    s.Send("W" + name + "\r\x1B");
    ExpectCannotCreate(s, name, c.reason);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << c.name;
  }
}

// Root may write anywhere, so the check runs as nobody when the tests run
// as root.
TEST(SendToFile, ADirectoryOrFileThatMayNotBeWrittenIsPermissionDenied) {
  if (const std::string why = WhyNoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // so that nobody can look inside
  ::mkdir(dir.File("locked").c_str(), 0555);
  WriteWholeFile(dir.File("ro.txt"), "keep", 0444);
  const struct {
    std::string name;
    std::string keys;  // after the name
  } cases[] = {{dir.File("locked/new.txt"), "\r\x1B"}, {dir.File("ro.txt"), "\rY\x1B"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(AsUnprivilegedUser([&] {
      TestManuscript m;
      m.Line("text");
      SendFixture s(m);
      s.Send("W" + c.name + c.keys);
      // The checks are folded into one result that the lambda returns. Leftover keys are part of
      // it, so a command that stops to ask something unexpected fails too.
      return s.Showed(MessageRow("Cannot create " + c.name + " (permission denied)")) &&
             s.f.terminal.pending_keys() == 0;
    })) << c.name;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("ro.txt")), "keep");
  // No file, and no temporary either, may have appeared in the locked directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("locked")));
}

TEST(SendToFile, TheUtf8Setting) {
  TempDir dir;
  TestManuscript m;
  // In the second line \x01 does not come first, so it is a glyph and not the mark of a literal
  // line. The pieces are split because the letters A and B would otherwise be read as part of the
  // hex escapes.
  m.LeftMargin(2)
      .Line("\x01\xC9\xCD\xBB \x82t\x82 \x9A")  // literal: box drawing, accented letters
      .Line(
          "\x06"
          "A\x05\x01"
          "B ~C");  // packed: style codes, a glyph, a section mark
  SendFixture s(m, base::SystemFileOps(), TextEncoding::kUtf8);
  const std::string name = dir.File("utf8.txt");
  s.Send("W" + name + "\r");
  EXPECT_EQ(ReadWholeFile(name),
            kStart + "  \u2554\u2550\u2557 \u00E9t\u00E9 \u00DC\r\n" + "  <A>\u263AB C\r\n");
}

TEST(SendToFile, PermissionsAndLinks) {
  TempDir dir;
  // The umask turns the usual 0666 of a new file into 0640, the mode expected below.
  UmaskScope mask(027);
  TestManuscript m;
  m.Line("text");
  SendFixture s(m);
  s.Send("W" + dir.File("new.txt") + "\r");
  EXPECT_EQ(ModeOf(dir.File("new.txt")), 0640u) << "the umask's mode";

  // The umask would reduce 0606 to 0600, so finding 0606 after the send proves that the mode was
  // carried over and not made afresh.
  WriteWholeFile(dir.File("target.txt"), "old", 0606);
  ASSERT_EQ(::symlink("target.txt", dir.File("link").c_str()), 0);
  s.Send("W" + dir.File("link") + "\rY");
  EXPECT_EQ(ReadWholeFile(dir.File("target.txt")), kStart + "text\r\n");
  EXPECT_EQ(ModeOf(dir.File("target.txt")), 0606u) << "the replaced file's mode";
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and describe the target, even if the link
  // had been replaced by a file.
  ASSERT_EQ(::lstat(dir.File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "new.txt", "target.txt"}));
}

// --- A FIFO that takes no more ----------------------------------------------

std::string NumberedFile(int first, int last) {
  // Builds what a whole send of numbered lines must give, with both ends of the range included, so
  // that a partial result can be compared with its beginning.
  std::string bytes = kStart;
  for (int n = first; n <= last; ++n) bytes += "Line " + std::to_string(n) + "\r\n";
  return bytes;
}

TEST(SendToFile, EscCancelsWhileAFifoTakesNoMoreAndTheReaderGoesOn) {
  TempDir dir;
  StalledFifo fifo(dir);
  ASSERT_TRUE(fifo.ok());
  TestManuscript m;
  m.NumberedLines(3000);  // some 36 KB: far more than the pipe holds
  SendFixture s(m);
  // The Y answers the overwrite question, which comes up because the FIFO already exists under
  // that name.
  s.f.terminal.PushText("W" + fifo.path() + "\rY");
  // Typed while the reader waits for the FIFO: two keys consumed (an
  // extended Esc is no cancel here, as between lines), then the cancel.
  s.f.terminal.PushPauseUntilBlocked();
  s.f.terminal.PushText("x");
  s.f.terminal.Push(Extended(27));
  s.f.terminal.Push(Plain(27));
  s.sender.SendToFile();
  fifo.Stop();
  // The checks below rely on what is still in the pipe, so a FIFO that was drained in the meantime
  // ends the test here.
  ASSERT_FALSE(fifo.drained()) << "the reader was held in a write";
  EXPECT_GE(s.f.terminal.fd_wait_count(), 1) << "the reader never waited for the FIFO";
  EXPECT_FALSE(s.Showed("File write error")) << "a cancel is no error";
  EXPECT_EQ(s.f.Row(2).substr(0, 6), "Line 1") << "the text pane is redrawn";
  s.ExpectFinished("Esc while the FIFO is full");

  // What the pipe took is the start of the text, and the writing ended
  // there: the reader's end is closed, nothing more comes.
  bool writer_closed = false;
  const std::string got = fifo.ReadAll(writer_closed);
  // The pipe was filled to the brim, so the bytes read must equal its capacity, and the next check
  // makes them the unbroken beginning of the text.
  EXPECT_EQ(got.size(), static_cast<std::size_t>(fifo.capacity()));
  EXPECT_EQ(got, NumberedFile(1, 3000).substr(0, got.size()));
  EXPECT_TRUE(writer_closed) << "the FIFO is still held open";
  // The FIFO is still the one entry: it was written to directly, and neither a temporary nor a
  // regular file was left beside it.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"fifo"});

  // The reader goes on: the next T works as ever.
  const std::string name = dir.File("after.txt");
  s.Send("W" + name + "\r");
  EXPECT_EQ(ReadWholeFile(name), NumberedFile(1, 3000));
  s.ExpectFinished("the T after");
}

TEST(SendToFile, AFifoReadSlowlyGetsTheWholeText) {
  TempDir dir;
  StalledFifo fifo(dir);
  ASSERT_TRUE(fifo.ok());
  fifo.Stop();
  TestManuscript m;
  m.NumberedLines(3000);
  FaultyFileOps ops;  // no faults: it counts the writes the pipe did not take
  SendFixture s(m, ops);
  // The far end, in the background, reads only once the reader has found
  // the pipe full (or, after its first read, it has stood still a while:
  // the end of the text does not fill it), until the whole text is there or
  // the send has ended. Past its time it reads at once, so that a sender
  // that missed a full pipe still ends, and the test with it. A sender slow
  // to start, on a loaded machine, is waited for: a read before the pipe
  // first filled would keep it from filling.
  const std::string want = NumberedFile(1, 3000);
  // Filled by the thread until the join and by this function afterwards, so the two do not touch
  // it at the same time.
  std::string got;
  std::atomic<bool> sent{false};
  std::thread reader([&] {
    using Clock = std::chrono::steady_clock;
    const auto late = Clock::now() + std::chrono::seconds(10);
    auto last_read = Clock::now();
    // How many refused writes the thread has already answered with a read; a higher count in ops
    // means that the pipe has filled up again.
    int seen = 0;
    while (got.size() < want.size() && !sent) {
      ::poll(nullptr, 0, 2);
      // True while waiting still makes sense: nothing has been read yet, or the last read is less
      // than a second old. Once it turns false the thread reads without a full pipe, which is how
      // the tail of the text gets out.
      const bool still = got.empty() || Clock::now() - last_read < std::chrono::seconds(1);
      if (ops.would_block == seen && still && Clock::now() < late) {
        continue;
      }
      // Noted before the read, so that a write refused while the read is going on still counts as
      // new on the next round.
      seen = ops.would_block;
      bool closed = false;
      got += fifo.ReadAll(closed);
      last_read = Clock::now();
    }
  });
  s.Send("W" + fifo.path() + "\rY");
  // Set before the join: if the text came out short, the thread would otherwise go on looking for
  // the rest and the join would not return.
  sent = true;
  reader.join();
  bool closed = false;
  // Takes what was still in the pipe when the thread saw that the send had ended.
  got += fifo.ReadAll(closed);
  EXPECT_EQ(got, want);
  EXPECT_GE(ops.would_block, 1) << "the pipe never filled";
  // Each refused write needs at least one wait on the descriptor; fewer waits would mean that the
  // sender tried again in a busy loop.
  EXPECT_GE(s.f.terminal.fd_wait_count(), ops.would_block) << "a full pipe was not waited for";
  EXPECT_FALSE(s.Showed("File write error"));
  s.ExpectFinished("a slow FIFO");
}

}  // namespace
}  // namespace quire::testing

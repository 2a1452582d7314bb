// The output commands over an unbounded manuscript: the scope, the file in
// UTF-8 and in code page 437, and the printer's code page 437 stream.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"
#include "file_test_support.h"
#include "memory_printer.h"
#include "output/cp437_stand_ins.h"
#include "output/output_scope.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "unbounded_reader_fixture.h"

namespace quire::testing {
namespace {

using console::Plain;
using output::OutputLines;
using output::TextEncoding;

// --- Code page 437 with stand-ins ---------------------------------------------

struct Cp437Case {
  const char* name;
  std::string text;  // UTF-8
  std::string expected;
};

const Cp437Case kCp437Cases[] = {
    {"ASCII as itself", "Plain text ~ 1.", "Plain text ~ 1."},
    {"Greek: what the code page has, else one stand-in each",
     "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xA3\xCE\xA9 \xCF\x80", "\xE0?? \xE4\xEA \xE3"},
    {"Russian has none of it", "\xD0\x9C\xD0\xB8\xD1\x80", "???"},
    {"Japanese: wide, so two stand-ins each", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "??????"},
    {"an emoji is wide", "ok \xF0\x9F\x91\x8D!",
     "ok ?"
     "?!"},
    // As the screen lays them out: terminals give each emoji after a
    // joiner, and a skin tone, columns of their own.
    {"a family of emoji takes the screen's six columns",
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "??????"},
    {"a skin tone takes columns of its own", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "????"},
    {"a combining mark is dropped from its letter", "e\xCC\x81t\xC3\xA9", "et\x82"},
    {"a mark with nothing to join takes a column", "\xCC\x81x", "?x"},
    {"a mark inside ASCII stays with its letter", "ab e\xCC\x81\xCC\x81 cd", "ab e cd"},
    {"ASCII around a letter of another script",
     "ab\xCE\xB1"
     "cd \xE6\x97\xA5!",
     "ab\xE0"
     "cd ?"
     "?!"},
    {"accented letters and frames", "\xC3\xBC\xE2\x95\x94\xE2\x95\x90", "\x81\xC9\xCD"},
    {"a glyph of a code below 32 goes as its ASCII stand-in", "\xE2\x98\xBA\xE2\x86\x90",
     "\x01\x1B"},
};

TEST(AppendAsCp437, MapsEachClusterOrStandsInForEachColumn) {
  for (const Cp437Case& c : kCp437Cases) {
    std::string expected;
    // The stand-ins of control codes, as base gives them.
    for (const char ch : c.expected) {
      // Plain char may be signed, which would turn codes above 127 negative; the cast gives the
      // byte value the base functions are asked about.
      const auto code = static_cast<uint8_t>(ch);
      // In this table it matters to the last row, whose 0x01 and 0x1B are control codes; letters
      // and codes such as 0xE0 pass through as they are.
      expected += base::IsControlByte(code) ? base::AsciiStandIn(code) : ch;
    }
    // The text already in `out` must survive, since the function appends; starting with "x" would
    // show an overwrite that an empty string would hide.
    std::string out = "x";
    output::AppendAsCp437(c.text, out);
    EXPECT_EQ(out, "x" + expected) << c.name;
  }
}

// Whether `bytes` hold a character of UTF-8 of more than one byte.
bool HoldsUtf8Sequence(std::string_view bytes) {
  // Moves on by one byte, not by the length decoded, so a sequence is found wherever it starts,
  // also right after bytes that decode to nothing. Text in code page 437 whose neighbouring bytes
  // happen to form a UTF-8 sequence would be reported too, so the tables used with this check must
  // not hold such a pair.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const base::Utf8Decoded d = base::DecodeUtf8(bytes.substr(at));
    // ASCII also decodes as a character, of length one, and is the same in both encodings; the
    // length test keeps it from counting.
    if (d.status == base::Utf8Decoded::Status::kCharacter && d.length > 1) return true;
  }
  return false;
}

// --- The manuscript the commands write ------------------------------------------

// One line of each kind, as stored, and what a file and a printer get of it.
struct StoredLine {
  const char* name;
  std::string stored;
  std::string utf8;   // in the file, UTF-8
  // Also the expected printer text wherever the two fields below are left empty, which is why a
  // line whose print has no style switches needs just this one.
  std::string cp437;  // in the file, code page 437
  // On the printers, where they differ from `cp437`.
  std::string epson = {};
  // Empty means "the same as `cp437`", so a line expected to print as nothing while the file gets
  // something cannot be written in this table.
  std::string hp = {};
};

// The underline switches carry binary 1 and 0.
const std::string kEpsonUnderlineOn("\x1B-\x01", 3);
// The length is given because the last byte is zero: built from the literal alone, the string
// would stop after two bytes and the switch would lose its argument.
const std::string kEpsonUnderlineOff("\x1B-\x00", 3);

// Must stay below the two underline strings, since its initializer joins them and objects in one
// file are initialized in the order they are defined. The style row shows how kinds of text share
// switches: bold and heading give the same codes, as do underline and link, while code and
// strikethrough print with none. The order of the rows is the order of lines in the manuscript and
// in the expected output.
const StoredLine kLines[] = {
    {"Greek", "\xCE\xB1\xCE\xB2 \xCE\xA3", "\xCE\xB1\xCE\xB2 \xCE\xA3", "\xE0? \xE4"},
    {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "????"},
    {"emoji", "\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok", "?? ok"},
    {"combining mark", "e\xCC\x81", "e\xCC\x81", "e"},
    {"a tab as eight blanks", "a\tb", "a        b", "a        b"},
    {"style codes dropped",
     "\x01"
     "b\x02\x03i\x04\x05u\x06\x07"
     "c\x08\x0Bh\x0C\x0Es\x0F\x10l\x11",
     "biuchsl", "biuchsl",
     "\x1B"
     "Eb\x1B"
     "F\x1B"
     "4i\x1B"
     "5" +
         kEpsonUnderlineOn + "u" + kEpsonUnderlineOff +
         "c\x1B"
         "Eh\x1B"
         "Fs" +
         kEpsonUnderlineOn + "l" + kEpsonUnderlineOff,
     "\x1B(s5Bb\x1B(s0B\x1B(s1Si\x1B(s0S\x1B&dDu\x1B&d@c\x1B(s5Bh\x1B(s0Bs\x1B&dDl\x1B&d@"},
    {"the section mark dropped, the tilde kept",
     "\x1E"
     "Part ~1",
     "Part ~1", "Part ~1"},
    {"an empty line", "", "", ""},
};

// The margin differs between users: the file tests take the default of 2 and the printing test
// passes 1, and the expected text built there has to use the same number of blanks.
manuscript::UnboundedDescription EachKindOfLine(uint8_t margin = 2) {
  manuscript::UnboundedDescription d;
  d.LeftMargin = margin;
  for (const StoredLine& l : kLines) d.lines.push_back(l.stored);
  return d;
}

// Builds the expected file from the same table and in the same order as EachKindOfLine, so a row
// added to the table is covered in both encodings without further change.
std::string ExpectedFile(TextEncoding encoding, const std::string& margin) {
  const std::string end = encoding == TextEncoding::kUtf8 ? "\n" : "\r\n";
  // The file opens with two bare line ends, without a margin. The lines after them do get the
  // margin, even the empty one, which becomes two blanks and a line end when the margin is 2.
  std::string file = end + end;
  for (const StoredLine& l : kLines)
    file += margin + (encoding == TextEncoding::kUtf8 ? l.utf8 : l.cp437) + end;
  return file;
}

TEST(UnboundedFileLine, EachKindOfLineInEitherEncoding) {
  for (const StoredLine& l : kLines) {
    UnboundedImage image([&] {
      manuscript::UnboundedDescription d;
      d.lines = {l.stored};
      return d;
    }());
    std::string plain;
    // With `false` the style codes are left out, which is what a file gets; an assertion, because
    // `plain` means nothing for the comparisons below if the line could not be read.
    ASSERT_TRUE(manuscript::PlainLine(image.Get(), 1, false, plain));
    std::string out;
    output::AppendUnboundedFileLine("  ", plain, TextEncoding::kUtf8, out);
    EXPECT_EQ(out, "  " + l.utf8 + "\n") << l.name;
    // Needed because the function appends: without it the second comparison would still see the
    // UTF-8 line in front.
    out.clear();
    output::AppendUnboundedFileLine("  ", plain, TextEncoding::kCp437, out);
    EXPECT_EQ(out, "  " + l.cp437 + "\r\n") << l.name;
    EXPECT_FALSE(HoldsUtf8Sequence(out)) << l.name;
  }
}

// --- The scope ----------------------------------------------------------------

struct UnboundedScopeCase {
  const char* name;
  bool sections;  // sections at 4 and 30 of 50 lines, else none
  // Where the viewer is put before the question; the section and screen ranges depend on it, the
  // whole range does not.
  int64_t current_line;
  char key;
  // First and last line, counted from 1 and both included.
  OutputLines range;
};

TEST(UnboundedOutputScope, SetsTheRangeAsTheClassicDoes) {
  const UnboundedScopeCase cases[] = {
      {"whole", true, 10, 'W', {1, 50}},
      {"Enter is the section", true, 31, '\r', {30, 50}},
      {"the last section", true, 50, 'S', {30, 50}},
      {"before the first section is the first", true, 2, 's', {4, 29}},
      {"no sections: S is whole", false, 10, 'S', {1, 50}},
      {"screen", false, 11, 'c', {11, 33}},
      {"screen near the end", false, 40, 'C', {40, 50}},
  };
  for (const UnboundedScopeCase& c : cases) {
    manuscript::UnboundedDescription d;
    for (int n = 1; n <= 50; ++n) d.lines.push_back("line " + std::to_string(n));
    if (c.sections) d.Sections = {{4, 1, "First"}, {30, 2, "Second"}};
    UnboundedReaderFixture u(d);
    // Queued before Start, which is what reads it; without sections no menu comes up, and the Esc
    // would be left over to answer the scope question instead.
    if (c.sections) u.f.terminal.Push(Plain(27));  // leave the start-up menu
    u.f.Start();
    u.f.reader.viewer().MoveTo(c.current_line);
    u.f.terminal.Push(Plain(static_cast<uint8_t>(c.key)));
    u.f.reader.scope().ChooseOutputScope();
    EXPECT_EQ(u.f.reader.scope().lines(), c.range) << c.name;
    EXPECT_EQ(u.f.reader.prompts().PromptExitKey(), 0) << c.name;
  }
}

// --- Send to file ---------------------------------------------------------------

struct UnboundedSend {
  // `start_keys` answer what start-up asks (the section menu).
  explicit UnboundedSend(const manuscript::UnboundedDescription& d, TextEncoding encoding,
                         base::FileOps& ops = base::SystemFileOps(),
                         std::string_view start_keys = "")
      : u(d), sender(u.f.reader.viewer(), u.f.reader.prompts(), u.f.reader.scope(), encoding, ops) {
    // Has to come before Start, because start-up itself takes these keys; a manuscript with
    // sections needs an Esc here to get past its menu.
    u.f.terminal.PushText(start_keys);
    u.f.Start();
  }
  // Queues the keys first and then runs the command, which returns when it is done. So `keys`,
  // together with what was queued before, must answer each question the command will ask.
  void Send(std::string_view keys) {
    u.f.terminal.PushText(keys);
    sender.SendToFile();
  }
  // Looks through the frames presented so far, not the screen as it stands, because a message on
  // the bottom row is replaced by the bar once the command ends. Index 24 is row 25.
  bool Showed(std::string_view text) const {
    for (const auto& frame : u.f.terminal.presented_rows()) {
      if (frame.at(24).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Declared before `sender`, and must stay so: members are initialized in this order, and the
  // sender is built from the viewer, prompts and scope inside this fixture.
  UnboundedReaderFixture u;
  output::FileSender sender;
};

TEST(UnboundedSendToFile, WritesEachLineInUtf8WithLfEnds) {
  TempDir dir;
  UnboundedSend s(EachKindOfLine(), TextEncoding::kUtf8);
  const std::string name = dir.File("utf8.txt");
  // "W" answers the scope question with the whole manuscript, and the name ends with Enter. No "Y"
  // follows, because the file does not exist yet and there is nothing to overwrite.
  s.Send("W" + name + "\r");
  EXPECT_EQ(ReadWholeFile(name), ExpectedFile(TextEncoding::kUtf8, "  "));
  EXPECT_TRUE(s.Showed(" . . . sending text to "));
  EXPECT_EQ(s.u.f.Row(25).substr(0, 4), " L: ");
  // No key left over means the command asked just the questions expected; an extra or a missing
  // one would shift the answers.
  EXPECT_EQ(s.u.f.terminal.pending_keys(), 0u);
}

// A name typed in letters code page 437 lacks is the file's name in UTF-8,
// kept as typed for the next prompt; the messages show it with stand-ins.
TEST(UnboundedSendToFile, TakesANameTypedInAnyScript) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  d.lines = {"\u0442\u0435\u043A\u0441\u0442"};
  UnboundedSend s(d, TextEncoding::kUtf8);
  const std::string name = dir.File("\u0444\u0430\u0439\u043B~\u65E5.txt");
  s.u.f.terminal.PushText("W");
  // The name holds letters outside ASCII, so it goes in as UTF-8 characters and not through
  // PushText, which gets the plain keys in these tests.
  s.u.f.terminal.PushUtf8(name + "\r");
  s.sender.SendToFile();
  EXPECT_EQ(ReadWholeFile(name), "\n\n\u0442\u0435\u043A\u0441\u0442\n");
  EXPECT_EQ(s.sender.state().OutputFileName, name);
  EXPECT_EQ(s.u.f.terminal.beep_count(), 0);
  EXPECT_TRUE(s.Showed("????~??.TXT ")) << "the sending message, upper-cased";

  // Where no directory is, the message names the file with its stand-ins.
  const std::string missing = dir.File("\u043D\u0435\u0442/\u0444.txt");
  s.u.f.terminal.PushText("W");
  s.u.f.terminal.PushUtf8(missing + "\r");
  // The keys are used in the order queued: scope, name, pause, then the Esc that Send adds, which
  // answers the "Press Esc" of the error message.
  s.u.f.terminal.PushPause();
  s.Send("\x1B");
  EXPECT_TRUE(
      s.Showed("/??"
               "?/?.txt (no such directory).  Press Esc."));
  EXPECT_EQ(s.sender.state().OutputFileName, missing);
}

TEST(UnboundedSendToFile, WritesCodePage437WithStandInsAndCrLfEnds) {
  TempDir dir;
  UnboundedSend s(EachKindOfLine(), TextEncoding::kCp437);
  const std::string name = dir.File("pc.txt");
  s.Send("W" + name + "\r");
  const std::optional<std::string> file = ReadWholeFile(name);
  // Stops the test if the file was not written, since the lines below dereference the optional.
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, ExpectedFile(TextEncoding::kCp437, "  "));
  EXPECT_FALSE(HoldsUtf8Sequence(*file));
}

TEST(UnboundedSendToFile, ALineLongerThanTheClassicCapIsWrittenWhole) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  std::string long_line;
  // Two bytes for each of the 200 letters, so the text is long both in columns and in bytes, and a
  // cut at either count would show in the comparison.
  for (int i = 0; i < 200; ++i) long_line += "\xCE\xA9";  // 400 bytes
  d.lines = {long_line};
  UnboundedSend s(d, TextEncoding::kUtf8);
  const std::string name = dir.File("long.txt");
  s.Send("W" + name + "\r");
  EXPECT_EQ(ReadWholeFile(name), "\n\n" + long_line + "\n");
}

TEST(UnboundedSendToFile, WritesTheSectionAndTheScreen) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  for (int n = 1; n <= 60; ++n) d.lines.push_back("\xCE\xBB " + std::to_string(n));
  d.Sections = {{1, 1, "One"}, {20, 1, "Two"}, {41, 1, "Three"}};
  UnboundedSend s(d, TextEncoding::kUtf8, base::SystemFileOps(), "\x1B");
  // The expected file for a range with both ends included: the two opening line ends, then the
  // lines without a margin, as this description sets none.
  const auto lines = [](int first, int last) {
    std::string text = "\n\n";
    for (int n = first; n <= last; ++n) text += "\xCE\xBB " + std::to_string(n) + "\n";
    return text;
  };
  s.u.f.reader.viewer().MoveTo(25);
  s.Send("S" + dir.File("s.txt") + "\r");
  EXPECT_EQ(ReadWholeFile(dir.File("s.txt")), lines(20, 40));
  s.Send("C" + dir.File("c.txt") + "\r");
  EXPECT_EQ(ReadWholeFile(dir.File("c.txt")), lines(25, 47));
}

TEST(UnboundedSendToFile, AFullDiskKeepsTheOldFileAndSaysSo) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  // More than one piece of the writer, so the failure comes part way.
  for (int i = 0; i < 2000; ++i) d.lines.push_back(std::string(60, 'a') + "\xE6\x97\xA5");
  FaultyFileOps ops;
  // Each line takes 60 + 3 bytes and a line end, 64 in all, so the 2000 lines need 128,000 bytes.
  // The limit of 71,680 is reached after some 1,120 of them, well past the start and well before
  // the end.
  ops.accept_bytes = 70 * 1024;
  UnboundedSend s(d, TextEncoding::kUtf8, ops);
  const std::string name = dir.File("old.txt");
  // Must exist before the sending: it is what brings up the overwrite question that the "Y" below
  // answers, and its text shows whether the old file was touched.
  WriteWholeFile(name, "the old file");
  s.u.f.terminal.PushText("W" + name + "\rY");
  s.u.f.terminal.PushPause();
  s.Send("\x1B");
  EXPECT_TRUE(s.Showed("  File write error (disk full).  Press Esc.  "));
  EXPECT_EQ(ReadWholeFile(name), "the old file");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << "no temporary left";
  EXPECT_EQ(s.u.f.Row(25).substr(0, 4), " L: ");
}

// A directory that may not be written, and a rename that fails at the end:
// the old file is kept whole and the message says why.
TEST(UnboundedSendToFile, AFailedCreateOrRenameKeepsTheOldFile) {
  for (const bool at_create : {true, false}) {
    TempDir dir;
    manuscript::UnboundedDescription d;
    d.lines = {"\xE6\x97\xA5"};
    FaultyFileOps ops;
    // One pass makes the creating fail and leaves the rename working, the other the reverse, so
    // each pass fails at one stage and the message can be tied to it.
    ops.fail_make_temp = at_create;
    ops.no_unnamed = at_create;
    ops.fail_rename = !at_create;
    UnboundedSend s(d, TextEncoding::kUtf8, ops);
    const std::string name = dir.File("old.txt");
    WriteWholeFile(name, "the old file");
    s.u.f.terminal.PushText("W" + name + "\rY");
    s.u.f.terminal.PushPause();
    s.Send("\x1B");
    EXPECT_TRUE(s.Showed(at_create ? "(permission denied).  Press Esc." : "File write error ("))
        << at_create;
    EXPECT_EQ(ReadWholeFile(name), "the old file") << at_create;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"}) << at_create;
    EXPECT_EQ(s.u.f.Row(25).substr(0, 4), " L: ") << at_create;
  }
}

TEST(UnboundedSendToFile, EscDuringTheWritingLeavesNoFile) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  for (int i = 0; i < 20; ++i) d.lines.push_back("\xCE\xB1");
  UnboundedSend s(d, TextEncoding::kUtf8);
  s.u.f.terminal.PushText("W" + dir.File("e.txt") + "\r");
  // Unlike in the error tests, no pause is put before this Esc, so it is already waiting behind
  // the Enter that ends the name and is found while lines are being written.
  s.u.f.terminal.Push(Plain(27));  // waiting when the writing looks
  s.sender.SendToFile();
  // An empty directory rules out both a partly written file under the chosen name and a temporary
  // one.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(UnboundedSendToFile, ADamagedLineEndsTheReaderAndLeavesNoFile) {
  TempDir dir;
  manuscript::UnboundedDescription d;
  d.lines = {"good", "bad!"};
  UnboundedSend s(d, TextEncoding::kUtf8);
  // Line 2's last byte, in place, made one that begins no character.
  std::vector<uint8_t>& bytes = s.u.image.bytes();
  // Line gives a view into the image's own bytes, not a copy, so the distance from the start of
  // the buffer is the place to change. Offset 3 is the "!" of "bad!". This must come after the
  // reader has started, since start-up draws the line and needs it whole.
  const std::string_view two = *s.u.image.Get().Line(2);
  bytes[static_cast<std::size_t>(reinterpret_cast<const uint8_t*>(two.data()) - bytes.data()) + 3] =
      0xFF;
  s.u.f.terminal.PushText("W" + dir.File("d.txt") + "\r");
  EXPECT_THROW(s.sender.SendToFile(), viewer::DamagedLine);
  // The exception leaves through the sender, so this also shows that the unfinished file is
  // removed on that way out and not just after an ordinary return.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// --- Printing -------------------------------------------------------------------

struct PrintLineCase {
  const char* name;
  std::string line;  // as PlainLine gives it with the style codes
  output::PrinterFamily family;
  std::string expected;
};

const output::PrinterFamily kEpson = output::PrinterFamily::kEpson;
const output::PrinterFamily kHp = output::PrinterFamily::kHp;

// Styles that share a switch are tracked together: a heading inside bold gives one switch on
// before "a" and one off after "c", with nothing between. A style still on at the end is closed,
// so it cannot run into the next line. The left arrow has code 0x1B in the code page, the
// printer's escape byte, so it must go out as "<" and not raw.
const PrintLineCase kPrintLineCases[] = {
    {"plain ASCII", "text ~1", kEpson, "text ~1"},
    {"bold",
     "\x01"
     "b\x02"
     "n",
     kEpson,
     "\x1B"
     "Eb\x1B"
     "Fn"},
    {"italic", "\x03i\x04", kEpson,
     "\x1B"
     "4i\x1B"
     "5"},
    {"underline", "\x05u\x06", kEpson, kEpsonUnderlineOn + "u" + kEpsonUnderlineOff},
    {"a heading is bold", "\x0Bh\x0C", kEpson,
     "\x1B"
     "Eh\x1B"
     "F"},
    {"a link is underlined", "\x10l\x11", kEpson, kEpsonUnderlineOn + "l" + kEpsonUnderlineOff},
    {"code prints plain",
     "\x07"
     "c\x08",
     kEpson, "c"},
    {"strikethrough prints plain", "\x0Es\x0F", kEpson, "s"},
    {"a heading inside bold switches nothing",
     "\x01"
     "a\x0B"
     "b\x0C"
     "c\x02",
     kEpson,
     "\x1B"
     "Eabc\x1B"
     "F"},
    {"a style left on is switched off at the line's end", "\x03it", kEpson,
     "\x1B"
     "4it\x1B"
     "5"},
    {"HP: a heading is bold", "\x0Bh\x0C", kHp, "\x1B(s5Bh\x1B(s0B"},
    {"HP: a link is underlined", "\x10l\x11", kHp, "\x1B&dDl\x1B&d@"},
    {"wide characters in italic", "\x03\xE6\x97\xA5\x04", kEpson,
     "\x1B"
     "4??\x1B"
     "5"},
    {"Greek, an emoji and a mark",
     "\xCE\xB1\xF0\x9F\x98\x80"
     "e\xCC\x81",
     kHp, "\xE0??e"},
    {"a glyph of a control code as its stand-in", "\xE2\x86\x90", kHp, "<"},
};

TEST(MapUnboundedPrintLine, CodePage437AndTheStylesThePrinterHas) {
  for (const PrintLineCase& c : kPrintLineCases) {
    // The mapping takes its codes as an array of strings, so the family's table is copied into
    // one; the copy needs room for the whole table, which kPrinterCodeCount gives.
    std::array<std::string, output::kPrinterCodeCount> codes;
    const auto& family = output::CodesFor(c.family);
    std::copy(family.begin(), family.end(), codes.begin());
    std::string out;
    output::MapUnboundedPrintLine(c.line, codes, out);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_FALSE(HoldsUtf8Sequence(out)) << c.name;
  }
}

// The whole stream of a print of every kind of line, from the P key on.
TEST(UnboundedPrinting, NoByteOfUtf8ReachesEitherFamily) {
  const std::string epson_start = std::string(
                                      "\x1B"
                                      "C") +
                                  '\x42' +
                                  "\x1B"
                                  "t"
                                  "\x01";
  // Both openings set a page of 66 lines, as "&l66P" here and as the byte 0x42 for the other
  // family; that is the length used when Enter is pressed without typing a number.
  const std::string hp_start = "\x1B&l66P\x1B&l7.8806C\x1B&l1E\x1B&l66F\x1B(10U";
  // The page number is set right, its dot in column 74, and six line ends lead to the first line
  // of text.
  const std::string header = std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
  for (const bool hp : {false, true}) {
    MemoryPrinter printer;
    UnboundedReaderFixture u(EachKindOfLine(1), &printer);
    u.f.Start();
    u.f.terminal.PushText(hp ? "HW\rN" : "EW\rN");
    u.f.PressPlain('p');
    EXPECT_EQ(u.f.terminal.pending_keys(), 0u);
    std::string expected = (hp ? hp_start : epson_start) + header;
    for (const StoredLine& l : kLines) {
      const std::string& printed = hp ? l.hp : l.epson;
      // The leading blank is the margin of 1 passed above, and it is printed before the empty line
      // too. Where a row has no stream of its own for the family, its code page text is expected.
      expected += " " + (printed.empty() ? l.cp437 : printed) + "\r\n";
    }
    // Both families end the page with a form feed; the HP stream then adds the reset, ESC E, split
    // in the literal because "E" is a hex digit.
    expected += hp ? "\x0C\x1B"
                     "E"
                   : "\x0C";
    EXPECT_EQ(printer.bytes, expected) << hp;
    EXPECT_FALSE(HoldsUtf8Sequence(printer.bytes)) << hp;
    for (const char c : printer.bytes) {
      const auto b = static_cast<uint8_t>(c);
      // The only bytes above ASCII are the codes the text has in the code page.
      if (b >= 0x80) {
        // These are the alpha and the sigma of the Greek row, the two codes above 127 in the
        // table; a row that brings in others has to be allowed for here.
        EXPECT_TRUE(b == 0xE0 || b == 0xE4) << hp << ": " << int{b};
      }
    }
    EXPECT_EQ(printer.jobs_ended, 1) << hp;
  }
}

TEST(UnboundedPrinting, PagesAsTheClassicHasThem) {
  MemoryPrinter printer;
  manuscript::UnboundedDescription d;
  for (int n = 1; n <= 3; ++n) d.lines.push_back("\xCE\xA3 " + std::to_string(n));
  UnboundedReaderFixture u(d, &printer);
  u.f.Start();
  // The 13 typed before Enter is the page length and comes back as the byte 0x0D in the opening
  // codes below.
  u.f.terminal.PushText("EW13\rN");  // one text line a page
  u.f.PressPlain('P');
  std::string expected = std::string(
                             "\x1B"
                             "C") +
                         '\x0D' +
                         "\x1B"
                         "t"
                         "\x01";
  for (int page = 1; page <= 3; ++page) {
    const std::string number = std::to_string(page);
    // The blanks shrink as the number grows, so number and blanks together fill 73 columns and the
    // dot keeps its place.
    expected += std::string(73 - number.size(), ' ') + number + ".";
    for (int i = 0; i < 6; ++i) expected += "\r\n";
    expected += "\xE4 " + number + "\r\n";
    // Sent after the last page as well, so three pages give three form feeds.
    expected += "\x0C";
  }
  EXPECT_EQ(printer.bytes, expected);
}

TEST(UnboundedPrinting, ADamagedLineEndsTheReaderAndCancelsTheJob) {
  MemoryPrinter printer;
  manuscript::UnboundedDescription d;
  d.lines = {"good", "bad!"};
  UnboundedReaderFixture u(d, &printer);
  u.f.Start();  // line 2 drawn while it was whole
  std::vector<uint8_t>& bytes = u.image.bytes();
  const std::string_view two = *u.image.Get().Line(2);
  bytes[static_cast<std::size_t>(reinterpret_cast<const uint8_t*>(two.data()) - bytes.data()) + 3] =
      0xFF;
  u.f.terminal.PushText("EW\rN");
  EXPECT_THROW(u.f.reader.printing().PrintText(), viewer::DamagedLine);
  // The job must be given up and not ended as if complete, although the first line was good.
  EXPECT_EQ(printer.jobs_cancelled, 1);
  // Not even the sound start of the damaged line may be printed: the line is refused whole before
  // its text goes out.
  EXPECT_EQ(printer.bytes.find("bad"), std::string::npos);
}

// --- The keys and the bar -------------------------------------------------------

struct OfferCase {
  // Value 1 offers printing, 2 the file and 3 both, so the two lowest bits work independently of
  // each other.
  uint8_t options;
  bool prints;
  bool files;
  // Filled with blanks to 19 columns, the width of both commands together, so that "<Q>uit" stands
  // in the same place whatever is offered.
  std::string commands;  // on the bottom bar
};

TEST(UnboundedOutputKeys, OfferedByTheUnboundedHeadersOutputOptions) {
  const OfferCase cases[] = {
      {0, false, false, "                   "},
      {1, true, false, "<P>rint,           "},
      {2, false, true, "<T>o file,         "},
      {3, true, true, "<P>rint, <T>o file,"},
  };
  for (const OfferCase& c : cases) {
    manuscript::UnboundedDescription d;
    d.lines = {"\xCE\xB1"};
    d.OutputOptions = c.options;
    // Both keys are tried for each value, with a new reader each time, so that a key left in the
    // queue by one cannot affect the other.
    for (const char key : {'P', 'T'}) {
      MemoryPrinter printer;
      UnboundedReaderFixture u(d, &printer);
      u.f.Start();
      const std::string bar = u.f.Row(25);
      EXPECT_NE(bar.find(c.commands + " <Q>uit"), std::string::npos) << int{c.options} << bar;
      // An Esc that only an offered command's first question takes.
      u.f.terminal.Push(Plain(27));
      u.f.PressPlain(static_cast<uint8_t>(key));
      const bool offered = key == 'P' ? c.prints : c.files;
      // An offered command asks its first question and uses up the Esc; a key that is not offered
      // does nothing, and the Esc stays in the queue. The count thus tells the two apart without
      // printing or writing anything.
      EXPECT_EQ(u.f.terminal.pending_keys(), offered ? 0u : 1u) << int{c.options} << key;
      EXPECT_EQ(u.f.Row(25), bar) << "the bar as it was";
    }
  }
}

}  // namespace
}  // namespace quire::testing

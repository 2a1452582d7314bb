/*
 * Checks the way from a stored manuscript to plain text: a single line converted, the whole text
 * handed to a sink, and the sink that writes to a file descriptor. Collected records what a sink
 * is given, so a test can compare the joined text and also see where it was cut. A sink answers
 * true to go on and false to stop the writer. The pipe tests call DescriptorSink directly, with no
 * manuscript.
 */
#include "output/plain_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "test_manuscript.h"

namespace quire::testing {
namespace {

using output::PlainTextLine;
using output::WritePlainText;

// The text the sink got, piece by piece.
struct Collected {
  // Kept apart as they came, because the size and number of the pieces are tested as well as the
  // text.
  std::vector<std::string> pieces;
  std::string Whole() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }
};

// The sink holds a reference to c, which must outlive it. It accepts every piece.
output::TextSink Into(Collected& c) {
  return [&c](std::string_view bytes) {
    c.pieces.emplace_back(bytes);
    return true;
  };
}

struct LineCase {
  const char* name;
  std::string stored;  // the line's bytes as the manuscript holds them
  std::string text;    // as written, after the margin of three blanks
};

class PlainTextLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlainTextLineTest, AsTheScreenShowsIt) {
  const LineCase& c = GetParam();
  TestManuscript m;
  m.LeftMargin(3).Line(c.stored);
  EXPECT_EQ(PlainTextLine(m.Get(), 1), "   " + c.text) << c.name;
}

// In the stored text 0x82 becomes \" that \" in an ordinary line but an accented e in a line that
// begins with 0x01. A tab gives eight blanks wherever it stands, not a jump to the next tab stop.
// Literals are split after a hex escape when the next letter could be a hex digit: \"\x84\"
// followed directly by \"end\" would be read as one longer escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextLineTest,
    ::testing::Values(LineCase{"plain", "Plain text.", "Plain text."},
                      LineCase{"empty: the margin alone", "", ""},
                      LineCase{"styles dropped",
                               "\x06"
                               "Bold\x05 and \x10it\x11 \x03un\x04",
                               "Bold and it un"},
                      LineCase{"a style left on", "on \x06to the end", "on to the end"},
                      LineCase{"a tab as eight blanks", "a\tb", "a        b"},
                      LineCase{"tokens expanded",
                               "in\x84"
                               "end\x82"
                               "x\xE0",
                               "in the end that xth"},
                      LineCase{"the section mark dropped", "~Title", "Title"},
                      // A literal line holds bytes of 127 and up as characters.
                      LineCase{"accents",
                               "\x01"
                               "caf\x82 \x81"
                               "ber na\x8B"
                               "ve",
                               "caf\u00E9 \u00FCber na\u00EFve"},
                      LineCase{"line drawing", "\x01\xDA\xC4\xC4\xBF \xB3 \xC9\xCD\xBB \xBA",
                               "\u250C\u2500\u2500\u2510 \u2502 \u2554\u2550\u2557 \u2551"},
                      LineCase{"glyphs below 32 and 127",
                               "\x01"
                               "a\x02\x1A\x7F\x0F",
                               "a\u263B\u2192\u2302\u263C"}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      // Test names may hold only letters, digits and underscores, and must differ within the
      // suite, so two labels must not become alike here.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(PlainText, EveryLineInOrderWithLfEnds) {
  TestManuscript m;
  m.LeftMargin(2)
      .Line(
          "\x06"
          "Title\x05")
      .Line("")
      .Line("one\ttab")
      .Section(3, "Second")
      .Line("~Second");
  Collected got;
  EXPECT_TRUE(WritePlainText(m.Get(), Into(got)));
  // The empty second line still yields its margin of two blanks and an LF.
  EXPECT_EQ(got.Whole(), "  Title\n  \n  one        tab\n  Second\n");
}

TEST(PlainText, TheMarginIsNeverWiderThanTheScreen) {
  TestManuscript m;
  m.Line("x");
  // A margin past the 80 columns, which the writer refuses.
  m.image()[manuscript::offset::kLeftMargin] = 100;
  // The stored 100 is cut to 80 blanks; the text after them is kept, which makes 81 characters.
  EXPECT_EQ(PlainTextLine(m.Get(), 1), std::string(80, ' ') + "x");
}

TEST(PlainText, AnEmptyManuscriptWritesNothing) {
  TestManuscript m;
  m.Line("x");
  // LineCount 0, which the writer refuses: a manuscript has a line.
  m.image()[manuscript::offset::kLineCount] = 0;
  m.image()[manuscript::offset::kLineCount + 1] = 0;
  Collected got;
  EXPECT_TRUE(WritePlainText(m.Get(), Into(got)));
  // The sink must not be called at all, not even with an empty piece.
  EXPECT_TRUE(got.pieces.empty());
}

// A line is 80 blanks, \"Line \", one to four digits and an LF, so at most 90 bytes, and the whole
// is 358,893 bytes. The allowance of 100 over kPlainTextPiece therefore has room for one whole
// line past the limit.
TEST(PlainText, ALongTextGoesInPiecesAndStopsAtTheFirstRefusal) {
  TestManuscript m;
  m.LeftMargin(80).NumberedLines(4000);
  std::string expected;
  for (int n = 1; n <= 4000; ++n)
    expected += std::string(80, ' ') + "Line " + std::to_string(n) + "\n";
  Collected got;
  ASSERT_TRUE(WritePlainText(m.Get(), Into(got)));
  EXPECT_TRUE(got.Whole() == expected);
  ASSERT_GT(got.pieces.size(), 2u);
  for (const std::string& piece : got.pieces)
    EXPECT_LT(piece.size(), output::kPlainTextPiece + 100);

  for (std::size_t refused : {std::size_t{1}, std::size_t{2}}) {
    std::size_t calls = 0;
    // With refused at 2 the first call returns true and the second false; a third call would leave
    // the count at 3.
    EXPECT_FALSE(WritePlainText(m.Get(), [&](std::string_view) { return ++calls < refused; }));
    EXPECT_EQ(calls, refused) << "written on after a refusal";
  }
}

TEST(DescriptorSink, WaitsForAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Only the write end is made non-blocking; the reader thread's end still blocks.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'q');  // far more than a pipe holds
  std::string read_back;
  // Without a thread to drain the pipe the sink would wait for room that never comes.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      read_back.append(buffer, static_cast<std::size_t>(n));
  });
  int error = 0;
  EXPECT_TRUE(output::DescriptorSink(fds[1], error)(bytes));
  ::close(fds[1]);
  // The read loop ends when read returns 0, which needs the write end closed; a join before that
  // close would hang.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(read_back == bytes);
}

TEST(DescriptorSink, AFailedWriteGivesItsError) {
  // SIGPIPE is ignored here (ignored_signals.cpp): the write fails instead.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  int error = 0;
  EXPECT_FALSE(output::DescriptorSink(fds[1], error)("lost"));
  EXPECT_EQ(error, EPIPE);
  ::close(fds[1]);
}

}  // namespace
}  // namespace quire::testing

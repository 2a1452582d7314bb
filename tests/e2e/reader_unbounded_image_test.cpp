// A reader that carries an unbounded image, bound at test time into a copy
// of the build's quire-unbound, in a real terminal.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"
#include "unbounded_images.h"

namespace quire::e2e {
namespace {

constexpr std::string_view kDamaged = "the manuscript bound into this reader is damaged: ";

std::vector<uint8_t> SmallImage() {
  manuscript::UnboundedDescription d;
  d.BarLabel = "Kleine Schrift";
  d.lines = {"erste Zeile", "zweite Zeile"};
  return ImageOf(d);
}

// An image whose header, strings or sections the reader cannot take stops
// it at start-up, before the terminal is touched: the message on standard
// error, status 1, not a byte written to the terminal.
TEST(ReaderUnboundedImage, AnImageDamagedAtItsHeaderStopsTheReaderBeforeTheTerminal) {
  std::vector<uint8_t> noise(1u << 20);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  std::vector<uint8_t> cut = SmallImage();
  cut.resize(100);  // shorter than its own header
  std::vector<uint8_t> wrong_version = SmallImage();
  wrong_version[manuscript::unbounded::offset::kVersion] = 9;
  const struct {
    const char* name;
    std::vector<uint8_t> image;
  } cases[] = {
      {"bytes that are no image", noise},
      {"an image cut short", cut},
      {"an image of another version", wrong_version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    PtyOptions options = ReaderOptions(BindImage(dir, c.image));
    options.capture_stderr = true;
    auto t = StartReader(options);
    EXPECT_TRUE(EndedWith(*t, 1));
    const std::string said = t->ErrorOutput();
    EXPECT_NE(said.find(kDamaged), std::string::npos) << said;
    EXPECT_GT(said.size(), said.find(kDamaged) + kDamaged.size() + 1) << "names no fault";
    EXPECT_EQ(t->BytesWritten(), 0u) << t->Output();
  }
}

std::string Utf8(std::u32string_view chars) {
  std::string s;
  for (const char32_t c : chars) base::AppendUtf8(s, c);
  return s;
}

constexpr int kLines = 60;

// Line n of a script's text: its words, a blank and n.
std::vector<std::string> NumberedLines(const std::string& words) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kLines; ++n) lines.push_back(words + " " + std::to_string(n));
  return lines;
}

struct CellCase {
  int column;
  std::u32string chars;
  int width;
};

struct ScriptCase {
  const char* name;
  std::string words;
  int columns;  // the columns the words take
  std::vector<CellCase> cells;
};

const ScriptCase kScripts[] = {
    {"Greek",
     "Καλημέρα κόσμε",
     14,
     {{1, U"\u039A", 1}, {2, U"\u03B1", 1}, {8, U"\u03B1", 1}, {9, U" ", 1}, {14, U"\u03B5", 1}}},
    {"Russian",
     "Привет, мир",
     11,
     {{1, U"\u041F", 1}, {6, U"\u0442", 1}, {7, U",", 1}, {9, U"\u043C", 1}, {11, U"\u0440", 1}}},
    {"Japanese",
     "日本語のテキスト",
     16,
     {{1, U"\u65E5", 2},
      {3, U"\u672C", 2},
      {5, U"\u8A9E", 2},
      {7, U"\u306E", 2},
      {15, U"\u30C8", 2}}},
    {"emoji",
     "😀 ok 🎉 e\u0301!",
     11,
     {{1, U"\U0001F600", 2},
      {3, U" ", 1},
      {4, U"o", 1},
      {7, U"\U0001F389", 2},
      {9, U" ", 1},
      {10, U"e\u0301", 1},
      {11, U"!", 1}}},
};

// Whether `row` shows line n of the script: its cells one by one, then n.
::testing::AssertionResult ShowsLine(PtyTerminal& t, const ScriptCase& c, int row, int n) {
  for (const CellCase& want : c.cells) {
    const ScreenCell cell = t.CellAt(want.column, row);
    if (cell.chars != want.chars || cell.width != want.width) {
      return ::testing::AssertionFailure()
             << "column " << want.column << ", row " << row << ": " << Utf8(cell.chars) << " ("
             << cell.width << " wide), not " << Utf8(want.chars) << "\n"
             << t.ScreenText();
    }
  }
  const std::string number = " " + std::to_string(n) + " ";
  const std::string shown = t.CellsText(c.columns + 1, row, static_cast<int>(number.size()));
  if (shown != number) {
    return ::testing::AssertionFailure() << "row " << row << " shows " << shown << " after the "
                                         << "words, not line " << n << "\n"
                                         << t.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

// Each script's text, bound unbounded, shown cell by cell on the first
// page, after PgDn and after End, with its label on the top bar.
TEST(ReaderUnboundedImage, ShowsEachScriptCellByCellThroughPgDnAndEnd) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    manuscript::UnboundedDescription d;
    d.BarLabel = c.words;
    d.lines = NumberedLines(c.words);
    const TempDir dir;
    auto t = StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(d))));
    for (const CellCase& want : c.cells) {
      EXPECT_EQ(Utf8(t->CellAt(want.column, 1).chars), Utf8(want.chars)) << "top bar";
    }
    EXPECT_TRUE(ShowsLine(*t, c, 2, 1));
    EXPECT_TRUE(ShowsLine(*t, c, 24, 23));
    t->SendKey(VTERM_KEY_PAGEDOWN);
    EXPECT_TRUE(t->WaitUntilIdle());
    EXPECT_TRUE(ShowsLine(*t, c, 2, 23));
    t->SendKey(VTERM_KEY_END);
    EXPECT_TRUE(t->WaitUntilIdle());
    EXPECT_TRUE(ShowsLine(*t, c, 24, kLines));
    EXPECT_TRUE(t->RowText(25).find(std::to_string(kLines)) != std::string::npos) << t->RowText(25);
    // The bar offers only the keys that act over this store.
    EXPECT_TRUE(t->RowText(25).find("<Q>uit") != std::string::npos) << t->RowText(25);
    EXPECT_NE(t->RowText(25).find("<F>ind, <R>epeat"), std::string::npos) << t->RowText(25);
    t->Send("q");
    EXPECT_TRUE(EndedWithZero(*t));
  }
}

// Three hundred sections on three levels, with Greek titles: the reader
// opens on the menu's scrolling list, indented by level, and Enter jumps
// to the first line of the section chosen.
TEST(ReaderUnboundedImage, AMenuOfThreeHundredSectionsOnThreeLevels) {
  const char* const kTitles[] = {"Μέρος", "Κεφάλαιο", "Ενότητα"};
  manuscript::UnboundedDescription d;
  d.BarLabel = "Sections";
  for (int k = 1; k <= 300; ++k) {
    const auto level = static_cast<uint8_t>(1 + (k - 1) % 3);
    d.Sections.push_back(
        {d.lines.size() + 1, level, std::string(kTitles[level - 1]) + " " + std::to_string(k)});
    if (k == 299) d.Sections.back().Title += " " + std::string(40 * 2, 'x');
    d.lines.push_back("section " + std::to_string(k) + " line 1");
    d.lines.push_back("section " + std::to_string(k) + " line 2");
  }
  const TempDir dir;
  auto t =
      StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(d))), "Use arrow keys or type letters: ");
  EXPECT_TRUE(t->RowStartsWith(3, "│ Μέρος 1 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(4, "│   Κεφάλαιο 2 ")) << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(5, "│     Ενότητα 3 ")) << t->ScreenText();
  EXPECT_EQ(t->CellsText(80, 22, 1), "↓") << "more below";
  t->SendKey(VTERM_KEY_END);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(22, "│     Ενότητα 300 "); }))
      << t->ScreenText();
  t->SendKey(VTERM_KEY_UP);
  t->Send("\r");
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, "section 299 line 1"); }))
      << t->ScreenText();
  EXPECT_TRUE(t->RowStartsWith(3, "section 299 line 2"));
  EXPECT_TRUE(t->RowStartsWith(4, "section 300 line 1"));
  EXPECT_EQ(t->CellsText(65, 1, 16), " <I>nfo, <M>enu ") << "the Info box offered";
  // The title of the section shown, cut by columns to its field.
  EXPECT_EQ(t->CellsText(1, 1, 9), "Sections ");
  EXPECT_EQ(t->CellsText(23, 1, 14), "§-Κεφάλαιο 299") << t->RowText(1);
  EXPECT_EQ(t->CellsText(63, 1, 2), "x…") << t->RowText(1);
  t->SendKey(VTERM_KEY_UP);
  ASSERT_TRUE(t->WaitFor([&] { return t->RowStartsWith(2, "section 298 line 2"); }));
  EXPECT_EQ(t->CellsText(23, 1, 42), "§-Μέρος 298" + std::string(31, ' ')) << t->RowText(1);
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

// With standard output no terminal, the text goes there as UTF-8 lines:
// the margin's blanks first, tabs as eight blanks, no style code or
// section mark; a damaged line stops it with the fault named.
TEST(ReaderUnboundedImage, WritesItsTextPlainlyToAPipe) {
  manuscript::UnboundedDescription d;
  d.LeftMargin = 2;
  d.lines = {"Καλημέρα \x01κόσμε\x02", "日本\tx\x1e~", ""};
  const TempDir dir;
  const PipedRun run = RunPiped(ReaderOptions(BindImage(dir, ImageOf(d))));
  ASSERT_TRUE(run.status);
  EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0) << run.err;
  EXPECT_EQ(run.out, "  Καλημέρα κόσμε\n  日本        x~\n  \n");

  d.lines[1] = "BROKEN";
  std::vector<uint8_t> image = ImageOf(d);
  const std::string marker = "BROKEN";
  *std::search(image.begin(), image.end(), marker.begin(), marker.end()) = 0xFF;
  const TempDir damaged_dir;
  const PipedRun damaged = RunPiped(ReaderOptions(BindImage(damaged_dir, image)));
  ASSERT_TRUE(damaged.status);
  EXPECT_TRUE(WIFEXITED(*damaged.status) && WEXITSTATUS(*damaged.status) == 1);
  EXPECT_EQ(damaged.out, "  Καλημέρα κόσμε\n");
  EXPECT_NE(damaged.err.find(kDamaged), std::string::npos) << damaged.err;
}

// The image with entry `entry` of its line index set to `value`.
void SetIndexEntry(std::vector<uint8_t>& image, uint64_t entry, uint64_t value) {
  uint64_t index = 0;
  for (int i = 7; i >= 0; --i) {
    index = index << 8 | image[manuscript::unbounded::offset::kLineIndexOffset + i];
  }
  for (int i = 0; i < 8; ++i) image[index + entry * 8 + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A line that fails its checks when it comes into view ends the reader
// through its normal exit: the terminal as it was found, the fault named,
// status 1.
TEST(ReaderUnboundedImage, ADamagedLineEndsTheReaderWithTheTerminalRestored) {
  manuscript::UnboundedDescription d;
  d.BarLabel = "damaged";
  d.lines = NumberedLines("line");
  d.lines[29] = "BROKEN";  // line 30
  std::vector<uint8_t> not_utf8 = ImageOf(d);
  const std::string marker = "BROKEN";
  const auto at = std::search(not_utf8.begin(), not_utf8.end(), marker.begin(), marker.end());
  ASSERT_NE(at, not_utf8.end());
  *at = 0xFF;
  std::vector<uint8_t> past_text = ImageOf(d);
  SetIndexEntry(past_text, 30, uint64_t{1} << 40);
  const struct {
    const char* name;
    std::vector<uint8_t> image;
  } cases[] = {{"a line that is not UTF-8", not_utf8}, {"an index past the text", past_text}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    PtyOptions options = ReaderOptions(BindImage(dir, c.image));
    options.capture_stderr = true;
    auto t = StartAndSettle(options);
    EXPECT_TRUE(t->RowStartsWith(2, "line 1 "));
    t->SendKey(VTERM_KEY_PAGEDOWN);
    EXPECT_TRUE(EndedWith(*t, 1));
    EXPECT_TRUE(TerminalRestored(*t));
    const std::string said = t->ErrorOutput();
    EXPECT_NE(said.find(kDamaged), std::string::npos) << said;
    EXPECT_NE(said.find("30"), std::string::npos) << "names no line: " << said;
  }
}

}  // namespace
}  // namespace quire::e2e

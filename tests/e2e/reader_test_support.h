#pragma once
// What the end-to-end tests of the reader share: the readers bound from the
// test manuscripts (tests/e2e/manuscripts), the lines those manuscripts hold,
// and an expected screen of 80 columns, glyph and PC attribute per cell, to
// hold against what the terminal shows.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.h"
#include "test_spooler.h"

namespace quire::e2e {

// --- The test manuscripts -------------------------------------------------

// Manuscript lines are written here as the reader decodes them: UTF-8 text
// with the stored style codes inline (tabs already eight blanks).
inline constexpr char kBoldOn = 6, kBoldOff = 5, kItalicOn = 16, kItalicOff = 17,
                      kUnderlineOn = 3, kUnderlineOff = 4;

inline bool IsStyleCode(char c) {
  return c == kBoldOn || c == kBoldOff || c == kItalicOn || c == kItalicOff ||
         c == kUnderlineOn || c == kUnderlineOff;
}
inline bool IsStyleOn(char c) { return c == kBoldOn || c == kItalicOn || c == kUnderlineOn; }

// manuscripts/basic.txt: label "E2E Test Label", margin 2, output both, one
// titled section (Introduction, lines 1..50) and an untitled one (51..80).
struct BasicManuscript {
  static constexpr int kLineCount = 80;
  static constexpr int kMargin = 2;
  static constexpr std::string_view kLabel = "E2E Test Label";
  static constexpr std::string_view kTitle = "Introduction";
  static constexpr int kSecondSectionStart = 51;

  static std::string Line(int n) {
    switch (n) {
      case 1: return std::string(1, kBoldOn) + "Quire test manuscript" + kBoldOff;
      case 2: return "";
      case 3:
        return std::string("Plain text, then ") + kItalicOn + "italic words" + kItalicOff +
               " and " + kUnderlineOn + "underlined" + kUnderlineOff + " ones.";
      case 4: return "Accents: café, über, naïve; a box follows.";
      case 5: return "┌────────┐";
      case 6: return "│ boxed  │";
      case 7: return "└────────┘";
      case 8: return "╔══╗ ║ ╚══╝ double frame";
      case 9: return "A tab:        after the tab";
      case 10: return std::string("Bold ") + kBoldOn + "in the middle" + kBoldOff + " of a line";
      case 11: return std::string("Style left on: ") + kBoldOn + "runs to the end";
      case 30: return "Line 30: here is a Needle in the haystack";
      case 45: return "Line 45: another NEEDLE lies here";
      default: break;
    }
    std::string line = "Line " + std::to_string(n) + ": text of line " + std::to_string(n);
    for (int i = 0; i < n % 4; ++i) line += " and more";
    return line;
  }
};

// manuscripts/menu17.txt: seventeen titled sections of three lines each.
struct MenuManuscript {
  static constexpr int kTitleCount = 17;
  static constexpr int kLineCount = 51;
  static constexpr std::string_view kLabel = "Menu Test";
  static constexpr int kTitleWidth = 16;  // "Bread and butter"
  static constexpr std::string_view kHeadings[] = {"SECTION MENU TEST", "Seventeen sections",
                                                   "Choose one"};
  static constexpr std::string_view kTitles[kTitleCount] = {
      "Alpha",  "Beta",   "Bread and butter", "Chapter four", "Delta",    "Echo section",
      "Foxtrot", "Golf",  "Hotel rooms",      "India",        "Juliet",   "Kilo",
      "Lima",   "Mike",   "November",         "Oscar",        "Papa"};
  static std::string Title(int k) {
    std::string t(kTitles[k - 1]);
    t.resize(kTitleWidth, ' ');
    return t;
  }
  static int SectionStart(int k) { return 3 * (k - 1) + 1; }
  static std::string Line(int n) {
    const int k = (n - 1) / 3 + 1;
    switch ((n - 1) % 3) {
      case 0: return "Section " + std::to_string(k) + ": " + std::string(kTitles[k - 1]);
      case 1: return "Text of section " + std::to_string(k) + ".";
      default: return "";
    }
  }
};

// long.txt, written by tests/e2e/CMakeLists.txt: a thousand numbered lines,
// no sections, margin 0, output both.
struct LongManuscript {
  static constexpr int kLineCount = 1000;
  static constexpr int kMargin = 0;
  static constexpr std::string_view kLabel = "Long Test";
  static std::string Line(int n) { return "Long manuscript line " + std::to_string(n); }
};

// --- Characters ------------------------------------------------------------

inline std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out += c;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The code page 437 byte of every character the test manuscripts hold.
inline uint8_t Cp437(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  static constexpr struct {
    char32_t unicode;
    uint8_t byte;
  } kTable[] = {
      {U'é', 0x82}, {U'ü', 0x81}, {U'ï', 0x8B}, {U'┌', 0xDA}, {U'─', 0xC4}, {U'┐', 0xBF},
      {U'│', 0xB3}, {U'└', 0xC0}, {U'┘', 0xD9}, {U'╔', 0xC9}, {U'═', 0xCD}, {U'╗', 0xBB},
      {U'║', 0xBA}, {U'╚', 0xC8}, {U'╝', 0xBC}, {U'§', 0x15}, {U'↑', 0x18}, {U'↓', 0x19},
  };
  for (const auto& e : kTable) {
    if (e.unicode == c) return e.byte;
  }
  ADD_FAILURE() << "no code page 437 byte known for U+" << std::hex << static_cast<int>(c);
  return '?';
}

// --- Colours ----------------------------------------------------------------

// xterm-256color and screen-256color; linux; xterm (8 colours, and neither
// bold nor blink made bright); vt100 or any terminal under NO_COLOR.
enum class Depth { kSixteen, kEight, kEightPlain, kMonochrome };

// PC colour order (blue 1, red 4) to the terminal's (red 1, blue 4).
constexpr int PcToAnsi(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); }

// Whether a cell shows `glyph` in PC attribute `attr` (bright backgrounds on:
// bit 7 is the background's intensity).
inline bool CellShows(const ScreenCell& cell, char32_t glyph, uint8_t attr, Depth depth) {
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  if (depth == Depth::kMonochrome) {
    // As a monochrome adapter shows attributes: black on light grey
    // reversed, blue underlined, intensity bold, black on black hidden;
    // black on dark grey reversed too, since the adapter would hide it.
    const bool hidden = (fg & 7) == 0 && fg == bg;
    const bool reverse = ((fg & 7) == 0 && (bg & 7) == 7) || (fg == 0 && bg == 8);
    return cell.glyph == (hidden ? U' ' : glyph) && !cell.italic && cell.reverse == reverse &&
           cell.underline == ((fg & 7) == 1) && cell.bold == ((fg & 8) != 0) &&
           cell.foreground == Colour::Default() && cell.background == Colour::Default();
  }
  if (cell.glyph != glyph || cell.reverse || cell.underline || cell.italic) return false;
  int shown_fg = fg, shown_bg = bg;
  bool bold = false, blink = false;
  if (depth == Depth::kEight) {
    // The intensity of the letters is bold, that of the background blink
    // (which the Linux console shows as a bright background).
    bold = (fg & 8) != 0;
    blink = (bg & 8) != 0;
  } else if (depth == Depth::kEightPlain) {
    // The background loses its intensity; where intensity alone told the
    // letters from it, the bright one of the two shows light grey, or black
    // beside light grey.
    if (fg != bg && (fg & 7) == (bg & 7)) {
      const int stand_in = (fg & 7) == 7 ? 0 : 7;
      (fg > 7 ? shown_fg : shown_bg) = stand_in;
    }
    bold = (shown_fg & 8) != 0;
  }
  if (depth != Depth::kSixteen) {
    shown_fg &= 7;
    shown_bg &= 7;
  }
  if (cell.bold != bold || cell.blink != blink) return false;
  if (shown_fg == 7 && shown_bg == 0 && cell.foreground == Colour::Default() &&
      cell.background == Colour::Default()) {
    return true;  // light grey on black may be the terminal's own colours
  }
  return cell.foreground == Colour::Indexed(static_cast<uint8_t>(PcToAnsi(shown_fg))) &&
         cell.background == Colour::Indexed(static_cast<uint8_t>(PcToAnsi(shown_bg)));
}

inline std::string Describe(const ScreenCell& cell) {
  auto colour = [](const Colour& c) {
    return c.kind == Colour::Kind::kDefault ? std::string("default")
           : c.kind == Colour::Kind::kIndexed
               ? std::to_string(c.index)
               : "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                     std::to_string(c.blue) + ")";
  };
  std::string s = "U+" + std::to_string(static_cast<uint32_t>(cell.glyph)) + " fg " +
                  colour(cell.foreground) + " bg " + colour(cell.background);
  if (cell.bold) s += " bold";
  if (cell.blink) s += " blink";
  if (cell.reverse) s += " reverse";
  if (cell.underline) s += " underline";
  return s;
}

// --- The expected screen ----------------------------------------------------

struct ExpectedCell {
  char32_t glyph = U' ';
  uint8_t attr = 0x07;
  bool checked = true;
};

class ExpectedScreen {
 public:
  explicit ExpectedScreen(int rows, int columns = 80)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  int Rows() const { return rows_; }
  ExpectedCell& At(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  const ExpectedCell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  // Writes UTF-8 text from (column, row) in one attribute, cut at column 80.
  void Put(int column, int row, uint8_t attr, std::string_view utf8) {
    for (char32_t c : DecodeUtf8(utf8)) {
      if (column > columns_) break;
      At(column, row) = {c, attr, true};
      ++column;
    }
  }
  // A whole row as a question or message of the bottom row shows it: the
  // text from column 1, blanks behind it, all in one attribute.
  void PutRow(int row, uint8_t attr, std::string_view utf8) {
    Fill(1, row, columns_, attr);
    Put(1, row, attr, utf8);
  }
  void Fill(int column, int row, int count, uint8_t attr, char32_t glyph = U' ') {
    for (int i = 0; i < count && column + i <= columns_; ++i) At(column + i, row) = {glyph, attr, true};
  }
  void Centre(int left, int right, int row, uint8_t attr, std::string_view utf8) {
    const int length = static_cast<int>(DecodeUtf8(utf8).size());
    const int width = right - left + 1;
    Put(length >= width ? left : left + (width - length) / 2, row, attr, utf8);
  }
  // A cell whose look the test leaves open.
  void Ignore(int column, int row) { At(column, row).checked = false; }

  ::testing::AssertionResult MatchedBy(const PtyTerminal& t, Depth depth) const {
    int wrong = 0;
    std::string report;
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        const ExpectedCell& want = At(column, row);
        if (!want.checked) continue;
        const ScreenCell got = t.CellAt(column, row);
        if (CellShows(got, want.glyph, want.attr, depth)) continue;
        if (++wrong <= 12) {
          report += "\n  column " + std::to_string(column) + " row " + std::to_string(row) +
                    ": want U+" + std::to_string(static_cast<uint32_t>(want.glyph)) +
                    " attr " + std::to_string(want.attr) + ", got " + Describe(got);
        }
      }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " cells differ:" << report << "\nscreen:\n"
                                         << t.ScreenText();
  }

 private:
  int rows_;
  int columns_;
  std::vector<ExpectedCell> cells_;
};

// Waits until the terminal shows `want` (a frame can arrive in pieces),
// then reports the difference if it never did.
inline ::testing::AssertionResult Shows(PtyTerminal& t, const ExpectedScreen& want,
                                        Depth depth = Depth::kSixteen,
                                        Millis limit = Millis(2000)) {
  if (t.WaitFor([&] { return static_cast<bool>(want.MatchedBy(t, depth)); }, limit)) {
    return ::testing::AssertionSuccess();
  }
  return want.MatchedBy(t, depth);
}

// --- The reader's screen as its rules give it --------------------------------

struct SchemeColours {
  uint8_t normal, emphasis, bar;
};
inline constexpr SchemeColours kScheme0 = {0x07, 0x0E, 0x70};
inline constexpr SchemeColours kScheme1 = {0x07, 0x0C, 0x80};
inline constexpr SchemeColours kScheme15 = {0x9F, 0x9E, 0x70};

// One manuscript line on one text row: the margin, then the text, the style
// codes switching between the normal and the emphasis colour, and the rest
// of the row blank in the colour in force.
inline void PutTextRow(ExpectedScreen& s, int row, std::string_view line, int margin,
                       const SchemeColours& c) {
  s.Fill(1, row, 80, c.normal);
  uint8_t attr = c.normal;
  int column = margin + 1;
  for (char32_t ch : DecodeUtf8(line)) {
    if (ch < 0x20 && IsStyleCode(static_cast<char>(ch))) {
      attr = IsStyleOn(static_cast<char>(ch)) ? c.emphasis : c.normal;
      continue;
    }
    s.At(column++, row) = {ch, attr, true};
  }
  s.Fill(column, row, 81 - column, attr);
}

struct ReaderLayout {
  int rows = 25;
  std::string_view label;
  std::string title;  // padded to the common title width; empty: no titles
  int output_options = 3;
};

inline std::string BottomBarText(int output_options) {
  std::string commands = output_options == 1   ? "<P>rint, "
                         : output_options == 2 ? "<T>o file,"
                         : output_options == 3 ? "<P>rint, <T>o file,"
                                               : "";
  commands.resize(19, ' ');
  return " L:           ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + commands + " <Q>uit ";
}

inline std::string Counter(int last, int line_count) {
  char text[32];
  std::snprintf(text, sizeof text, "%5d%4d%%", last,
                static_cast<int>(static_cast<double>(last) / line_count * 100.0 + 0.5));
  return text;
}

// Both bars for the view whose first text row shows line top + 1.
inline void PutBars(ExpectedScreen& s, const ReaderLayout& l, const SchemeColours& c, int top,
                    int line_count) {
  std::string label(l.label);
  label.resize(64, ' ');
  s.Put(1, 1, c.bar, label + (l.title.empty() ? "         <I>nfo " : " <I>nfo, <M>enu "));
  if (!l.title.empty()) s.Centre(23, 64, 1, c.bar, "§-" + l.title);
  s.Put(1, l.rows, c.bar, BottomBarText(l.output_options));
  const int last = std::min(top + l.rows - 2, line_count);
  s.Put(4, l.rows, c.bar, Counter(last, line_count));
}

// A match of the search: `length` cells from (first_column, row) in the
// found colour, black on cyan.
inline ExpectedScreen WithFound(ExpectedScreen s, int row, int first_column, int length) {
  for (int i = 0; i < length; ++i) s.At(first_column + i, row).attr = 0x30;
  return s;
}

// The reader's whole screen: bars and text rows.
template <typename Manuscript>
ExpectedScreen ReaderScreen(const ReaderLayout& l, const SchemeColours& c, int top, int margin) {
  ExpectedScreen s(l.rows);
  for (int row = 2; row <= l.rows - 1; ++row) {
    const int n = top + row - 1;
    PutTextRow(s, row, n <= Manuscript::kLineCount ? Manuscript::Line(n) : "", margin, c);
  }
  PutBars(s, l, c, top, Manuscript::kLineCount);
  return s;
}

inline ReaderLayout BasicLayout(int rows = 25) {
  std::string title(BasicManuscript::kTitle);
  return {rows, BasicManuscript::kLabel, title, 3};
}

inline ExpectedScreen BasicScreen(int top = 0, const SchemeColours& c = kScheme0, int rows = 25) {
  return ReaderScreen<BasicManuscript>(BasicLayout(rows), c, top, BasicManuscript::kMargin);
}

// --- Running a reader ----------------------------------------------------------

struct ReaderRun {
  std::string program;              // a path from the build
  std::vector<std::string> args;
  int rows = 25;
  std::optional<std::string> term = "xterm-256color";  // none: TERM unset
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<rlim_t> file_size_limit;
  bool capture_stderr = false;
  std::string root;  // see PtyOptions::root
};

inline std::unique_ptr<PtyTerminal> StartReader(const ReaderRun& run) {
  PtyOptions options;
  options.argv = {run.program};
  options.argv.insert(options.argv.end(), run.args.begin(), run.args.end());
  options.rows = run.rows;
  options.term = run.term;
  options.environment = run.environment;
  options.file_size_limit = run.file_size_limit;
  options.capture_stderr = run.capture_stderr;
  options.root = run.root;
  return std::make_unique<PtyTerminal>(options);
}

// Starts a reader and waits for its first frame: the bottom bar (or the
// menu prompt) on the last rows.
inline std::unique_ptr<PtyTerminal> StartAndSettle(const ReaderRun& run,
                                                   std::string_view ready_text = "<Q>uit") {
  auto t = StartReader(run);
  EXPECT_TRUE(t->WaitForText(ready_text, Millis(4000))) << t->ScreenText();
  t->Settle(Millis(40));
  return t;
}

// Waits for the cursor to be shown at (column, row): its move and its
// showing may come in either order, and in separate reads.
inline ::testing::AssertionResult CursorAt(PtyTerminal& t, int column, int row) {
  if (t.WaitFor([&] {
        return t.CursorVisible() && t.CursorColumn() == column && t.CursorRow() == row;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "cursor " << (t.CursorVisible() ? "shown" : "hidden") << " at column "
         << t.CursorColumn() << " row " << t.CursorRow();
}

// The text of `count` cells from (column, row), as UTF-8.
inline std::string CellsText(const PtyTerminal& t, int column, int row, int count) {
  std::u32string glyphs;
  for (int i = 0; i < count; ++i) glyphs += t.CellAt(column + i, row).glyph;
  std::string out;
  for (char32_t c : glyphs) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline ::testing::AssertionResult EndedWith(PtyTerminal& t, int code, Millis limit = Millis(2000)) {
  const auto status = t.Wait(limit);
  if (!status) return ::testing::AssertionFailure() << "still running";
  if (!WIFEXITED(*status)) return ::testing::AssertionFailure() << "ended by a signal";
  if (WEXITSTATUS(*status) != code) {
    return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status);
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult EndedWithZero(PtyTerminal& t, Millis limit = Millis(2000)) {
  return EndedWith(t, 0, limit);
}

inline ::testing::AssertionResult EndedBySignal(PtyTerminal& t, int signal_number,
                                                Millis limit = Millis(2000)) {
  const auto status = t.Wait(limit);
  if (!status) return ::testing::AssertionFailure() << "still running";
  if (!WIFSIGNALED(*status)) {
    return ::testing::AssertionFailure()
           << "exited with " << (WIFEXITED(*status) ? WEXITSTATUS(*status) : -1);
  }
  if (WTERMSIG(*status) != signal_number) {
    return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
  }
  return ::testing::AssertionSuccess();
}

// --- Printing ------------------------------------------------------------------

using quire::testing::TestSpooler;

inline constexpr std::string_view kScopeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

inline constexpr std::string_view kPrintBanner = "  PRINTING (press Esc to cancel)  ";

// Prints the whole manuscript on Epson at page length 13 (one text line a
// page: the long manuscript is then far more than a pipe holds) and returns
// the spooler's pid once it runs and the banner is up.
inline std::optional<pid_t> StartPrint(PtyTerminal& t, const TestSpooler& spooler,
                                       bool pause = false) {
  t.Send("p");
  EXPECT_TRUE(t.WaitForText("<E>pson dot matrix compatible ? E ")) << t.ScreenText();
  t.Send("e");
  EXPECT_TRUE(t.WaitForText(kScopeQuestion)) << t.ScreenText();
  t.Send("w");
  EXPECT_TRUE(t.WaitForText("Printing page length: ")) << t.ScreenText();
  t.Send("13\r");
  EXPECT_TRUE(t.WaitForText(" Pause after each page ? (Y/N) Y ")) << t.ScreenText();
  t.Send(pause ? "y" : "n");
  EXPECT_TRUE(t.WaitForText(pause ? " Continue with next page ? (Y/N) Y " : kPrintBanner))
      << t.ScreenText();
  std::optional<pid_t> pid;
  EXPECT_TRUE(t.WaitFor([&] { return (pid = spooler.RecordedPid()).has_value(); }, Millis(3000)))
      << "the spooler did not start";
  return pid;
}

enum class PrintWait { kWrite, kSpoolerEnd, kPauseQuestion };

// Waits until the reader must be waiting where `wait` says: the spooler's
// pipe full, the spooler done reading (the stream closed), or the question
// on the screen; the banner (or the question) up at the same time.
inline ::testing::AssertionResult ReaderWaits(PtyTerminal& t, const TestSpooler& spooler,
                                              PrintWait wait) {
  const auto there = [&] {
    switch (wait) {
      case PrintWait::kWrite: return spooler.InputFull();
      case PrintWait::kSpoolerEnd: return spooler.DoneReading();
      case PrintWait::kPauseQuestion: return true;
    }
    return false;
  };
  const std::string_view shown = wait == PrintWait::kPauseQuestion
                                     ? " Continue with next page ? (Y/N) Y "
                                     : kPrintBanner;
  // The reader draws before it waits, but its bytes may reach the terminal
  // after the spooler's pipe shows the wait: look for both together.
  if (t.WaitFor([&] { return there() && t.ScreenContains(shown); }, Millis(3000))) {
    return ::testing::AssertionSuccess();
  }
  if (!there()) return ::testing::AssertionFailure() << "the print did not get to its wait";
  return ::testing::AssertionFailure() << "the print is not waiting:\n" << t.ScreenText();
}

// A fresh directory for one test, removed with it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quire-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reader for a manuscript the test writes: `source` bound by the build's
// quire-bind into the build's unbound reader, in `dir`. Gives the reader's
// path, and what quire-bind said (its warnings) in `messages`.
inline std::string BindReader(const TempDir& dir, std::string_view source,
                              std::string* messages = nullptr) {
  const std::string source_path = (dir.Path() / "manuscript.txt").string();
  const std::string reader = (dir.Path() / "reader").string();
  const std::string said = (dir.Path() / "bind-messages").string();
  std::ofstream(source_path, std::ios::binary) << source;
  const std::string bind = BuiltProgram("quire-bind");
  const std::string viewer = BuiltProgram("quire-unbound");
  std::vector<std::string> args = {bind, source_path, "-o", reader, "--viewer", viewer};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, bind.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (messages != nullptr) *messages = ReadBytes(said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "quire-bind failed: " << ReadBytes(said);
  return reader;
}

}  // namespace quire::e2e

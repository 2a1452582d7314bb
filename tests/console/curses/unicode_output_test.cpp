// The bytes that Unicode cells go out as: wide characters, clusters and
// renditions, in UTF-8 and outside it, on an xterm and the Linux console.
// The cells are laid out by the console itself, converted as the terminal
// converts them, and written by the screen writer.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/curses/cell_conversion.h"
#include "console/curses/screen_writer.h"
#include "console/testing/headless_terminal.h"
#include "entry_of.h"

namespace quire::console::curses {
namespace {

constexpr int kRows = 3;

std::string Visible(const std::string& s) {
  std::string out;
  for (const unsigned char c : s) {
    if (c == 033) {
      out += "\\E";
    } else if (c < 0x20) {
      out += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Every attribute as the default pen, but 0x70 as reverse: enough to tell
// the renditions apart from the attribute's.
std::array<OutCell, 256> PlainLooks() {
  std::array<OutCell, 256> looks{};
  looks[0x70].pen.reverse = true;
  return looks;
}

// A console of kRows rows; Draw lays text out on it, Bytes gives what the
// writer sends to bring the terminal from the last screen to this one.
struct Output {
  Output(const std::string& type, bool unicode, int width = kColumns)
      : terminal(kRows, true, true),
        console(terminal),
        caps(EntryOf(type)),
        looks(PlainLooks()),
        writer(caps, width, kRows),
        utf8(unicode),
        columns(width) {
    Bytes();  // the first screen, cleared
  }

  std::string Bytes() {
    std::vector<OutCell> cells(static_cast<std::size_t>(columns * kRows));
    const Conversion conversion{utf8, &caps, &looks, &console.state().clusters};
    for (int r = 0; r < kRows; ++r) {
      ConvertRow(console.state().cells.data() + r * kColumns, columns, conversion,
                 cells.data() + r * columns);
    }
    return Visible(writer.Render(cells, 0, 0, false, &console.state().clusters));
  }

  HeadlessTerminal terminal;
  Console console;
  Capabilities caps;
  std::array<OutCell, 256> looks;
  ScreenWriter writer;
  bool utf8;
  int columns;
};

struct OutputCase {
  const char* name;
  std::string type;
  bool utf8;
  std::string_view text;  // UTF-8, at the top left
  uint8_t rendition;
  std::string bytes;
};

const OutputCase kOutputCases[] = {
    {"wide, then a move that counts two columns each", "xterm-256color", true,
     "\xE6\x97\xA5\xE6\x9C\xAC        x", 0, "\xE6\x97\xA5\xE6\x9C\xAC\\E[8Cx"},
    {"wide", "linux", true, "\xE6\x97\xA5        x", 0, "\xE6\x97\xA5\\E[8Cx"},
    // After a glyph that terminals draw in different widths (a flag, a skin
    // tone, joined emoji, a spacing mark), the cursor is placed anew.
    {"an emoji and a flag", "xterm-256color", true,
     "\xF0\x9F\x98\x80\xF0\x9F\x87\xAC\xF0\x9F\x87\xB7!", 0,
     "\xF0\x9F\x98\x80\xF0\x9F\x87\xAC\xF0\x9F\x87\xB7\\E[5G!"},
    {"a skin tone", "xterm-256color", true, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 0,
     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\\E[5G!"},
    {"joined emoji", "xterm-256color", true, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9!", 0,
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\\E[3G\xF0\x9F\x91\xA9!"},
    {"a heart as emoji", "xterm-256color", true, "\xE2\x9D\xA4\xEF\xB8\x8Fok", 0,
     "\xE2\x9D\xA4\xEF\xB8\x8F\\E[2Gok"},
    {"a spacing mark", "xterm-256color", true, "\xE0\xA4\x95\xE0\xA4\xBE!", 0,
     "\xE0\xA4\x95\xE0\xA4\xBE\\E[3G!"},
    {"combining marks with their letter", "xterm-256color", true, "e\xCC\x81\xCC\xA3        x", 0,
     "e\xCC\x81\xCC\xA3\\E[8Cx"},
    {"Greek and Russian", "xterm-256color", true, "\xCE\xB1\xCE\xB2 \xD0\x96", 0,
     "\xCE\xB1\xCE\xB2 \xD0\x96"},
    {"every rendition", "xterm-256color", true, "a", 0x1F, "\\E[1;7;4;3;9ma"},
    {"italic and strikethrough where the entry lacks them", "linux", true, "a", 0x1F,
     "\\E[1;7;4ma"},
    {"italic alone where the entry lacks it: the pen, no bytes", "linux", true, "a",
     rendition::kItalic, "a"},
    {"renditions", "vt100", true, "a", rendition::kBold | rendition::kUnderline, "\\E[1;4ma"},
    // Outside UTF-8: two stand-ins for a wide character, the letter alone
    // for a cluster, code page glyphs as today.
    {"wide in the C locale", "xterm-256color", false,
     "\xE6\x97\xA5\xE6\x9C\xAC"
     "x",
     0,
     "?"
     "?"
     "?"
     "?x"},
    {"a cluster in the C locale", "linux", false,
     "e\xCC\x81"
     "x",
     0, "ex"},
    {"code page letters in the C locale", "linux", false, "\xC3\xA9\xCE\xB1", 0, "ea"},
    {"an emoji in the C locale", "linux", false, "\xF0\x9F\x98\x80!", 0,
     "?"
     "?!"},
};

TEST(UnicodeOutput, SendsTheseBytes) {
  for (const OutputCase& c : kOutputCases) {
    Output out(c.type, c.utf8);
    out.console.PutUtf8(1, 1, 0x07, c.text, c.rendition);
    EXPECT_EQ(out.Bytes(), Visible(c.bytes)) << c.name << " on " << c.type;
  }
}

TEST(UnicodeOutput, AWideCharacterOverwrittenByHalfGoesOutAsABlank) {
  Output out("xterm-256color", true);
  out.console.PutUtf8(1, 1, 0x07, "\xE6\x97\xA5\xE6\x9C\xAC");
  out.Bytes();
  out.console.PutString(1, 1, 0x07, "a");
  EXPECT_EQ(out.Bytes(), Visible("\ra "));
  out.console.PutString(4, 1, 0x07, "b");  // the right half of 本
  EXPECT_EQ(out.Bytes(), " b") << "the blank in place of the left half of 本 too";
}

// Where the terminal is narrower than the console, a wide character whose
// right half falls beyond its last column is a blank.
TEST(UnicodeOutput, AWideCharacterAtTheTerminalsEdgeGoesOutAsABlank) {
  Output out("xterm-256color", true, 40);
  out.console.PutUtf8(39, 2, 0x07, "x\xE6\x97\xA5");  // x in 39, 日 in 40..41
  EXPECT_EQ(out.Bytes(), "^J\\E[39Gx");
}

// A control character in text never reaches the terminal as itself: its
// bytes would drive it (clear the screen, retitle the window, ...).
TEST(UnicodeOutput, ControlCharactersGoOutAsStandIns) {
  Output out("xterm-256color", true);
  out.console.PutText(1, 1, 0x07, U"a\x1B[2Jb\u009B1m");
  EXPECT_EQ(out.Bytes(), Visible("a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD"
                                 "1m"));
  // Nor one that comes into a cell by a restored rectangle.
  out.console.RestoreRect(1, 2, 2, 2, {Cell{U'\x1B', 0x07}, Cell{U'\a', 0x07}});
  EXPECT_EQ(out.Bytes(), Visible("\r\n\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(UnicodeOutput, ARenditionOffGoesBackToThePlainPen) {
  Output out("xterm-256color", true);
  out.console.PutUtf8(1, 1, 0x07, "a", rendition::kItalic);
  out.console.PutUtf8(2, 1, 0x07, "b");
  EXPECT_EQ(out.Bytes(), "\\E[3ma\\E[0mb");
}

}  // namespace
}  // namespace quire::console::curses

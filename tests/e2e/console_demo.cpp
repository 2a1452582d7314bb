// console-demo: the toolkit on a real terminal. Shows frames of every box
// style, all 256 glyphs, the 256 attributes, a pop-up (P), a one-line scroll
// (S), a screen of Unicode text (U), and the code of every key pressed; Q
// quits. The end-to-end tests drive it.

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/curses/exit_chain.h"
#include "console/curses/tty_terminal.h"

namespace quire::console {
namespace {

// Screen layout.
constexpr int kTitleRow = 1;
constexpr int kBoxTop = 2;
constexpr int kBoxBottom = 5;
constexpr int kGridTop = 7;  // 16 rows of glyphs and attributes
constexpr int kGridBottom = kGridTop + 15;
constexpr int kGlyphColumn = 3;  // 16 glyphs, one per cell
constexpr int kAttrColumn = 22;  // 16 attributes, three cells each
constexpr int kKeyRow = 23;
constexpr int kHelpRow = 24;

uint8_t AdapterKindOf(const Console& console) {
  if (!console.IsColourDisplay()) return 1;
  return console.HasEgaOrVga() ? 3 : 2;
}

std::string Hex(int value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

class Demo {
 public:
  explicit Demo(Console& console) : console_(console), kind_(AdapterKindOf(console)) {}

  void Run() {
    console_.SetBrightBackground(kind_);
    console_.HideCursor();
    DrawAll();
    for (;;) {
      const uint8_t code = console_.ReadKeyCode();
      const bool extended = console_.ExtendedKey();
      ShowKey(code, extended);
      if (extended) continue;
      if (code == 'q' || code == 'Q') break;
      if (code == 'p' || code == 'P') TogglePopup();
      if ((code == 's' || code == 'S') && !popup_open_) ScrollGrid();
      if ((code == 'u' || code == 'U') && !popup_open_) DrawUnicode();
    }
    if (popup_open_) console_.ClosePopup();
    console_.RestoreBlink(kind_);
    console_.NormalCursor();
  }

 private:
  void DrawAll() {
    console_.PaintRect(1, 1, kColumns, console_.ScreenRows(), 7, 0, ' ');
    console_.WriteColoured(1, kTitleRow, 15, 1, " Quire console demo" + std::string(61, ' '));
    for (int style = 0; style <= 4; ++style) {
      const int x1 = 2 + style * 16;
      console_.DrawBox(x1, kBoxTop, x1 + 13, kBoxBottom, 14, 0, style);
      console_.WriteColoured(x1 + 3, kBoxTop + 1, 7, 0, "Style " + std::to_string(style));
    }
    for (int row = 0; row < 16; ++row) DrawGridRow(row);
    console_.WriteColoured(1, kKeyRow, 7, 0, "key -");
    console_.WriteColoured(1, kHelpRow, 0, 7,
                           " P pop-up   S scroll   Q quit" + std::string(51, ' '));
  }

  // Screen row kGridTop + row shows glyph row (row + scrolled_) of the grids.
  void DrawGridRow(int row) {
    const int y = kGridTop + row;
    const int source = (row + scrolled_) % 16;
    std::string glyphs;
    for (int i = 0; i < 16; ++i) glyphs += static_cast<char>(source * 16 + i);
    console_.PutString(kGlyphColumn, y, 0x07, glyphs);
    console_.WriteColoured(kGlyphColumn + 17, y, 8, 0, Hex(source * 16).substr(0, 1));
    for (int i = 0; i < 16; ++i) {
      const int attr = source * 16 + i;
      console_.PutString(kAttrColumn + i * 3, y, static_cast<uint8_t>(attr), Hex(attr) + " ");
    }
  }

  void ScrollGrid() {
    ++scrolled_;
    console_.SetWindow(1, kGridTop, kColumns, kGridBottom);
    console_.CursorTo(1, 1);
    console_.DeleteLine();
    console_.SetWindow(1, 1, kColumns, console_.ScreenRows());
    DrawGridRow(15);
  }

  // Rows 7..14: scripts, wide characters, clusters and renditions, each
  // line from column 3 (the tests read them cell by cell).
  void DrawUnicode() {
    console_.PaintRect(1, kGridTop, kColumns, kGridBottom, 7, 0, ' ');
    const char* const lines[] = {
        "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xB1 \xCF\x83\xCE\xBF\xCF\x85",     // Greek
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",              // Russian
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99",  // Japanese
        // emoji; then a skin tone, a heart as emoji, joined emoji and a
        // spacing mark, which terminals draw in different widths
        "\xF0\x9F\x98\x80 \xF0\x9F\x8E\x89 ok \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD "
        "\xE2\x9D\xA4\xEF\xB8\x8F "
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xE0\xA4\x95\xE0\xA4\xBE!",
        "e\xCC\x81t\xC3\xA9 n\xCC\x83",  // letters with combining marks, and precomposed
    };
    int y = kGridTop;
    for (const char* line : lines) console_.PutUtf8(3, y++, 0x07, line);
    console_.PutUtf8(3, y++, 0x07, "bold", rendition::kBold);
    console_.PutUtf8(3, y++, 0x07, "italic", rendition::kItalic);
    console_.PutUtf8(3, y++, 0x07, "struck", rendition::kStrikethrough);
    // A wide character at column 80 goes on at the next row.
    console_.PutUtf8(79, kGridTop, 0x07, "x\xE6\x97\xA5");
  }

  void TogglePopup() {
    if (popup_open_) {
      console_.ClosePopup();
      popup_open_ = false;
      return;
    }
    console_.OpenPopup(20, 9, 60, 15, 15, 4, 2);
    console_.CentreColoured(21, 59, 11, 15, 4, "A pop-up window");
    console_.CentreColoured(21, 59, 13, 14, 4, "P closes it");
    popup_open_ = true;
  }

  void ShowKey(uint8_t code, bool extended) {
    std::string text = "key " + std::to_string(code) + (extended ? " extended" : " plain");
    text.resize(kColumns, ' ');
    console_.PutString(1, kKeyRow, 0x07, text);
  }

  Console& console_;
  uint8_t kind_;
  int scrolled_ = 0;
  bool popup_open_ = false;
};

}  // namespace
}  // namespace quire::console

int main() {
  using namespace quire::console;
  ExitChain chain;
  StartTimerMode();
  std::string error;
  auto terminal = OpenTerminal(chain, error);
  if (!terminal) {
    std::fprintf(stderr, "console-demo: %s\n", error.c_str());
    return 1;
  }
  int signal_number = 0;
  try {
    Console console(*terminal);
    Demo(console).Run();
  } catch (const Interrupted& interrupted) {
    signal_number = interrupted.signal_number;
  } catch (const InputEnded&) {
    // The terminal went away: end as after Q.
  }
  terminal.reset();
  chain.RunAll();
  if (signal_number != 0) ExitChain::EndBySignal(signal_number);
  return 0;
}

#include "dialogs/info_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"

namespace quire::dialogs {

namespace {

// The box, its frame one column inside it, and the columns its notes are
// centred in.
constexpr int kBoxLeft = 8, kBoxTop = 6, kBoxRight = 72, kBoxBottom = 20;
constexpr int kTextLeft = 10, kTextRight = 70;
constexpr int kFirstTextRow = kBoxTop + 2;
constexpr int kFrameRight = kBoxRight - 1;
constexpr char kMoreAbove = 24;  // arrows in code page 437
constexpr char kMoreBelow = 25;
constexpr char kFrameSide = '\xB3';

}  // namespace

std::optional<uint64_t> ScrolledInfoFirst(uint64_t count, uint64_t first, uint8_t key) {
  const uint64_t rows = kInfoRows;
  const uint64_t last_first = count > rows ? count - rows + 1 : 1;
  switch (key) {
    case console::kUp: return first > 1 ? first - 1 : 1;
    case console::kDown: return std::min(first + 1, last_first);
    case console::kPgUp: return first > rows ? first - rows : 1;
    case console::kPgDn: return std::min(first + rows, last_first);
    case console::kHome: return 1;
    case console::kEnd: return last_first;
    default: return std::nullopt;
  }
}

void InfoScreen::ShowInfo() {
  console::Console& console = viewer_.console();
  const manuscript::Manuscript& m = viewer_.manuscript();
  const bool colour = console.IsColourDisplay();
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  console.OpenPopup(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, fg, bg, 1);
  console.SetOutputAttr(console::Console::MakeAttr(fg, bg));
  if (const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded()) {
    ShowUnboundedInfo(*unbounded, console::Console::MakeAttr(fg, bg));
  } else {
    // The box has room for ten lines, the most a manuscript can hold.
    const int count = std::min<int>(m.InfoCount(), manuscript::kMaxInfoLines);
    for (int i = 1; i <= count; ++i) {
      console.CentreColoured(kTextLeft, kTextRight, kFirstTextRow - 1 + i, fg, bg, m.InfoLine(i));
    }
    console.ReadKeyCode();  // any key closes the box and is used up
  }
  console.ClosePopup();
  prompts_.ResetOutputAttr();
}

void InfoScreen::ShowUnboundedInfo(const manuscript::UnboundedManuscript& m, uint8_t attr) {
  console::Console& console = viewer_.console();
  uint64_t first = 1;
  for (;;) {
    DrawUnboundedLines(m, first, attr);
    const console::Key key = console.ReadKey();
    // While every note shows, any key closes the box, as the classic one.
    if (!key.extended || m.InfoCount() <= static_cast<uint64_t>(kInfoRows)) return;
    const std::optional<uint64_t> next = ScrolledInfoFirst(m.InfoCount(), first, key.code);
    if (!next) return;
    first = *next;
  }
}

// Each note centred by the columns it takes, one that is wider than the
// box cut with an ellipsis.
void InfoScreen::DrawUnboundedLines(const manuscript::UnboundedManuscript& m, uint64_t first,
                                    uint8_t attr) {
  console::Console& console = viewer_.console();
  constexpr int width = kTextRight - kTextLeft + 1;
  for (int row = 0; row < kInfoRows; ++row) {
    const int y = kFirstTextRow + row;
    console.PutString(kTextLeft, y, attr, console::Console::StringOfChar(' ', width));
    const uint64_t i = first + static_cast<uint64_t>(row);
    if (i > m.InfoCount()) continue;
    const std::vector<console::Cell> cells = viewer::FitUtf8(console, m.InfoLine(i), attr, width);
    console.PutCells(kTextLeft + (width - static_cast<int>(cells.size())) / 2, y, cells);
  }
  if (m.InfoCount() <= static_cast<uint64_t>(kInfoRows)) return;
  const bool above = first > 1;
  const bool below = first + kInfoRows - 1 < m.InfoCount();
  console.PutString(kFrameRight, kFirstTextRow, attr,
                    std::string(1, above ? kMoreAbove : kFrameSide));
  console.PutString(kFrameRight, kFirstTextRow + kInfoRows - 1, attr,
                    std::string(1, below ? kMoreBelow : kFrameSide));
}

}  // namespace quire::dialogs

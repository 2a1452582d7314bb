#include "dialogs/info_screen.h"

#include <algorithm>

namespace quire::dialogs {

void InfoScreen::ShowInfo() {
  console::Console& console = viewer_.console();
  const manuscript::Manuscript& m = viewer_.manuscript();
  const bool colour = console.IsColourDisplay();
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  console.OpenPopup(8, 6, 72, 20, fg, bg, 1);
  console.SetOutputAttr(console::Console::MakeAttr(fg, bg));
  // The box has room for ten lines, the most a manuscript can hold.
  const int count = std::min<int>(m.InfoCount(), manuscript::kMaxInfoLines);
  for (int i = 1; i <= count; ++i) console.CentreColoured(10, 70, 7 + i, fg, bg, m.InfoLine(i));
  console.ReadKeyCode();  // any key closes the box and is used up
  console.ClosePopup();
  prompts_.ResetOutputAttr();
}

}  // namespace quire::dialogs

#include "output/output_scope.h"

#include <algorithm>

namespace quire::output {

void OutputScope::ChooseOutputScope() {
  uint8_t answer =
      prompts_.AskChoice(" <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ",
                         {console::kEnter, console::kEsc, 'C', 'S', 'W'});
  if (answer == console::kEsc) {
    prompts_.SetPromptExitKey(dialogs::kCancelled);
  } else {
    prompts_.SetPromptExitKey(0);
    if (answer == console::kEnter) answer = 'S';
    const manuscript::Manuscript& m = viewer_.manuscript();
    if (answer == 'S' && m.StartCount() == 0) answer = 'W';
    const viewer::ViewState& v = viewer_.view();
    switch (answer) {
      // The classic store's lines, which its 16-bit numbers hold.
      case 'W': state_.OutputRange = {1, static_cast<uint16_t>(v.LineCount)}; break;
      case 'S':
        state_.OutputRange = manuscript::SectionRange(m, static_cast<uint16_t>(v.CurrentLine));
        break;
      default:  // 'C': exactly the lines on the text rows
        state_.OutputRange = {static_cast<uint16_t>(v.TopLine + 1),
                              static_cast<uint16_t>(std::min(v.LastLineOnScreen(), v.LineCount))};
        break;
    }
  }
  prompts_.ResetOutputAttr();
  viewer_.DrawBars();
}

}  // namespace quire::output

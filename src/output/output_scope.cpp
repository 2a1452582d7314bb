/*
 * Turns the answer to one question into a run of lines. ChooseOutputScope stores it in OutputRange
 * for the classic store or, through ChooseUnboundedRange, in UnboundedRange; lines() picks between
 * the two by the store the viewer has at the time of the call. A cancelled question changes
 * neither range, and the prompt's exit key is what tells it apart.
 */
#include "output/output_scope.h"

#include <algorithm>

namespace quire::output {

OutputLines UnboundedSectionRange(const manuscript::UnboundedManuscript& m, uint64_t line) {
  const uint64_t n = m.SectionCount();
  if (n == 0) return {1, m.LineCount()};
  // The last section that starts at or above `line`, or the first; the
  // table lists the sections in the order of their lines.
  uint64_t low = 1, high = n;
  while (low < high) {
    const uint64_t mid = low + (high - low + 1) / 2;
    if (m.Section(mid).FirstLine <= line) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  const uint64_t last = low < n ? m.Section(low + 1).FirstLine - 1 : m.LineCount();
  return {m.Section(low).FirstLine, last};
}

OutputLines OutputScope::lines() const {
  if (viewer_.unbounded() != nullptr) return state_.UnboundedRange;
  return {state_.OutputRange.FirstLine, state_.OutputRange.LastLine};
}

void OutputScope::ChooseOutputScope() {
  uint8_t answer =
      prompts_.AskChoice(" <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ",
                         {console::kEnter, console::kEsc, 'C', 'S', 'W'});
  if (answer == console::kEsc) {
    prompts_.SetPromptExitKey(dialogs::kCancelled);
  } else if (const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded()) {
    prompts_.SetPromptExitKey(0);
    ChooseUnboundedRange(*unbounded, answer == console::kEnter ? 'S' : answer);
  } else {
    prompts_.SetPromptExitKey(0);
    if (answer == console::kEnter) answer = 'S';
    const manuscript::Manuscript& m = viewer_.manuscript();
    // Without section starts the choice becomes the whole manuscript, as UnboundedSectionRange
    // decides by itself for the other store.
    if (answer == 'S' && m.StartCount() == 0) answer = 'W';
    const viewer::ViewState& v = viewer_.view();
    switch (answer) {
      // The classic store's lines, which its 16-bit numbers hold.
      case 'W': state_.OutputRange = {1, static_cast<uint16_t>(v.LineCount)}; break;
      case 'S':
        state_.OutputRange = manuscript::SectionRange(m, static_cast<uint16_t>(v.CurrentLine));
        break;
      default:  // 'C': exactly the lines on the text rows
        // TopLine is the number of the line just above the screen, 0 at the start. When the text
        // ends before the last row, LineCount bounds the range.
        state_.OutputRange = {static_cast<uint16_t>(v.TopLine + 1),
                              static_cast<uint16_t>(std::min(v.LastLineOnScreen(), v.LineCount))};
        break;
    }
  }
  prompts_.ResetOutputAttr();
  viewer_.DrawBars();
}

void OutputScope::ChooseUnboundedRange(const manuscript::UnboundedManuscript& m, uint8_t answer) {
  const viewer::ViewState& v = viewer_.view();
  OutputLines& range = state_.UnboundedRange;
  switch (answer) {
    case 'W': range = {1, m.LineCount()}; break;
    case 'S': range = UnboundedSectionRange(m, static_cast<uint64_t>(v.CurrentLine)); break;
    default:  // 'C'
      range = {static_cast<uint64_t>(v.TopLine + 1),
               static_cast<uint64_t>(std::min(v.LastLineOnScreen(), v.LineCount))};
      break;
  }
}

}  // namespace quire::output

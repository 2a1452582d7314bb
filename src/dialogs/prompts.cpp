/*
 * Runs one-row dialogues at the bottom of the screen, each blocking until a key it accepts
 * arrives. The row is cleared in the prompt colour, the text written, and keys are then read in a
 * loop or by the console's own field editor. The question methods share the console's cursor and
 * output attribute, so both are set before WriteAtCursor, which draws from them. Only the field
 * prompts store an exit key in state_; the yes/no questions and AskChoice return their answer
 * directly.
 */
#include "dialogs/prompts.h"

#include <algorithm>

#include "console/keys.h"

namespace quire::dialogs {

Prompts::Prompts(viewer::Viewer& viewer) : viewer_(viewer), console_(viewer.console()) {}

void Prompts::ResetOutputAttr() { console_.SetOutputAttr(viewer_.palette().NormalColour); }

// Advances the cursor by one column per byte, so the text must be in a single-byte code page, not
// UTF-8.
void Prompts::WriteAtCursor(std::string_view text) {
  const int x = console_.CursorX();
  const int y = console_.CursorY();
  console_.PutString(x, y, console_.OutputAttr(), text);
  console_.CursorTo(x + static_cast<int>(text.size()), y);
}

void Prompts::ShowMessage(std::string_view text) {
  std::string line = "  ";
  line += text.substr(0, 80);
  // The frame around the text takes 2 + 15 columns, so 63 bytes fit an 80-column row whole; a
  // longer text loses the end of the Esc hint first.
  line += ".  Press Esc.  ";
  // A message longer than the row is cut at column 80 rather than run off
  // the screen.
  line.resize(std::min<std::size_t>(line.size(), console::kColumns));
  viewer_.ClearBottomRow(viewer_.palette().PromptColour);
  console_.PutString(1, viewer_.view().ScreenRows, viewer_.palette().PromptColour, line);
  for (;;) {
    const uint8_t code = console_.ReadKeyCode();
    if (code == console::kEsc && !console_.ExtendedKey()) break;
  }
  viewer_.DrawBars();
}

// Counts on the text just written ending in a letter and a blank: 16 characters from column 1
// leave the cursor at 17, and two back is the letter at 15.
void Prompts::PutCursorOnDefault() {
  console_.CursorTo(console_.CursorX() - 2, console_.CursorY());
  console_.NormalCursor();
}

bool Prompts::AskYesNo(std::string_view question) {
  return AskYesNoAnswer(question, false) == Answer::kYes;
}

Prompts::Answer Prompts::AskYesNoOrCancel(std::string_view question) {
  return AskYesNoAnswer(question, true);
}

// Esc without esc_cancels matches no branch, so the loop keeps waiting; N leaves with the initial
// kNo.
Prompts::Answer Prompts::AskYesNoAnswer(std::string_view question, bool esc_cancels) {
  std::string text = " ";
  text += question;
  text += " ? (Y/N) Y ";
  viewer_.ClearBottomRow(viewer_.palette().PromptColour);
  console_.SetOutputAttr(viewer_.palette().PromptColour);
  console_.CursorTo(1, viewer_.view().ScreenRows);
  WriteAtCursor(text);
  PutCursorOnDefault();
  Answer answer = Answer::kNo;
  for (;;) {
    const uint8_t code = console::FoldCase(console_.ReadKeyCode());
    if (console_.ExtendedKey()) continue;
    if (code == console::kEnter || code == 'Y') {
      answer = Answer::kYes;
      break;
    }
    if (code == 'N') break;
    if (code == console::kEsc && esc_cancels) {
      answer = Answer::kEsc;
      break;
    }
  }
  console_.HideCursor();
  ResetOutputAttr();
  viewer_.DrawBars();
  return answer;
}

uint8_t Prompts::AskChoice(std::string_view question, std::initializer_list<uint8_t> accepted) {
  viewer_.ClearBottomRow(viewer_.palette().PromptColour);
  console_.SetOutputAttr(viewer_.palette().PromptColour);
  console_.CursorTo(1, viewer_.view().ScreenRows);
  WriteAtCursor(question);
  PutCursorOnDefault();
  uint8_t code = 0;
  for (;;) {
    code = console::FoldCase(console_.ReadKeyCode());
    // Extended keys share code values with letters: Up is 72, which is also 'H', and would
    // otherwise pass for a typed answer.
    if (console_.ExtendedKey()) continue;
    // The key is already folded, so a lower-case letter in `accepted` never matches, and an empty
    // list never ends the loop.
    if (std::find(accepted.begin(), accepted.end(), code) != accepted.end()) break;
  }
  console_.HideCursor();
  return code;
}

std::string Prompts::PromptLine(std::string_view prompt, std::string_view initial, int capacity) {
  return PromptFieldLine(prompt, initial, capacity, false);
}

std::string Prompts::PromptUtf8Line(std::string_view prompt, std::string_view initial,
                                    int capacity) {
  return PromptFieldLine(prompt, initial, capacity, true);
}

std::string Prompts::PromptFieldLine(std::string_view prompt, std::string_view initial,
                                     int capacity, bool utf8) {
  std::string label = " ";
  label += prompt;
  viewer_.ClearBottomRow(viewer_.palette().PromptColour);
  console_.SetOutputAttr(viewer_.palette().PromptColour);
  std::string text(initial);
  if (utf8) {
    // The editor changes `text` in place and writes the ending key straight into state_, where
    // callers tell Esc from Enter.
    console_.InputUtf8Field(1, viewer_.view().ScreenRows, kPromptFieldWidth, capacity, label, text,
                            state_.PromptExitKey);
  } else {
    console_.InputField(1, viewer_.view().ScreenRows, kPromptFieldWidth, capacity, label, text,
                        state_.PromptExitKey);
  }
  console_.HideCursor();
  ResetOutputAttr();
  viewer_.DrawBars();
  return text;
}

}  // namespace quire::dialogs

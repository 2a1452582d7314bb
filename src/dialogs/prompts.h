#pragma once
// Bottom-row questions, prompts and messages. Each writes over the bottom
// bar, covers only its own length, and has the bars repainted when the
// answer is in.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace quire::dialogs {

inline constexpr uint8_t kCancelled = 27;  // PromptExitKey of a cancelled dialogue
inline constexpr int kPromptFieldWidth = 37;

struct PromptState {
  // The key that ended the latest dialogue: 27 cancelled; PromptLine stores
  // 13, 27, or the bare codes 72 and 80 of Up and Down.
  uint8_t PromptExitKey = 0;
};

class Prompts {
 public:
  explicit Prompts(viewer::Viewer& viewer);

  PromptState& state() { return state_; }
  uint8_t PromptExitKey() const { return state_.PromptExitKey; }
  void SetPromptExitKey(uint8_t key) { state_.PromptExitKey = key; }

  void WriteAtCursor(std::string_view text);
  // Shows "  TEXT.  Press Esc.  " and waits for a plain Esc.
  void ShowMessage(std::string_view text);
  // " QUESTION ? (Y/N) Y ": Enter or Y is yes, N is no; Esc is no answer.
  bool AskYesNo(std::string_view question);
  // The same question where Esc cancels what it belongs to.
  enum class Answer : uint8_t { kYes, kNo, kEsc };
  Answer AskYesNoOrCancel(std::string_view question);
  // The question ends in its default letter and a blank; returns the
  // accepted key pressed, folded to upper case. The caller resets the
  // output attribute and repaints the bars.
  uint8_t AskChoice(std::string_view question, std::initializer_list<uint8_t> accepted);
  // " PROMPT" and a 37-column field holding `initial` that takes up to
  // `capacity` characters, scrolling sideways; sets PromptExitKey.
  std::string PromptLine(std::string_view prompt, std::string_view initial,
                         int capacity = console::kMaxStringLength);
  // The same over UTF-8 (Console::InputUtf8Field): any character but a
  // control, `capacity` counted in characters.
  std::string PromptUtf8Line(std::string_view prompt, std::string_view initial,
                             int capacity = console::kMaxStringLength);
  void ResetOutputAttr();

 private:
  void PutCursorOnDefault();
  std::string PromptFieldLine(std::string_view prompt, std::string_view initial, int capacity,
                              bool utf8);
  Answer AskYesNoAnswer(std::string_view question, bool esc_cancels);

  viewer::Viewer& viewer_;
  console::Console& console_;
  PromptState state_;
};

}  // namespace quire::dialogs

#pragma once
// Which run of lines an output command writes: the whole manuscript, the
// section being read, or the lines on the screen.

#include "dialogs/prompts.h"
#include "manuscript/sections.h"
#include "viewer/viewer.h"

namespace quire::output {

struct OutputScopeState {
  manuscript::LineRange OutputRange;  // kept until the next choice
};

class OutputScope {
 public:
  OutputScope(viewer::Viewer& viewer, dialogs::Prompts& prompts)
      : viewer_(viewer), prompts_(prompts) {}

  OutputScopeState& state() { return state_; }
  const manuscript::LineRange& range() const { return state_.OutputRange; }

  // Asks the question, sets PromptExitKey (27 cancelled, else 0) and, unless
  // cancelled, the range. Returns with the bottom bar repainted.
  void ChooseOutputScope();

 private:
  viewer::Viewer& viewer_;
  dialogs::Prompts& prompts_;
  OutputScopeState state_;
};

}  // namespace quire::output

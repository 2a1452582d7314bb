#pragma once
// Which run of lines an output command writes: the whole manuscript, the
// section being read, or the lines on the screen.

#include <cstdint>

#include "dialogs/prompts.h"
#include "manuscript/sections.h"
#include "manuscript/unbounded.h"
#include "viewer/viewer.h"

namespace quire::output {

// A run of lines of either store, FirstLine..LastLine, from 1.
struct OutputLines {
  uint64_t FirstLine = 1;
  uint64_t LastLine = 1;
  friend bool operator==(const OutputLines&, const OutputLines&) = default;
};

// The section of the unbounded manuscript that holds `line`, as the classic
// SectionRange takes it: section 1 for lines before the first start, the
// whole manuscript when there are no sections.
OutputLines UnboundedSectionRange(const manuscript::UnboundedManuscript& m, uint64_t line);

struct OutputScopeState {
  manuscript::LineRange OutputRange;  // kept until the next choice
  OutputLines UnboundedRange;         // the same over an unbounded manuscript
};

class OutputScope {
 public:
  OutputScope(viewer::Viewer& viewer, dialogs::Prompts& prompts)
      : viewer_(viewer), prompts_(prompts) {}

  OutputScopeState& state() { return state_; }
  const manuscript::LineRange& range() const { return state_.OutputRange; }
  // The range last chosen over the manuscript the viewer shows.
  OutputLines lines() const;

  // Asks the question, sets PromptExitKey (27 cancelled, else 0) and, unless
  // cancelled, the range. Returns with the bottom bar repainted.
  void ChooseOutputScope();

 private:
  void ChooseUnboundedRange(const manuscript::UnboundedManuscript& m, uint8_t answer);

  viewer::Viewer& viewer_;
  dialogs::Prompts& prompts_;
  OutputScopeState state_;
};

}  // namespace quire::output

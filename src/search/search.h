#pragma once
// Find (F) and repeat (R): forward, case-folded search of the decoded lines,
// over the whole manuscript or the section being read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/prompts.h"
#include "manuscript/line_decoder.h"
#include "manuscript/sections.h"
#include "search/progress_pacer.h"
#include "viewer/viewer.h"

namespace quire::search {

// The longest text a search takes, as many as a line can show.
inline constexpr int kMaxSearchText = 80;

struct SearchState {
  std::string SearchText;     // as last typed; the default of the next prompt
  std::string SearchPattern;  // SearchText with a..z upper-cased
  bool GlobalSearch = true;   // the last answer to the global/local question
  bool RepeatMode = false;    // only while R runs
  // The line after the last match. A repeat before any match starts at the
  // range's first line.
  std::optional<uint16_t> ResumeLine;
  // The range of the last Find. The search keeps its own, so a repeat after
  // an output command searches the range its message names.
  manuscript::LineRange range;
};

class Search {
 public:
  Search(viewer::Viewer& viewer, dialogs::Prompts& prompts);

  SearchState& state() { return state_; }

  void Find();
  void RepeatFind();

  // The clock that paces the progress of a scan (the steady clock unless
  // a test sets its own).
  void SetClock(ProgressPacer::Clock clock) { clock_ = std::move(clock); }

 private:
  void RunSearch();
  void ShowUnsuccessful();

  viewer::Viewer& viewer_;
  dialogs::Prompts& prompts_;
  console::Console& console_;
  SearchState state_;
  std::array<char, manuscript::kPlainLineBuffer> line_;  // the line being matched
  ProgressPacer::Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace quire::search

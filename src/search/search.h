#pragma once
// Find (F) and repeat (R): forward, case-folded search of the decoded lines,
// over the whole manuscript or the section being read. Over the classic
// store a-z fold to A-Z in code page 437; over the unbounded one the text
// and each line's plain text fold over all of Unicode (FoldedLineMatcher).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/prompts.h"
#include "manuscript/line_decoder.h"
#include "manuscript/sections.h"
#include "search/folded_line.h"
#include "search/progress_pacer.h"
#include "viewer/viewer.h"

namespace quire::search {

// The longest text a search takes, as many as a line can show.
inline constexpr int kMaxSearchText = 80;

// Lines FirstLine..LastLine of an unbounded manuscript, whose numbers
// pass 16 bits.
struct WideLineRange {
  int64_t FirstLine = 1;
  int64_t LastLine = 1;
  friend bool operator==(const WideLineRange&, const WideLineRange&) = default;
};

struct SearchState {
  // As last typed, the default of the next prompt: code page 437, or UTF-8
  // over an unbounded manuscript.
  std::string SearchText;
  std::string SearchPattern;  // SearchText with a..z upper-cased
  bool GlobalSearch = true;   // the last answer to the global/local question
  bool RepeatMode = false;    // only while R runs
  // The line after the last match. A repeat before any match starts at the
  // range's first line.
  std::optional<int64_t> ResumeLine;
  // The range of the last Find. The search keeps its own, so a repeat after
  // an output command searches the range its message names.
  manuscript::LineRange range;
  WideLineRange unbounded_range;  // the same over an unbounded manuscript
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
  void RunUnboundedSearch(const manuscript::UnboundedManuscript& m);
  // At a line that polls the keyboard, in a scan of first..last: the
  // progress, presented when the pacer says; false once a plain Esc has
  // ended the scan, with the screen the text's again.
  bool ScanGoesOn(ProgressPacer& pacer, int64_t line, int64_t first, int64_t last);
  void ShowUnboundedMatch(int64_t line, PlainRange match);
  void ShowUnsuccessful();

  viewer::Viewer& viewer_;
  dialogs::Prompts& prompts_;
  console::Console& console_;
  SearchState state_;
  std::array<char, manuscript::kPlainLineBuffer> line_;  // the line being matched
  FoldedLineMatcher matcher_;                            // over the unbounded store
  ProgressPacer::Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace quire::search

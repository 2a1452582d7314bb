#pragma once
// The Info box: the manuscript's notes in a pop-up until any key. An
// unbounded manuscript may have more notes than the box has rows: then the
// arrow keys, PgUp, PgDn, Home and End scroll them, arrows on the frame say
// where more lie, and any other key closes the box.

#include <cstdint>
#include <optional>

#include "dialogs/prompts.h"
#include "manuscript/unbounded.h"
#include "viewer/viewer.h"

namespace quire::dialogs {

// The rows of the box that hold notes: as many as the classic store has.
inline constexpr int kInfoRows = manuscript::kMaxInfoLines;

// The first note shown once `key` (extended) moves the notes of a box of
// `count` of them, `first` shown before; nothing when the key does not
// scroll them and so closes the box.
std::optional<uint64_t> ScrolledInfoFirst(uint64_t count, uint64_t first, uint8_t key);

class InfoScreen {
 public:
  InfoScreen(viewer::Viewer& viewer, Prompts& prompts) : viewer_(viewer), prompts_(prompts) {}

  void ShowInfo();

 private:
  // Shows the unbounded manuscript's notes until a key closes the box.
  void ShowUnboundedInfo(const manuscript::UnboundedManuscript& m, uint8_t attr);
  void DrawUnboundedLines(const manuscript::UnboundedManuscript& m, uint64_t first, uint8_t attr);

  viewer::Viewer& viewer_;
  Prompts& prompts_;
};

}  // namespace quire::dialogs

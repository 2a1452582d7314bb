#pragma once
// The help box: the keys of the text view, or of the section menu, in a
// pop-up until any key; those of the commands the manuscript does not offer
// are left out.

#include <cstdint>

#include "viewer/viewer.h"

namespace quire::dialogs {

// Whose keys the box lists: the text view's, the section menu's in columns,
// or in its scrolling list of more titles.
enum class HelpTopic : uint8_t { kText, kMenu, kMenuList };

class HelpScreen {
 public:
  explicit HelpScreen(viewer::Viewer& viewer) : viewer_(viewer) {}

  // Shows the box over whatever is on the screen and gives the screen and
  // the cursor back as they were once a key closes it; OutputAttr is then
  // the normal colour.
  void ShowHelp(HelpTopic topic = HelpTopic::kText);

 private:
  viewer::Viewer& viewer_;
};

}  // namespace quire::dialogs

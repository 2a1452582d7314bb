#pragma once
// The Info box: the manuscript's notes in a pop-up until any key.

#include "dialogs/prompts.h"
#include "viewer/viewer.h"

namespace quire::dialogs {

class InfoScreen {
 public:
  InfoScreen(viewer::Viewer& viewer, Prompts& prompts) : viewer_(viewer), prompts_(prompts) {}

  void ShowInfo();

 private:
  viewer::Viewer& viewer_;
  Prompts& prompts_;
};

}  // namespace quire::dialogs

#pragma once
// The help box: the keys of the text view in a pop-up until any key, those
// of the commands the manuscript does not offer left out.

#include "dialogs/prompts.h"
#include "viewer/viewer.h"

namespace quire::dialogs {

class HelpScreen {
 public:
  HelpScreen(viewer::Viewer& viewer, Prompts& prompts) : viewer_(viewer), prompts_(prompts) {}

  void ShowHelp();

 private:
  viewer::Viewer& viewer_;
  Prompts& prompts_;
};

}  // namespace quire::dialogs

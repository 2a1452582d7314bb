#pragma once
// The reader program: start-up, the key loop and shutdown, over one console
// and one manuscript. It owns every unit's state, so a test can make a fresh
// reader on a headless console.

#include <cstdint>
#include <optional>

#include "console/console.h"
#include "dialogs/help_screen.h"
#include "dialogs/info_screen.h"
#include "dialogs/prompts.h"
#include "dialogs/section_menu.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"
#include "output/output_scope.h"
#include "output/printer_device.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "search/search.h"
#include "viewer/viewer.h"

namespace quire::app {

// What a key stands for in the text view; the key tables are reader.cpp's.
enum class KeyAction : uint8_t;

class Reader {
 public:
  // `printer` is the printer channel; `encoding` how files are written.
  Reader(console::Console& console, manuscript::Manuscript& manuscript,
         output::PrinterPort& printer,
         output::TextEncoding encoding = output::TextEncoding::kCp437);

  // Shows the unbounded manuscript `m` instead of the classic one, from
  // StartUp on; `m` outlives the reader. Its text, moves, bars and
  // section menu are shown; the Info box, the search and the output
  // commands are not offered over it.
  void ShowUnbounded(const manuscript::UnboundedManuscript& m);

  // The whole run: StartUp, KeyLoop, ShutDown. `scheme` is the colour
  // scheme the command line named, already checked to lie in 0..18.
  void Run(std::optional<uint8_t> scheme);

  void StartUp(std::optional<uint8_t> scheme);
  // Returns when the reader pressed Q or confirmed the quit question.
  void KeyLoop();
  void ShutDown();

  // One pass of the key loop for a key already read; false ends the loop.
  bool HandleKey(console::Key key);

  // Lays the screen out anew for `rows` rows (kept to 24..255), as a
  // start-up at that size would show it: the view stays on CurrentLine, the
  // bars and the text rows are redrawn. Nothing happens while a pop-up is
  // open.
  void Relayout(int rows);

  viewer::Viewer& viewer() { return viewer_; }
  dialogs::Prompts& prompts() { return prompts_; }
  dialogs::SectionMenu& menu() { return menu_; }
  search::Search& search() { return search_; }
  output::OutputScope& scope() { return scope_; }
  output::FileSender& file_sender() { return file_sender_; }
  output::Printing& printing() { return printing_; }

 private:
  // Carries out what a key of the key tables stands for; false ends the
  // loop.
  bool Perform(KeyAction action);
  // Names the scheme just chosen on the bottom row for a moment.
  void ShowSchemeNotice();
  bool AskQuit();  // true: quit confirmed
  // Follows the terminal's size changes between keys; false when the
  // reader pressed Q at the notice of a too small window.
  bool FollowResize();
  // Shows the notice and waits for the next size change; false on Q.
  bool WaitForLargerWindow();

  console::Console& console_;
  manuscript::Manuscript& manuscript_;
  viewer::Viewer viewer_;
  dialogs::Prompts prompts_;
  dialogs::HelpScreen help_;
  dialogs::SectionMenu menu_;
  dialogs::InfoScreen info_;
  search::Search search_;
  output::OutputScope scope_;
  output::FileSender file_sender_;
  output::Printing printing_;
};

}  // namespace quire::app

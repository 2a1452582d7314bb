// menu-demo: the section menu on a real terminal, over more titles than
// the classic manuscript holds. `menu-demo N` lists N titles on three levels
// ("Part K" every tenth, "Chapter K" and "note K" between), the fifth of
// them too long for a row; once the menu closes the top row names the entry
// chosen ("chosen K") or "cancelled", M opens the menu again and Q quits.
// The end-to-end tests drive it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/curses/exit_chain.h"
#include "console/curses/tty_terminal.h"
#include "dialogs/help_screen.h"
#include "dialogs/prompts.h"
#include "dialogs/section_menu.h"
#include "manuscript/image_writer.h"
#include "viewer/viewer.h"

namespace quire {
namespace {

std::u32string Ascii(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<dialogs::MenuEntry> Entries(int n) {
  std::vector<dialogs::MenuEntry> entries;
  for (int k = 1; k <= n; ++k) {
    if (k == 5) {
      std::string title = "A title longer than any row of the list";
      while (title.size() < 120) title += ", and longer still";
      entries.push_back({Ascii(title), 3});
    } else if (k % 10 == 1) {
      entries.push_back({Ascii("Part " + std::to_string(k / 10 + 1)), 1});
    } else if (k % 2 == 0) {
      entries.push_back({Ascii("Chapter " + std::to_string(k)), 2});
    } else {
      entries.push_back({Ascii("note " + std::to_string(k)), 3});
    }
  }
  return entries;
}

// The viewer the menu draws over needs a manuscript: one line, one section,
// a heading for the menu.
manuscript::ImageDescription DemoManuscript() {
  manuscript::ImageDescription d;
  d.MenuHeadings = {"Menu demo"};
  d.SectionTitles = {"Only"};
  d.SectionStarts = {1};
  d.lines = {"The text behind the menu"};
  return d;
}

void Run(console::Console& console, manuscript::Manuscript& m, int n) {
  viewer::Viewer viewer(console, m);
  viewer.view().ScreenRows = static_cast<uint8_t>(console.ScreenRows());
  dialogs::Prompts prompts(viewer);
  dialogs::HelpScreen help(viewer);
  dialogs::SectionMenu menu(viewer, prompts, help);
  const std::vector<dialogs::MenuEntry> entries = Entries(n);
  for (;;) {
    const std::optional<int> chosen = menu.ShowSectionMenu(entries);
    console.PaintRect(1, 1, console::kColumns, console.ScreenRows(), 7, 0, ' ');
    console.PutString(1, 1, 0x07,
                      chosen ? "chosen " + std::to_string(*chosen) + "  (M menu, Q quit)"
                             : std::string("cancelled  (M menu, Q quit)"));
    for (;;) {
      const console::Key key = console.ReadKey();
      if (key.extended) continue;
      if (console::FoldCase(key.code) == 'Q') return;
      if (console::FoldCase(key.code) == 'M') break;
    }
  }
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  using namespace quire;
  const int n = argc > 1 ? std::atoi(argv[1]) : 300;
  if (n < 1) {
    std::fprintf(stderr, "menu-demo: the count of titles must be 1 or more, not %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> image;
  if (const auto fault = manuscript::WriteImage(DemoManuscript(), image)) {
    std::fprintf(stderr, "menu-demo: %s\n", fault->message.c_str());
    return 1;
  }
  manuscript::Manuscript m = manuscript::ManuscriptOver(image);
  console::ExitChain chain;
  console::StartTimerMode();
  std::string error;
  auto terminal = console::OpenTerminal(chain, error);
  if (!terminal) {
    std::fprintf(stderr, "menu-demo: %s\n", error.c_str());
    return 1;
  }
  int signal_number = 0;
  try {
    console::Console console(*terminal);
    Run(console, m, n);
  } catch (const console::Interrupted& interrupted) {
    signal_number = interrupted.signal_number;
  } catch (const console::InputEnded&) {
    // The terminal went away: end as after Q.
  }
  terminal.reset();
  chain.RunAll();
  if (signal_number != 0) console::ExitChain::EndBySignal(signal_number);
  return 0;
}

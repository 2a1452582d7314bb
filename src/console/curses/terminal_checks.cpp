/*
 * Decides whether the terminal can hold the full-screen reader, and words the refusal when it
 * cannot. CheckTerminal judges the type first, then the entry, then cursor addressing, and last
 * the size, which it gets from SizeOf and hands to SizeProblem. Nothing is written to the terminal
 * on the way.
 */
#include "console/curses/terminal_checks.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/shown_value.h"
#include "console/curses/terminal_type.h"
#include "console/curses/terminfo_entry.h"
#include "console/terminal.h"

namespace quire::console::curses {
namespace {

// Zero stands for no usable value: "132" gives 132, while an unset variable, "-5" and "wide" all
// give 0.
int PositiveEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  const int n = std::atoi(value);
  return n > 0 ? n : 0;
}

}  // namespace

std::string SizeProblem(TerminalSize size) {
  if (size.width >= kColumns && size.height >= kMinRows) return {};
  return "the terminal has " + std::to_string(size.width) + " columns and " +
         std::to_string(size.height) + " rows; at least " + std::to_string(kColumns) +
         " columns and " + std::to_string(kMinRows) + " rows are needed";
}

std::string StreamProblem() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  return {};
}

Refusal CheckTerminal(const TerminfoEntry* entry, const std::string& type,
                      std::string_view requested, std::string& error, TerminalSize& size) {
  const std::string cannot_show =
      "this terminal (TERM=" + base::ShownValue(requested) + ") cannot show a full-screen reader";
  // dumb, which is never replaced by another type, may be missing from the
  // database; it can show nothing either way.
  if (type == kDumbTerminalType) {
    error = cannot_show;
    return Refusal::kCannotShow;
  }
  // Must come before the entry is dereferenced below; for dumb a null entry has already been dealt
  // with.
  if (entry == nullptr) {
    error = "the terminal type \"" + base::ShownValue(type) + "\" is not known to terminfo";
    return Refusal::kUnusable;
  }
  const bool can_address = !entry->String("cup").empty() && !entry->Flag("hc");
  size = SizeOf(*entry);
  if (!can_address) {
    error = cannot_show;
    return Refusal::kCannotShow;
  }
  error = SizeProblem(size);
  return error.empty() ? Refusal::kNone : Refusal::kUnusable;
}

TerminalSize SizeOf(const TerminfoEntry& entry) {
  // The tty's own size, then LINES and COLUMNS from the environment, then
  // the entry: the order curses and other programs use.
  TerminalSize size;
  winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    size.width = ws.ws_col;
    size.height = ws.ws_row;
  }
  // A positive COLUMNS replaces the width the tty reported: 120 from the tty and COLUMNS=100 give
  // 100. Width and height are settled separately, so one may come from the environment and the
  // other from the tty.
  if (int n = PositiveEnv("COLUMNS")) size.width = n;
  if (int n = PositiveEnv("LINES")) size.height = n;
  // Reached when the tty reported 0 or could not be asked. An entry without the number gives -1,
  // which SizeProblem then turns down.
  if (size.width <= 0) size.width = entry.Number("cols");
  if (size.height <= 0) size.height = entry.Number("lines");
  return size;
}

}  // namespace quire::console::curses

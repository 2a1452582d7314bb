#include "console/curses/terminal_checks.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/shown_value.h"
#include "console/curses/terminal_type.h"
#include "console/terminal.h"

// term.h defines macros for every terminfo capability (lines, columns, bell,
// ...); it is kept to this file so they reach nothing else.
#include <curses.h>
#include <term.h>

namespace quire::console::curses {
namespace {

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

std::string WithoutPadding(const char* capability) {
  std::string out;
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close != '\0' && *close != '>') ++close;
      if (*close == '>') {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string StreamProblem() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  return {};
}

bool InTerminfoDatabase(const std::string& type) {
  int status = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &status) == OK) {
    del_curterm(cur_term);
    return true;
  }
  return status == 1;  // found, but hard copy
}

Refusal CheckTerminal(const std::string& type, std::string_view requested, std::string& error,
                      TerminalSize& size) {
  const std::string cannot_show =
      "this terminal (TERM=" + base::ShownValue(requested) + ") cannot show a full-screen reader";
  int status = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &status) != OK) {
    // A hard-copy type; or dumb, which is never replaced by another type,
    // missing from the database.
    if (status == 1 || type == kDumbTerminalType) {
      error = cannot_show;
      return Refusal::kCannotShow;
    }
    error = "the terminal type \"" + base::ShownValue(type) + "\" is not known to terminfo";
    return Refusal::kUnusable;
  }
  const char* address = tigetstr("cup");
  const bool can_address = address != nullptr && address != reinterpret_cast<const char*>(-1) &&
                           tigetflag("hc") <= 0;
  // The same order curses uses: the tty's own size, then LINES and COLUMNS
  // from the environment, then the terminfo entry.
  winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    size.width = ws.ws_col;
    size.height = ws.ws_row;
  }
  if (int n = PositiveEnv("COLUMNS")) size.width = n;
  if (int n = PositiveEnv("LINES")) size.height = n;
  if (size.width <= 0) size.width = tigetnum("cols");
  if (size.height <= 0) size.height = tigetnum("lines");
  del_curterm(cur_term);

  if (!can_address) {
    error = cannot_show;
    return Refusal::kCannotShow;
  }
  error = SizeProblem(size);
  return error.empty() ? Refusal::kNone : Refusal::kUnusable;
}

}  // namespace quire::console::curses

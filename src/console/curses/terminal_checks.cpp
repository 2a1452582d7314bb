#include "console/curses/terminal_checks.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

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

bool CheckTerminal(std::string& error, TerminalSize& size) {
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return false;
  }
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set; set it to the type of this terminal (for example xterm-256color)";
    return false;
  }
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = std::string("the terminal type \"") + term + "\" is not known to terminfo";
    return false;
  }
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

  error = SizeProblem(size);
  return error.empty();
}

}  // namespace quire::console::curses

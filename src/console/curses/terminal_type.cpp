/*
 * Picks the terminal type to run with when TERM may name one this machine lacks.
 * ChooseTerminalType asks the two predicates it is given, in a fixed order, taking its substitutes
 * from FallbackTypes; FallbackNotice later compares the name used with the one requested. No state
 * is kept between calls.
 */
#include "console/curses/terminal_type.h"

#include <array>

#include "base/shown_value.h"

namespace quire::console::curses {
namespace {

struct Family {
  std::array<std::string_view, 11> prefixes;  // of TERM; unused ones empty
  std::array<std::string_view, 2> fallbacks;
};

// Terminals whose own entries most hosts lack, grouped by the entry that
// describes them closely enough: the xterm-compatible ones, then the
// multiplexers.
constexpr std::array kFamilies = {
    Family{{"xterm", "kitty", "alacritty", "foot", "wezterm", "ghostty", "rxvt", "konsole", "gnome",
            "vte", "st"},
           {"xterm-256color", "xterm"}},
    Family{{"screen", "tmux"}, {"screen-256color", "screen"}},
};
constexpr std::array<std::string_view, 2> kOtherFallbacks = {kDefaultTerminalType, "vt100"};

}  // namespace

std::vector<std::string> FallbackTypes(std::string_view term) {
  if (term == kDumbTerminalType) return {};
  for (const Family& family : kFamilies) {
    for (std::string_view prefix : family.prefixes) {
      // Every string starts with the empty one, so without the first test the unused slots of the
      // second family would match any TERM, and vt220 would get screen-256color.
      if (!prefix.empty() && term.starts_with(prefix)) {
        return {family.fallbacks.begin(), family.fallbacks.end()};
      }
    }
  }
  return {kOtherFallbacks.begin(), kOtherFallbacks.end()};
}

TerminalChoice ChooseTerminalType(std::string_view term,
                                  const std::function<bool(const std::string&)>& in_database,
                                  const std::function<bool(std::string_view)>& built_in) {
  TerminalChoice choice;
  choice.requested = std::string(term);
  if (!term.empty() && in_database(choice.requested)) {
    choice.name = choice.requested;
    return choice;
  }
  const std::vector<std::string> fallbacks = FallbackTypes(term);
  // The whole database is tried before any built-in copy: for a missing tmux-256color, a database
  // entry for screen-256color wins even if the reader has its own tmux-256color.
  for (const std::string& type : fallbacks) {
    if (in_database(type)) {
      choice.name = type;
      return choice;
    }
  }
  // The requested type goes first here, since its own description fits better than a fallback's.
  // It may be empty, hence the test in the loop.
  std::vector<std::string> own = {choice.requested};
  own.insert(own.end(), fallbacks.begin(), fallbacks.end());
  for (const std::string& type : own) {
    if (!type.empty() && built_in(type)) {
      choice.name = type;
      choice.built_in = true;
      return choice;
    }
  }
  choice.name = choice.requested;
  return choice;
}

std::string FallbackNotice(const TerminalChoice& choice) {
  // Also the case when the built-in copy of the requested type was used, or when nothing was
  // found.
  if (choice.name == choice.requested) return {};
  const std::string used = choice.built_in ? "the reader's own " + choice.name : choice.name;
  if (choice.requested.empty()) return "TERM is not set; used " + used;
  // TERM comes from outside: shown so that it cannot act on the terminal.
  return "TERM=" + base::ShownValue(choice.requested) + " is not known here; used " + used;
}

}  // namespace quire::console::curses

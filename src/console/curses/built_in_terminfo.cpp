/*
 * Scans the built-in entries in order for an exact, case-sensitive name.
 */
#include "console/curses/built_in_terminfo.h"

namespace quire::console::curses {

const BuiltInEntry* FindBuiltInEntry(std::string_view name) {
  for (const BuiltInEntry& entry : BuiltInEntries()) {
    // Points into the table itself, not at a copy.
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace quire::console::curses

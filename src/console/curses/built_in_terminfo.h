#pragma once
// The reader's own compiled terminfo entries, for a system whose database
// has none of the types it would use (an empty root file system, a
// container without the terminfo package). The build compiles them from
// its own machine's database (cmake/EmbedTerminfo.cmake); they are read
// from memory (TerminfoEntry::FromMemory), never written anywhere.

#include <span>
#include <string_view>

namespace quire::console::curses {

struct BuiltInEntry {
  std::string_view name;
  std::span<const unsigned char> data;  // the compiled entry, as tic wrote it
};

// Every built-in entry; defined in the generated source.
std::span<const BuiltInEntry> BuiltInEntries();

// The entry named `name`, or null.
const BuiltInEntry* FindBuiltInEntry(std::string_view name);

}  // namespace quire::console::curses

#pragma once
// The capabilities of this machine's terminfo entry for a terminal type, as
// the screen writer's tests take them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/curses/terminal_caps.h"
#include "console/curses/terminfo_entry.h"

namespace quire::console::curses {

inline Capabilities EntryOf(const std::string& type) {
  const std::unique_ptr<TerminfoEntry> entry = TerminfoEntry::FromDatabase(type);
  EXPECT_NE(entry, nullptr) << type;
  return entry ? ReadCapabilities(*entry) : Capabilities{};
}

}  // namespace quire::console::curses

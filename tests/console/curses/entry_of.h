#pragma once
// The capabilities of this machine's terminfo entry for a terminal type, as
// the screen writer's tests take them.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/curses/terminal_caps.h"

// Last: term.h names every capability as a macro.
#include <curses.h>
#include <term.h>

namespace quire::console::curses {

inline Capabilities EntryOf(const std::string& type) {
  const int null_fd = open("/dev/null", O_WRONLY);
  int error = 0;
  EXPECT_EQ(setupterm(type.c_str(), null_fd, &error), OK) << type;
  Capabilities caps = ReadCapabilities();
  del_curterm(cur_term);
  close(null_fd);
  return caps;
}

}  // namespace quire::console::curses

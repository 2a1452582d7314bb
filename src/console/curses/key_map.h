#pragma once
// From what curses reads to the PC key codes the toolkit works with. Pure:
// the curses terminal asks it about each result of get_wch.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/keys.h"

namespace quire::console::curses {

// Key codes we give curses (define_key) for sequences it does not know.
// They carry the PC key itself, so no table is needed to map them back.
inline constexpr int kOwnKeyBase = 0x6000;
constexpr int OwnKeyCode(Key key) { return kOwnKeyBase + (key.extended ? 256 : 0) + key.code; }

// A key code that curses assigns at run time (extended terminfo names such
// as kPRV5 get a different code for every TERM).
struct RuntimeKeyCode {
  int code = 0;
  Key key;
};

// A get_wch result: `is_key_code` when it returned KEY_CODE_YES, `value`
// the key code or the character. Gives nothing for keys the PC keyboard has
// no code for and for characters outside code page 437.
std::optional<Key> KeyFromCurses(bool is_key_code, unsigned value,
                                 std::span<const RuntimeKeyCode> runtime = {});

// Byte sequences that real terminals send for the keys we map but that
// their terminfo entry may lack: xterm and tmux variants of Home and End,
// rxvt and xterm Ctrl-PgUp/PgDn, the Linux console's F1..F5 and Shift-Tab,
// and Alt plus a letter as ESC and the letter.
struct AlternateSequence {
  std::string bytes;
  Key key;
};
std::vector<AlternateSequence> AlternateSequences();

}  // namespace quire::console::curses

#pragma once
// From the bytes a terminal sends to the PC key codes the toolkit works
// with. Pure: the terminal pushes what it reads and asks for keys, telling
// how long it has been quiet; the decoder keeps no clock and touches no
// terminal.
//
// It knows the keys of the terminal type's terminfo entry, and besides
// them the sequences terminals send whatever their entry says: both keypad
// modes of the cursor keys, xterm's forms with modifiers, the Linux
// console's and rxvt's own forms, Alt plus a letter as Esc and the letter.
// Where the entry and those disagree the entry wins. Text comes as UTF-8.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace quire::console::curses {

// How long a lone Esc waits for the rest of a sequence, in milliseconds,
// from the value of ESCDELAY as curses reads it (null: unset): 25 where it
// is unset or no number (curses' own default is a whole second), at most
// 10000.
int EscapeDelayFrom(const char* value);

// A string capability of a terminal type's terminfo entry by its name
// ("kcuu1", "kf1", the extended "kPRV5"), without padding; empty when the
// entry lacks it.
using CapabilityLookup = std::function<std::string(std::string_view name)>;

// The entry's string capabilities that name keys, with the key of each.
struct KeyCapability {
  std::string_view name;
  Key key;
};
std::span<const KeyCapability> KeyCapabilities();

class KeyDecoder {
 public:
  // `escape_delay_ms`: how long a lone Esc (or an unfinished sequence)
  // waits for more bytes before it counts as typed.
  KeyDecoder(const CapabilityLookup& entry, int escape_delay_ms);

  // Bytes read from the terminal, in order; a sequence may be split across
  // pushes.
  void Push(std::string_view bytes);

  struct Step {
    enum class Kind : uint8_t { kKey, kWait, kNothing } kind = Kind::kNothing;
    Key key;          // for kKey
    int wait_ms = 0;  // for kWait: decide after this many more milliseconds without bytes
  };

  // The next key from what was pushed. `quiet_ms`: how long no byte has
  // come since the last Push. kWait when the bytes so far may still begin a
  // longer sequence and the delay has not passed; kNothing when nothing is
  // buffered. Ask until it gives kWait or kNothing before waiting: the delay
  // is judged against the bytes buffered when it is asked.
  Step Next(int quiet_ms);

  // A key sequence of the terminfo entry, by its bytes.
  struct EntryKey {
    std::string bytes;
    Key key;
  };

 private:
  std::vector<EntryKey> entry_keys_;  // the entry's sequences, in the order of KeyCapabilities
  int escape_delay_ms_;
  std::string buffer_;     // bytes pushed and not yet decoded, from `start_` on
  std::size_t start_ = 0;  // where the undecoded bytes begin in `buffer_`
};

}  // namespace quire::console::curses

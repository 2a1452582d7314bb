/*
 * Waits in a loop: a key other than the cancelling Esc is consumed and starts a new wait with the
 * full `milliseconds` again.
 */
#include "output/keyboard_watch.h"

namespace quire::output {

bool WaitWatchingTheKeyboard(console::Console& console, int fd, console::Readiness readiness,
                             int milliseconds, EscRule rule) {
  for (;;) {
    if (console.WaitForKeyOr(fd, readiness, milliseconds) != console::WaitEnd::kKey) return true;
    const uint8_t code = console.ReadKeyCode();
    if (code == console::kEsc && (rule == EscRule::kAnyEsc || !console.ExtendedKey())) return false;
  }
}

}  // namespace quire::output

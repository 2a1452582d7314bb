#pragma once
// How the output commands wait for what takes their bytes (a printer, a
// spooler, a FIFO) without losing the keyboard: the reader can cancel with
// Esc, other keys are consumed, and the console's wait follows signals and
// a closed terminal (it throws InputEnded), so no wait outlives the reader.

#include <cstdint>

#include "console/console.h"

namespace quire::output {

// Which Esc cancels: the printer takes code 27 extended or not, send to
// file only the plain key, as between its lines.
enum class EscRule : uint8_t { kAnyEsc, kPlainEscOnly };

// Waits until `fd` is ready for `readiness` or `milliseconds` have passed
// (negative: no limit; `fd` -1: the time alone). True then; false when the
// reader pressed Esc.
bool WaitWatchingTheKeyboard(console::Console& console, int fd, console::Readiness readiness,
                             int milliseconds, EscRule rule);

}  // namespace quire::output

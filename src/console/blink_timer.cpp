// Blink control and the timer unit.

#include "console/console.h"

namespace quire::console {

namespace {

// CGA and EGA/VGA can give bit 7 to the background; a monochrome adapter
// keeps it for blinking.
bool CanShowBrightBackground(uint8_t adapter_kind) {
  return adapter_kind == 2 || adapter_kind == 3;
}

}  // namespace

void Console::SetBrightBackground(uint8_t adapter_kind) {
  if (!CanShowBrightBackground(adapter_kind) || state_.bright_background) return;
  state_.bright_background = true;
  // Every cell with bit 7 set looks different now.
  MarkAllDirty();
}

void Console::RestoreBlink(uint8_t adapter_kind) {
  if (!CanShowBrightBackground(adapter_kind) || !state_.bright_background) return;
  state_.bright_background = false;
  MarkAllDirty();
}

// A terminal has no interval timer to program: the PC's channel 0 mode only
// mattered to the DOS tick. The calls stay so that the exit chain keeps the
// timer unit's link and runs it last at every end.
void StartTimerMode() {}
void RestoreTimerMode() {}

}  // namespace quire::console

#pragma once
// How a terminal shows a PC cell: the glyph and attribute (PC colours,
// bit 7 the background's intensity) that a test expects, held against a
// cell as libvterm has it, on terminals of every colour depth.

#include <cstdint>
#include <string>

#include "pty_terminal.h"

namespace quire::e2e {

// xterm-256color and screen-256color; linux; xterm (8 colours, and neither
// bold nor blink made bright); vt100 or any terminal under NO_COLOR.
enum class Depth { kSixteen, kEight, kEightPlain, kMonochrome };

// PC colour order (blue 1, red 4) to the terminal's (red 1, blue 4).
constexpr int PcToAnsi(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); }

// Whether a cell shows `glyph` in PC attribute `attr` on a terminal of
// `depth`.
bool CellShows(const ScreenCell& cell, char32_t glyph, uint8_t attr, Depth depth);

// The cell for a failure message: glyph, colours, renditions.
std::string Describe(const ScreenCell& cell);

}  // namespace quire::e2e

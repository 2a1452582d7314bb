#pragma once
// What the reader's own output needs to know of a terminal type: the
// capabilities of its terminfo entry, read once, padding dropped (the
// output is written in one piece, never through tputs). An empty string is
// a capability the entry lacks.

#include <string>

namespace quire::console::curses {

struct Capabilities {
  // Cursor movement.
  std::string cup, hpa, vpa, cuf, cuf1, cub1, cr, home;
  // Scrolling: a region and line feeds at its edges, or inserted and
  // deleted lines.
  std::string csr, ind, ri, indn, rin, il, il1, dl, dl1;
  // Erasing.
  std::string el, ech, clear;
  // Renditions and colours. Italic and strikethrough (smxx, an extended
  // capability) are sent only where the entry has them; every rendition is
  // ended by sgr0.
  std::string sgr0, bold, blink, rev, smul, sitm, smxx, setaf, setab, op;
  int colors = 0;
  // The line-drawing set: entering it, leaving it, enabling it once, and
  // the pairs of (VT100 line-drawing letter, the letter this terminal
  // wants) it has.
  std::string smacs, rmacs, enacs, acsc;
  std::string civis, cnorm;
  // The modes a full-screen program takes the terminal into, and out of:
  // the alternate screen and the keypad's application mode.
  std::string smcup, rmcup, smkx, rmkx;
  std::string bel;
  bool bce = false;   // erased cells take the current background
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ...only with the next character
};

class TerminfoEntry;
Capabilities ReadCapabilities(const TerminfoEntry& entry);

}  // namespace quire::console::curses

/*
 * Looks up terminfo capabilities by their short names and gathers them in one Capabilities value,
 * the kind ScreenWriter is constructed from and picks its sequences by.
 */
#include "console/curses/terminal_caps.h"

#include <algorithm>

#include "console/curses/terminfo_entry.h"

namespace quire::console::curses {

Capabilities ReadCapabilities(const TerminfoEntry& entry) {
  const auto String = [&](std::string_view name) { return entry.String(name); };
  Capabilities c;
  // Parametrized strings such as this one are stored unexpanded; ScreenWriter::Param puts the row,
  // column or count in later.
  c.cup = String("cup");
  c.hpa = String("hpa");
  c.vpa = String("vpa");
  c.cuf = String("cuf");
  c.cuf1 = String("cuf1");
  c.cub1 = String("cub1");
  c.cr = String("cr");
  c.home = String("home");
  c.csr = String("csr");
  c.ind = String("ind");
  c.ri = String("ri");
  c.indn = String("indn");
  c.rin = String("rin");
  c.il = String("il");
  c.il1 = String("il1");
  c.dl = String("dl");
  c.dl1 = String("dl1");
  c.el = String("el");
  c.ech = String("ech");
  c.clear = String("clear");
  c.sgr0 = String("sgr0");
  c.bold = String("bold");
  c.blink = String("blink");
  c.rev = String("rev");
  c.smul = String("smul");
  c.sitm = String("sitm");
  c.smxx = String("smxx");
  c.setaf = String("setaf");
  c.setab = String("setab");
  c.op = String("op");
  // A negative number is raised to 0, so -1 gives 0 colours while 256 stays 256.
  c.colors = std::max(entry.Number("colors"), 0);
  c.smacs = String("smacs");
  c.rmacs = String("rmacs");
  c.enacs = String("enacs");
  c.acsc = String("acsc");
  c.civis = String("civis");
  c.cnorm = String("cnorm");
  c.smcup = String("smcup");
  c.rmcup = String("rmcup");
  c.smkx = String("smkx");
  c.rmkx = String("rmkx");
  c.bel = String("bel");
  // Decides which blanks ScreenWriter may erase instead of writing: with it, plain blanks in any
  // colours; without it, only those in the default ones.
  c.bce = entry.Flag("bce");
  c.am = entry.Flag("am");
  c.xenl = entry.Flag("xenl");
  return c;
}

}  // namespace quire::console::curses

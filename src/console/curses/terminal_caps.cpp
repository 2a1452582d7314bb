#include "console/curses/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

#include "console/curses/terminal_checks.h"

namespace quire::console::curses {

namespace {

std::string String(const char* name) {
  const char* value = tigetstr(name);
  // -1 is a name that is no string capability; null one the entry lacks.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

}  // namespace

Capabilities ReadCapabilities() {
  Capabilities c;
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
  c.setaf = String("setaf");
  c.setab = String("setab");
  c.op = String("op");
  c.colors = std::max(tigetnum("colors"), 0);
  c.smacs = String("smacs");
  c.rmacs = String("rmacs");
  c.enacs = String("enacs");
  c.acsc = String("acsc");
  c.civis = String("civis");
  c.cnorm = String("cnorm");
  c.smcup = String("smcup");
  c.smkx = String("smkx");
  c.bce = tigetflag("bce") > 0;
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  return c;
}

}  // namespace quire::console::curses

#pragma once
// A step that must finish once begun: while a HeldSignals lives, the
// signals that end a program from outside (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) and Ctrl-Z's SIGTSTP wait; they act as soon as it ends, on the
// finished step. Only what is short and cannot wait for anyone belongs in
// it (copying a file into place, renaming it there): a program held in it
// cannot be stopped.

#include <signal.h>

namespace quire::base {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();  // the mask as it was; a signal that came meanwhile acts now
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace quire::base

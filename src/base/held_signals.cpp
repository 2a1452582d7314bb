/*
 * Blocks a set of signals in the calling thread and later restores its earlier mask.
 */
#include "base/held_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace quire::base {

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, s);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// Restoring, not unblocking, lets holds nest.
HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quire::base

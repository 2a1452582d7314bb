#pragma once
// Faults on demand, for the tests that check the terminal is given back
// after a crash. Only a build that defines QUIRE_TEST_HOOKS has them (the
// tests' own copy of the reader, quire-with-test-hooks); `quire` has none.
//
// QUIRE_TEST_FAULT=abort, =segv, =ill, =trap or =sys arms SIGUSR1: when it
// arrives the reader aborts, writes to a page it may not touch, executes an
// illegal instruction, or raises SIGTRAP or SIGSYS, wherever it happens to
// be. =hang makes it hang instead, taking signals but never getting back to
// its key loop, so that only a second terminating signal ends it. A real bad access and a real
// illegal instruction rather than raise(), so the crash handler meets those faults as the kernel
// delivers them; a breakpoint and a bad system call have no portable way to happen.

#ifdef QUIRE_TEST_HOOKS

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace quire::app {

namespace test_hooks {

inline void AbortNow(int) { std::abort(); }

inline void ExecuteIllegalInstruction(int) { __builtin_trap(); }

inline void RaiseTrap(int) { raise(SIGTRAP); }

inline void RaiseBadSystemCall(int) { raise(SIGSYS); }

inline void HangForever(int) {
  for (;;) pause();
}

inline void TouchForbiddenPage(int) {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::abort();
  *static_cast<volatile char*>(page) = 1;
}

}  // namespace test_hooks

inline void InstallTestFault(const char* fault) {
  if (fault == nullptr) return;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  if (std::strcmp(fault, "abort") == 0) {
    action.sa_handler = test_hooks::AbortNow;
  } else if (std::strcmp(fault, "segv") == 0) {
    action.sa_handler = test_hooks::TouchForbiddenPage;
  } else if (std::strcmp(fault, "ill") == 0) {
    action.sa_handler = test_hooks::ExecuteIllegalInstruction;
  } else if (std::strcmp(fault, "trap") == 0) {
    action.sa_handler = test_hooks::RaiseTrap;
  } else if (std::strcmp(fault, "sys") == 0) {
    action.sa_handler = test_hooks::RaiseBadSystemCall;
  } else if (std::strcmp(fault, "hang") == 0) {
    action.sa_handler = test_hooks::HangForever;
  } else {
    return;
  }
  sigaction(SIGUSR1, &action, nullptr);
}

// QUIRE_TEST_SIGNAL_BEFORE_WAIT=term, =int, =hup, =tstp or =cont has that
// signal raised once, at the last instant before the reader's first wait
// blocks: after it has looked at its signals, before it blocks. =winch:CxR
// sets the terminal's size to C columns and R rows there, which sends
// SIGWINCH the same way. A wait that missed such a signal would act on it
// only at the next key.
inline std::function<void()> SignalBeforeWait(const char* setting) {
  if (setting == nullptr) return nullptr;
  const std::string_view s = setting;
  int signal_number = 0;
  if (s == "term") signal_number = SIGTERM;
  if (s == "int") signal_number = SIGINT;
  if (s == "hup") signal_number = SIGHUP;
  if (s == "tstp") signal_number = SIGTSTP;
  if (s == "cont") signal_number = SIGCONT;
  winsize size = {};
  unsigned columns = 0, rows = 0;
  if (s.starts_with("winch:") && std::sscanf(setting + 6, "%ux%u", &columns, &rows) == 2) {
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
  } else if (signal_number == 0) {
    return nullptr;
  }
  return [signal_number, size, done = false]() mutable {
    if (done) return;
    done = true;
    if (signal_number != 0) {
      raise(signal_number);
    } else {
      ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);
    }
  };
}

}  // namespace quire::app

#endif  // QUIRE_TEST_HOOKS

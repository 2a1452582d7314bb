#pragma once
// The exit-handler chain: whatever ends the program puts the terminal back
// as it was found (normal screen, cursor visible, attributes reset, tty
// modes restored) and, last, restores the timer mode.
//
// How each end reaches it:
// - normal end: the ExitChain's destructor (and each step's owner undoing
//   its own step earlier, e.g. the curses terminal closing);
// - std::exit: an atexit hook runs the chain;
// - std::terminate: a terminate handler runs the chain, then the previous
//   handler (which reports the exception and aborts);
// - SIGINT, SIGTERM, SIGHUP, SIGQUIT: the handler only records the signal
//   and wakes the waits (WakeFd), and the terminal's ReadKey, KeyWaiting
//   and WaitForKeyOr then throw Interrupted, so the program
//   unwinds through its single exit path; it should end with
//   ExitChain::EndBySignal(signal_number) once the chain has run. A second
//   such signal before the program got there restores the terminal at once
//   (async-signal-safe) and ends the program by the signal;
// - SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP: the handler
//   writes the precomputed reset bytes, restores the saved tty modes, and
//   re-raises the signal with its default action.
// - SIGPIPE and SIGXFSZ are ignored while the chain lives: a write to a pipe
//   whose reader has gone, or past the file-size limit, then fails with
//   EPIPE or EFBIG and is reported by whoever wrote. Programs the reader
//   starts must be given their default actions back.
// - SIGTSTP (Ctrl-Z), SIGCONT and SIGWINCH: the handlers only record them
//   and wake the waits, which then put the terminal back, stop the program
//   with StopProgram, and take the terminal up again once it is continued,
//   or follow its new size.
// Signals ignored when the chain is set up (nohup, a shell without job
// control) stay ignored.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace quire::console {

// A terminating signal arrived; thrown from the terminal's waits.
struct Interrupted : InputEnded {
  explicit Interrupted(int signal) : signal_number(signal) {}
  int signal_number;
};

class ExitChain {
 public:
  using Step = std::function<void()>;

  // Saves the tty modes of standard input (when it is a terminal) as the
  // chain's first step and installs the handlers. One chain per program:
  // a second one while the first lives throws std::logic_error.
  ExitChain();
  // Runs the chain and removes the handlers.
  ~ExitChain();
  ExitChain(const ExitChain&) = delete;
  ExitChain& operator=(const ExitChain&) = delete;

  // Adds an undo step; steps run latest first. The token names it for Undo.
  int Push(Step undo);
  // Runs one step now, if it has not run yet, and drops it.
  void Undo(int token);
  // Runs every pending step, latest first, then RestoreTimerMode. Safe to
  // call more than once: a step runs at most once.
  void RunAll();

  // Bytes that put the terminal back without any library call (leave the
  // alternate screen, show the cursor, reset attributes). Crash handlers
  // write them; empty when nothing needs undoing. Copied, at most 1 KiB.
  static void SetEmergencyReset(std::string_view bytes);

  // The process group of a child the program runs (a print spooler), or 0
  // for none. A crash, or a second terminating signal, cannot unwind to the
  // code that would end it, so the handlers end that group themselves:
  // SIGTERM, SIGKILL after half a second, the leader reaped.
  static void SetChildGroup(pid_t group);

  // The terminating signal received so far, or 0.
  static int PendingSignal();
  // Throws Interrupted when a terminating signal has arrived.
  static void ThrowIfInterrupted();
  // Whether SIGTSTP, SIGCONT or SIGWINCH arrived since the last call.
  static bool TakeStopRequest();
  static bool TakeContinued();
  static bool TakeResized();
  // Readable whenever one of the chain's signals has arrived since the
  // last DrainWakes (-1 without a chain): a wait that polls it alongside
  // what it waits for cannot miss a signal that comes after its flags were
  // looked at and before it blocks. Drain, then look at the flags.
  static int WakeFd();
  static void DrainWakes();
  // Stops the program as SIGTSTP's default action does and returns once it
  // is continued (at once where the system drops the stop: a process
  // group without a job-control shell). Put the terminal back first.
  static void StopProgram();

  // Ends the program by `signal_number` with its default action, so the
  // parent sees how it ended. Run the chain first.
  [[noreturn]] static void EndBySignal(int signal_number);

 private:
  struct PendingStep {
    int token;
    Step undo;
  };
  std::vector<PendingStep> steps_;
  int next_token_ = 1;
  bool running_ = false;
};

}  // namespace quire::console

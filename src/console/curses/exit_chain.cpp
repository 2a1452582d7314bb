/*
 * Undoes changes to the terminal at the program's end, by two routes. Ordinary ends drain a stack
 * of undo steps through RunAll. Signal handlers cannot touch that stack, so they work from
 * g_emergency, which the constructor, SetEmergencyReset and SetChildGroup fill beforehand. A first
 * quit signal or a job signal only sets a flag and writes a byte to a pipe; ordinary code polls
 * the pipe, drains it and then reads the flags.
 */
#include "console/curses/exit_chain.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "console/console.h"

namespace quire::console {
namespace {

constexpr std::array kQuitSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// A reader that went away (a pipe, a FIFO) and a file-size limit end a
// program by default; ignored, they are a failed write, which the writer
// reports.
constexpr std::array kIgnoredSignals = {SIGPIPE, SIGXFSZ};
constexpr std::array kJobSignals = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t kMaxReset = 1024;

// What the signal handlers, the atexit hook and the terminate handler can
// reach. They run outside any object, so this one record is global; the
// handlers read only the sig_atomic_t fields and the buffers they guard.
struct EmergencyState {
  // Only the ExitChain constructor clears this, so once set it turns the next quit signal into a
  // forced end.
  volatile sig_atomic_t pending_signal = 0;
  volatile sig_atomic_t stop_requested = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t resized = 0;
  // Every handler writes a byte here, so that a wait that polls the read
  // end returns even for a signal that came just before it blocked.
  int wake_read = -1;
  int wake_write = -1;
  char reset[kMaxReset] = {};
  volatile sig_atomic_t reset_length = 0;
  termios saved_modes = {};
  volatile sig_atomic_t modes_saved = 0;
  volatile sig_atomic_t child_group = 0;
  ExitChain* chain = nullptr;
  bool atexit_registered = false;
  std::terminate_handler previous_terminate = nullptr;
  // Entry i of each previous_ and installed_ array belongs to signal i of the matching list; the
  // saved action counts only where installed_ is true.
  struct sigaction previous_quit[kQuitSignals.size()] = {};
  struct sigaction previous_crash[kCrashSignals.size()] = {};
  struct sigaction previous_job[kJobSignals.size()] = {};
  struct sigaction previous_ignored[kIgnoredSignals.size()] = {};
  bool installed_quit[kQuitSignals.size()] = {};
  bool installed_crash[kCrashSignals.size()] = {};
  bool installed_job[kJobSignals.size()] = {};
  bool installed_ignored[kIgnoredSignals.size()] = {};
};
EmergencyState g_emergency;

// Async-signal-safe: write(2), tcsetattr(3) and a no-op.
void EmergencyRestore() {
  const int saved_errno = errno;
  const char* p = g_emergency.reset;
  std::size_t left = static_cast<std::size_t>(g_emergency.reset_length);
  // A write may take part of the bytes: if 12 of 20 go out, p moves on by 12 and 8 are left.
  // Failures other than EINTR drop the rest, so the tty modes still get their turn.
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (g_emergency.modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_emergency.saved_modes);
  RestoreTimerMode();
  errno = saved_errno;
}

// A handler's own signal is blocked while it runs, so raise alone would leave it pending;
// unblocking it lets the default action take effect. _exit is reached only if that did not end the
// process: SIGTERM, 15, gives status 143.
[[noreturn]] void DieBy(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// Async-signal-safe: kill(2), waitpid(2) and nanosleep(2).
void EndChildGroup() {
  const pid_t group = g_emergency.child_group;
  // With 0, the kills below would go to the program's own process group.
  if (group <= 0) return;
  // Cleared before the first kill, so a handler that interrupts this one does not start over on
  // the same group.
  g_emergency.child_group = 0;
  const int saved_errno = errno;
  // A stopped group is continued so that it can act on the signal.
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);
  bool ended = false;
  // 50 rounds of 10 ms make the half second of grace; waitpid gives 0 only while the leader has
  // not ended.
  for (int i = 0; i < 50 && !ended; ++i) {
    // Reaped, or no child of ours (any more): either way nothing to wait for.
    ended = waitpid(group, nullptr, WNOHANG) != 0;
    if (!ended) {
      const timespec pause = {0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  if (!ended) {
    kill(-group, SIGKILL);
    while (waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved_errno;
}

// Async-signal-safe: write(2) to a non-blocking pipe; a full pipe has a
// byte waiting already.
void Wake() {
  if (g_emergency.wake_write < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  (void)!write(g_emergency.wake_write, &byte, 1);
  errno = saved_errno;
}

extern "C" void OnQuitSignal(int signal_number) {
  // Two different quit signals count too: SIGINT then SIGTERM records SIGINT, then dies by
  // SIGTERM. The terminal is restored before the child group is ended, since that can take half a
  // second.
  if (g_emergency.pending_signal == 0) {
    g_emergency.pending_signal = signal_number;
    Wake();
    return;
  }
  // The program did not get to its exit path after the first signal.
  EmergencyRestore();
  EndChildGroup();
  DieBy(signal_number);
}

extern "C" void OnCrashSignal(int signal_number) {
  EmergencyRestore();
  EndChildGroup();
  DieBy(signal_number);
}

extern "C" void OnJobSignal(int signal_number) {
  if (signal_number == SIGTSTP) {
    g_emergency.stop_requested = 1;
  } else if (signal_number == SIGCONT) {
    g_emergency.continued = 1;
  } else {
    g_emergency.resized = 1;
  }
  Wake();
}

void RunChainAtExit() {
  // The hook cannot be unregistered, so it may run after the ExitChain is gone; the destructor
  // leaves chain null for that case.
  if (g_emergency.chain != nullptr) g_emergency.chain->RunAll();
}

void RunChainOnTerminate() {
  if (g_emergency.chain != nullptr) g_emergency.chain->RunAll();
  std::terminate_handler previous = g_emergency.previous_terminate;
  // abort covers a previous handler that is missing or returns. Its SIGABRT reaches OnCrashSignal
  // where that is installed, which also ends a registered child group.
  if (previous != nullptr) previous();
  std::abort();
}

void Install(int signal_number, void (*handler)(int), struct sigaction& previous, bool& installed) {
  struct sigaction current = {};
  sigaction(signal_number, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;  // nohup and friends: keep ignoring
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the signal must end a blocking read
  installed = sigaction(signal_number, &action, &previous) == 0;
}

}  // namespace

// A refused second chain throws before anything is changed. The pipe, the saved modes and the
// cleared flags are ready before the handlers that use them are installed.
ExitChain::ExitChain() {
  if (g_emergency.chain != nullptr) throw std::logic_error("a second ExitChain");
  g_emergency.chain = this;
  g_emergency.pending_signal = 0;
  g_emergency.reset_length = 0;
  int wake[2];
  // Non-blocking ends let Wake return on a full pipe and DrainWakes stop on an empty one. If pipe2
  // fails, both stay -1: flags are still recorded, but nothing is woken through the pipe.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_emergency.wake_read = wake[0];
    g_emergency.wake_write = wake[1];
  }

  termios modes = {};
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0) {
    g_emergency.saved_modes = modes;
    g_emergency.modes_saved = 1;
    Push([modes] { tcsetattr(STDIN_FILENO, TCSADRAIN, &modes); });
  } else {
    g_emergency.modes_saved = 0;
  }

  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    Install(kQuitSignals[i], OnQuitSignal, g_emergency.previous_quit[i],
            g_emergency.installed_quit[i]);
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    Install(kCrashSignals[i], OnCrashSignal, g_emergency.previous_crash[i],
            g_emergency.installed_crash[i]);
  }
  g_emergency.stop_requested = 0;
  g_emergency.continued = 0;
  g_emergency.resized = 0;
  for (std::size_t i = 0; i < kJobSignals.size(); ++i) {
    Install(kJobSignals[i], OnJobSignal, g_emergency.previous_job[i], g_emergency.installed_job[i]);
  }
  for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i) {
    Install(kIgnoredSignals[i], SIG_IGN, g_emergency.previous_ignored[i],
            g_emergency.installed_ignored[i]);
  }
  g_emergency.previous_terminate = std::set_terminate(RunChainOnTerminate);
  if (!g_emergency.atexit_registered) {
    g_emergency.atexit_registered = std::atexit(RunChainAtExit) == 0;
  }
}

// Steps run while the handlers are still in place, so a crash in one still restores the terminal.
// The old actions come back before the pipe closes, or Wake could write to a descriptor number
// already reused.
ExitChain::~ExitChain() {
  RunAll();
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    // Install saves no action for a signal it found ignored; writing back a zeroed record would
    // replace the ignoring with the default action.
    if (g_emergency.installed_quit[i]) {
      sigaction(kQuitSignals[i], &g_emergency.previous_quit[i], nullptr);
      g_emergency.installed_quit[i] = false;
    }
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (g_emergency.installed_crash[i]) {
      sigaction(kCrashSignals[i], &g_emergency.previous_crash[i], nullptr);
      g_emergency.installed_crash[i] = false;
    }
  }
  for (std::size_t i = 0; i < kJobSignals.size(); ++i) {
    if (g_emergency.installed_job[i]) {
      sigaction(kJobSignals[i], &g_emergency.previous_job[i], nullptr);
      g_emergency.installed_job[i] = false;
    }
  }
  for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i) {
    if (g_emergency.installed_ignored[i]) {
      sigaction(kIgnoredSignals[i], &g_emergency.previous_ignored[i], nullptr);
      g_emergency.installed_ignored[i] = false;
    }
  }
  std::set_terminate(g_emergency.previous_terminate);
  g_emergency.previous_terminate = nullptr;
  g_emergency.modes_saved = 0;
  g_emergency.reset_length = 0;
  g_emergency.child_group = 0;
  for (int* fd : {&g_emergency.wake_write, &g_emergency.wake_read}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  g_emergency.chain = nullptr;
}

// Tokens count up from 1: after pushes 1, 2 and 3, Undo(2) leaves 1 and 3, and RunAll runs 3, then
// 1. On a terminal the constructor's mode step is token 1, so it runs last.
int ExitChain::Push(Step undo) {
  const int token = next_token_++;
  steps_.push_back({token, std::move(undo)});
  return token;
}

void ExitChain::Undo(int token) {
  for (auto it = steps_.begin(); it != steps_.end(); ++it) {
    if (it->token == token) {
      // Taken off the list before it runs, so a step that calls Undo or RunAll cannot run itself
      // again, and may change steps_ since the iterator is no longer used.
      Step undo = std::move(it->undo);
      steps_.erase(it);
      if (undo) undo();
      return;
    }
  }
}

void ExitChain::RunAll() {
  if (running_) return;  // a step that ends the program must not re-enter
  running_ = true;
  while (!steps_.empty()) {
    Step undo = std::move(steps_.back().undo);
    steps_.pop_back();
    if (undo) undo();
  }
  RestoreTimerMode();
  running_ = false;
}

void ExitChain::SetEmergencyReset(std::string_view bytes) {
  // Shorten first, so a handler never writes a half-copied buffer.
  g_emergency.reset_length = 0;
  // The fences keep the compiler from moving the copy across the two length stores; a handler that
  // interrupts in between sees 0 and writes nothing. Longer input is cut: of 1500 bytes the first
  // 1024 are kept.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t n = std::min(bytes.size(), kMaxReset);
  if (n > 0) std::memcpy(g_emergency.reset, bytes.data(), n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_emergency.reset_length = static_cast<sig_atomic_t>(n);
}

void ExitChain::SetChildGroup(pid_t group) { g_emergency.child_group = group > 0 ? group : 0; }

int ExitChain::PendingSignal() { return g_emergency.pending_signal; }

void ExitChain::ThrowIfInterrupted() {
  if (const int signal_number = g_emergency.pending_signal; signal_number != 0) {
    throw Interrupted(signal_number);
  }
}

void ExitChain::EndBySignal(int signal_number) { DieBy(signal_number); }

bool ExitChain::TakeStopRequest() {
  // Cleared only when seen set: two stops before a call count as one, and one that arrives after a
  // false answer waits for the next call. TakeContinued and TakeResized work alike.
  if (g_emergency.stop_requested == 0) return false;
  g_emergency.stop_requested = 0;
  return true;
}

bool ExitChain::TakeContinued() {
  if (g_emergency.continued == 0) return false;
  g_emergency.continued = 0;
  return true;
}

bool ExitChain::TakeResized() {
  if (g_emergency.resized == 0) return false;
  g_emergency.resized = 0;
  return true;
}

int ExitChain::WakeFd() { return g_emergency.wake_read; }

void ExitChain::DrainWakes() {
  if (g_emergency.wake_read < 0) return;
  char bytes[64];
  while (read(g_emergency.wake_read, bytes, sizeof bytes) > 0) {
  }
}

void ExitChain::StopProgram() {
  struct sigaction ours = {};
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  // OnJobSignal would only record the signal, so the default action stands in during the raise,
  // and the action found here is put back afterwards.
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // the program stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  // This stop has answered any earlier request; left set, the flag would make the next
  // TakeStopRequest ask for another.
  g_emergency.stop_requested = 0;
}

}  // namespace quire::console

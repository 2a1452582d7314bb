// The terminal's key reading from the bytes up: any byte stream, typed in
// bursts with or without a pause between them, goes into a pseudo-terminal
// and out of the real terminal (its reads, its waits, the key decoder over
// the entry's keys and the sequences it knows besides, its UTF-8
// decoding) as keys. Every key must be one of the PC key table: a plain
// code 1..255, a scan code the reader's keyboard has, or a character code
// page 437 lacks.
//
// The process's standard input and output are the pseudo-terminal's slave
// side (libFuzzer writes only to standard error); the terminal is opened
// once and serves every input.

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "console/curses/exit_chain.h"
#include "console/curses/tty_terminal.h"
#include "console/keys.h"
#include "fuzz_support.h"

namespace {

using namespace quire::console;
using quire::fuzz::Require;

constexpr int kEscDelayMs = 25;  // what the terminal sets when ESCDELAY is unset

std::set<uint8_t> ExtendedTable() {
  std::set<uint8_t> codes = {kUp,  kDown, kLeft, kRight,    kPgUp,     kPgDn,    kHome,
                             kEnd, kIns,  kDel,  kShiftTab, kCtrlPgUp, kCtrlPgDn};
  for (uint8_t f = kF1; f <= kF10; ++f) codes.insert(f);
  for (char letter = 'a'; letter <= 'z'; ++letter) codes.insert(AltLetterScanCode(letter));
  return codes;
}

struct Fixture {
  int master = -1;
  std::unique_ptr<ExitChain> chain;
  std::unique_ptr<TtyTerminal> terminal;
  std::set<uint8_t> extended_table = ExtendedTable();
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// What the terminal wrote, thrown away so it never blocks.
void DrainOutput(int master) {
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
}

void CheckKey(const Key& key) {
  if (key.extended) {
    Require(TheFixture().extended_table.count(key.code) == 1, "a scan code outside the key table");
    Require(key.character == 0, "a scan code with a character");
  } else if (key.code == 0) {
    Require(key.character >= 0x80 && key.character <= 0x10FFFF &&
                !(key.character >= 0xD800 && key.character <= 0xDFFF),
            "plain code 0 without a character code page 437 lacks");
  } else {
    Require(key.character == 0, "a code with a character besides");
  }
}

// Reads every key the terminal has, waiting a little for bytes on their way
// through the pseudo-terminal and for the decoder to give up on a lone Esc.
void ReadAllKeys(TtyTerminal& terminal, int wait_ms) {
  for (;;) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, wait_ms);
    if (!terminal.KeyWaiting()) return;
    CheckKey(terminal.ReadKey());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fixture& f = TheFixture();
  int slave = -1;
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&f.master, &slave, nullptr, nullptr, &size) != 0) quire::fuzz::Fail("openpty");
  fcntl(f.master, F_SETFL, O_NONBLOCK);
  if (dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0) quire::fuzz::Fail("dup2");
  close(slave);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("ESCDELAY");

  // The exit chain takes over the crash signals; libFuzzer's handlers must
  // stay, so that a finding is reported and its input kept.
  constexpr std::array kSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                   SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
  struct sigaction saved[kSignals.size()] = {};
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved[i]);
  f.chain = std::make_unique<ExitChain>();
  std::string error;
  f.terminal = OpenTerminal(*f.chain, error);
  if (!f.terminal) quire::fuzz::Fail("the terminal does not open: " + error);
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved[i], nullptr);
  // A Ctrl-S among the bytes would stop the terminal's output for good, and
  // with it the fuzzer: flow control is the tty's business, not the decoder's.
  termios modes = {};
  tcgetattr(STDIN_FILENO, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  DrainOutput(f.master);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = TheFixture();
  FuzzedDataProvider in(data, size);
  int bursts = 0;
  while (in.remaining_bytes() > 0 && bursts++ < 16) {
    const bool pause_after = in.ConsumeBool();
    const std::string burst = in.ConsumeRandomLengthString(48);
    if (!burst.empty() && write(f.master, burst.data(), burst.size()) < 0) break;
    // Without a pause the next burst may complete a sequence this one began.
    ReadAllKeys(*f.terminal, pause_after ? kEscDelayMs + 10 : 1);
    DrainOutput(f.master);
  }
  // Whatever is left, read to the end, so the next input starts clean.
  ReadAllKeys(*f.terminal, kEscDelayMs + 10);
  DrainOutput(f.master);
  return 0;
}

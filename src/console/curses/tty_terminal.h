#pragma once
// The real terminal, on termios and terminfo alone: the reader sets the
// tty's modes itself, reads the bytes the terminal sends and decodes them
// into PC key codes (key_decoder), and writes the screen with its own
// screen writer (screen_writer) from the capabilities of the terminal
// type's entry (terminfo_entry: the database's, or one of the reader's own
// in memory).
//
// Open it with OpenTerminal after the program's ExitChain exists: the
// chain owns the signals and the tty modes as they were found, and the
// terminal pushes its undo (the normal screen, the keypad and the cursor
// back, the modes) onto it.
//
// Every wait (ReadKey, KeyWaiting, WaitForKeyOr) is one poll over the
// terminal's input, the exit chain's wake descriptor and what the caller
// waits for, so a signal can never land between the look at its flag and
// the blocking call. The waits throw Interrupted once SIGINT, SIGTERM,
// SIGHUP or SIGQUIT has arrived, and InputEnded when the terminal has gone
// away. A resize (SIGWINCH) repaints the last frame, cut to the new size,
// and is reported through PendingResize. Ctrl-Z (SIGTSTP) puts the
// terminal back as it was found and stops the program; when it is
// continued the terminal is taken up again and the whole frame sent anew.
// While the program has the terminal, its alternate-scroll mode is on:
// the mouse wheel arrives as Up and Down.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/curses/exit_chain.h"
#include "console/curses/terminal_checks.h"
#include "console/terminal.h"

namespace quire::console {

struct TtyState;

class TtyTerminal final : public Terminal {
 public:
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  int Rows() const override;
  bool IsColour() const override;
  bool HasEgaOrVga() const override;
  void Present(const Frame& frame) override;
  void ScrollHint(int top, int bottom, int lines) override;
  bool KeyWaiting() override;
  Key ReadKey() override;
  WaitEnd WaitForKeyOr(int fd, Readiness readiness, int milliseconds) override;
  void Beep() override;
  std::optional<WindowSize> PendingResize() override;
  std::optional<Key> ReadKeyOrResize() override;

  // When the terminal type used is not the one TERM names (an unknown or
  // unset TERM), the line that says which was used; else empty.
  const std::string& FallbackNotice() const;

  // Called right before every wait blocks, after the signals have been
  // looked at: the reader's test hooks deliver a signal there.
  void SetBeforeBlocking(std::function<void()> hook);

 private:
  friend std::unique_ptr<TtyTerminal> OpenTerminal(ExitChain& chain, std::string& error,
                                                   curses::Refusal* refusal);
  TtyTerminal(ExitChain& chain, std::unique_ptr<TtyState> state);

  // The one wait: until input came (and was read), `fd` is ready, a signal
  // arrived, or `milliseconds` passed (negative: no limit).
  enum class Woke { kInput, kReady, kSignal, kTimeout };
  Woke Wait(int fd, Readiness readiness, int milliseconds);
  // Acts on what the signals recorded: throws for the ending ones, stops
  // for Ctrl-Z, repaints after a continue or a resize.
  void FollowSignals();
  void Suspend();
  void FollowResize();
  void Repaint();
  void Draw();
  // The next key the bytes read so far give, if any.
  std::optional<Key> TakeKey();
  std::optional<Key> NextKey(bool until_resize);

  ExitChain& chain_;
  std::unique_ptr<TtyState> state_;
};

// Checks that standard input and output are terminals that can address the
// cursor and are at least 80x24, then takes the terminal. The terminal type
// is TERM's, or the closest one the system has where it has not that one,
// or the reader's own copy of one (terminal_type.h). On failure returns
// null with the reason in `error` (no program name, no newline) and, when
// `refusal` is given, its kind there; nothing is written to the terminal.
std::unique_ptr<TtyTerminal> OpenTerminal(ExitChain& chain, std::string& error,
                                          curses::Refusal* refusal = nullptr);

}  // namespace quire::console

#pragma once
// The real terminal: presents the toolkit's cell buffer with its own screen
// writer over terminfo and reads keys as PC key codes through ncursesw,
// which also switches the terminal's modes but never draws.
//
// Open it with OpenTerminal after the program's ExitChain exists: the chain
// must own the signals before curses starts (curses installs its own
// SIGINT/SIGTERM handlers only where it finds the default), and the
// terminal pushes its undo (endwin) onto the chain.
//
// Waits (ReadKey, KeyWaiting, WaitForKeyOr) throw Interrupted once SIGINT, SIGTERM,
// SIGHUP or SIGQUIT has arrived, and InputEnded when the terminal has gone
// away. A resize repaints the last frame, cut to the new size, and is
// reported through PendingResize. Ctrl-Z (SIGTSTP) puts the terminal back
// as it was found and stops the program; when it is continued the terminal
// is taken up again and the whole frame sent anew. Both are acted on in the
// waits, never in a signal handler. While the program has the terminal, its
// alternate-scroll mode is on: the mouse wheel arrives as Up and Down.

#include <memory>
#include <optional>
#include <string>

#include "console/curses/exit_chain.h"
#include "console/curses/terminal_checks.h"
#include "console/terminal.h"

namespace quire::console {

struct CursesState;

class CursesTerminal final : public Terminal {
 public:
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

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

 private:
  friend std::unique_ptr<CursesTerminal> OpenTerminal(ExitChain& chain, std::string& error,
                                                      curses::Refusal* refusal);
  CursesTerminal(ExitChain& chain, std::unique_ptr<CursesState> state);

  void Close();
  void SetAlternateScroll(bool on);
  void Draw();
  void Repaint();
  bool TakeBufferedKey(Key& key);
  void WaitForInput();
  void FollowResize();
  // Acts on Ctrl-Z and on a continue after any stop; from the waits.
  void FollowJobControl();
  std::optional<Key> NextKey(bool until_resize);

  ExitChain& chain_;
  std::unique_ptr<CursesState> state_;
};

// Checks that standard input and output are terminals that can address the
// cursor and are at least 80x24, then starts curses. The terminal type is
// TERM's, or the closest one the system has where it has not that one, or
// the reader's own copy of one (terminal_type.h). On failure returns null
// with the reason in `error` (no program name, no newline) and, when
// `refusal` is given, its kind there; nothing is written to the terminal.
std::unique_ptr<CursesTerminal> OpenTerminal(ExitChain& chain, std::string& error,
                                             curses::Refusal* refusal = nullptr);

}  // namespace quire::console

#include "console/curses/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "console/curses/built_in_terminfo.h"
#include "console/curses/colour_map.h"
#include "console/curses/glyph_fallback.h"
#include "console/curses/key_map.h"
#include "console/curses/screen_writer.h"
#include "console/curses/terminal_caps.h"
#include "console/curses/terminal_checks.h"
#include "console/curses/terminal_type.h"

namespace quire::console {

using curses::CellLook;
using curses::ColourDepth;
using curses::DisplayFacts;

struct CursesState {
  SCREEN* screen = nullptr;
  // curses' own stream: a second descriptor of standard output, so that its
  // start-up bytes can be sent elsewhere (see OpenTerminal).
  FILE* curses_output = nullptr;
  // Keys are read through a pad: curses refreshes a window that has been
  // touched or moved before it reads a key, and a pad never, so curses
  // never writes over what the screen writer sent.
  WINDOW* input = nullptr;
  int undo_token = 0;
  std::string type;            // the terminal type curses was given
  std::string fallback_notice; // why that is not TERM's, or empty
  bool alternate_scroll = false;  // the terminal's wheel mode is on
  bool has_alternate_scroll = true;  // the terminal may know that mode
  int rows = kMinRows;         // the terminal's rows, at most kMaxRows
  std::optional<WindowSize> pending_resize;  // not yet taken by PendingResize
  DisplayFacts display;
  bool utf8 = true;            // the locale can carry Unicode glyphs
  std::vector<curses::RuntimeKeyCode> runtime_keys;  // kPRV5/kNXT5 as this TERM numbers them

  // The whole last frame, so a resize or a continue can repaint it, also
  // its rows below a shrunken terminal, which a later growth brings back.
  std::vector<Cell> shown;
  int frame_rows = 0;
  bool bright_background = false;
  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_visible = true;

  curses::Capabilities caps;
  std::optional<curses::ScreenWriter> writer;  // what the terminal shows, and the bytes to change it

  std::optional<Key> waiting;  // a key KeyWaiting took from curses
};

namespace {

// The Linux console's own entries (linux, linux-16color, ...).
bool IsLinuxConsole(std::string_view type) { return type.starts_with("linux"); }

bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// xterm's alternate-scroll mode: on the alternate screen the terminal sends
// the wheel as cursor Up and Down, as xterm, VTE terminals, kitty, foot and
// others do, without mouse reporting, so selecting text with the mouse
// still works. A terminal that does not know the mode ignores it.
constexpr std::string_view kAlternateScrollOn = "\033[?1007h";
constexpr std::string_view kAlternateScrollOff = "\033[?1007l";

// Straight to the terminal: curses writes its own output with write(2) as
// each refresh ends, so these bytes take their place between curses' own
// only when written the same way (putp would leave them in stdio's buffer).
void WriteToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs `step` with curses' descriptor on /dev/null, then puts the terminal
// back under it; false if /dev/null would not open (in a bare root), and
// curses' bytes went to the terminal.
template <typename Step>
bool SendCursesStartToNowhere(int curses_fd, Step step) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || dup2(nowhere, curses_fd) < 0) {
    if (nowhere >= 0) close(nowhere);
    step();
    return false;
  }
  close(nowhere);
  step();
  dup3(STDOUT_FILENO, curses_fd, O_CLOEXEC);
  return true;
}

void SendAlternateScroll(CursesState& s, bool on) {
  if (s.alternate_scroll == on || !s.has_alternate_scroll) return;
  WriteToTerminal(on ? kAlternateScrollOn : kAlternateScrollOff);
  s.alternate_scroll = on;
}

// Whether cells go out as Unicode follows the locale. Of the character sets
// the C library converts itself it has UTF-8 and ASCII; any other would
// have it load a conversion module at run time, which a statically linked
// reader on another machine must not, and outside UTF-8 the reader draws
// with ASCII and the line-drawing set alone. Such a locale's character
// type gives way to plain ASCII.
void SetUpLocale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") != 0 && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
    std::setlocale(LC_CTYPE, "C");
  }
}

// From the entry alone: curses' colours are not started, since curses
// draws nothing (the screen writer does) and starting them would have it
// send colour resets of its own.
DisplayFacts SetUpColours(std::string_view type) {
  DisplayFacts facts;
  facts.depth = ColourDepth::kMonochrome;
  if (!has_colors() || NoColorRequested()) return facts;
  const int colours = tigetnum("colors");
  const int pairs = tigetnum("pairs");
  if (colours >= 16 && pairs >= 256) {
    facts.depth = ColourDepth::kSixteen;
  } else if (colours >= 8 && pairs >= 64) {
    facts.depth = ColourDepth::kEight;
  } else {
    return facts;
  }
  facts.blink_shows_bright_background =
      facts.depth == ColourDepth::kEight && IsLinuxConsole(type);
  return facts;
}

// Teaches curses the sequences its terminfo entry lacks, and learns how
// this TERM numbers the extended Ctrl-PgUp/PgDn names.
std::vector<curses::RuntimeKeyCode> SetUpKeys() {
  std::vector<curses::RuntimeKeyCode> runtime;
  const struct {
    const char* name;
    Key key;
  } extended_names[] = {{"kPRV5", Extended(kCtrlPgUp)}, {"kNXT5", Extended(kCtrlPgDn)}};
  for (const auto& entry : extended_names) {
    const std::string bytes = curses::WithoutPadding(tigetstr(entry.name));
    if (bytes.empty()) continue;
    const int code = key_defined(bytes.c_str());
    if (code > 0) {
      runtime.push_back({code, entry.key});
    } else if (code == 0) {
      define_key(bytes.c_str(), curses::OwnKeyCode(entry.key));
    }
  }
  for (const curses::AlternateSequence& alt : curses::AlternateSequences()) {
    // 0: unknown. A prefix of a longer known sequence (-1) or a sequence
    // that already has a meaning stays as terminfo has it.
    if (key_defined(alt.bytes.c_str()) == 0) {
      define_key(alt.bytes.c_str(), curses::OwnKeyCode(alt.key));
    }
  }
  return runtime;
}

// What a crash handler writes: attributes off, cursor on, keypad back to
// normal, the wheel mode off, and the normal screen back.
std::string EmergencyReset() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmkx"}) bytes += curses::WithoutPadding(tigetstr(name));
  bytes += kAlternateScrollOff;
  return bytes + curses::WithoutPadding(tigetstr("rmcup"));
}

// The VT100 line-drawing letter of each glyph, as terminfo's acsc names them.
char Vt100Letter(curses::LineGlyph glyph) {
  using enum curses::LineGlyph;
  switch (glyph) {
    case kNone: return '\0';
    case kUpperLeft: return 'l';
    case kUpperRight: return 'k';
    case kLowerLeft: return 'm';
    case kLowerRight: return 'j';
    case kHorizontal: return 'q';
    case kVertical: return 'x';
    case kTeeLeft: return 't';
    case kTeeRight: return 'u';
    case kTeeUp: return 'v';
    case kTeeDown: return 'w';
    case kCross: return 'n';
    case kBlock: return '0';
    case kCheckerBoard: return 'a';
    case kBullet: return '~';
    case kDegree: return 'f';
    case kPlusMinus: return 'g';
    case kLessEqual: return 'y';
    case kGreaterEqual: return 'z';
    case kPi: return '{';
    case kSterling: return '}';
    case kDiamond: return '`';
    case kArrowUp: return '-';
    case kArrowDown: return '.';
    case kArrowLeft: return ',';
    case kArrowRight: return '+';
  }
  return '\0';
}

// One cell as the terminal is to show it: the glyph in the locale's way
// (Unicode, else the line-drawing set, else ASCII) and the attribute as
// colours and renditions.
curses::OutCell OutCellOf(Cell cell, const CursesState& s) {
  const CellLook look = curses::LookOf(cell.attr, s.display, s.bright_background);
  curses::OutCell out;
  if (const int n = curses::ColourCount(s.display.depth); n > 0) {
    // The inverse of PairNumber.
    const int index = look.pair ^ 7;
    out.pen.fg = static_cast<int16_t>(index % n);
    out.pen.bg = static_cast<int16_t>(index / n);
  }
  out.pen.bold = look.bold;
  out.pen.blink = look.blink;
  out.pen.reverse = look.reverse;
  out.pen.underline = look.underline;
  if (look.invisible) return out;
  if (s.utf8) {
    out.glyph = cell.ch;
    return out;
  }
  const std::optional<uint8_t> code = base::UnicodeToCp437(cell.ch);
  if (!code) {
    out.glyph = static_cast<unsigned char>(curses::UnicodeStandIn(cell.ch));
    return out;
  }
  if (const char letter = Vt100Letter(curses::LineGlyphOf(*code)); letter != '\0') {
    if (const std::optional<char> shown = curses::LineDrawingLetter(s.caps, letter)) {
      out.glyph = static_cast<unsigned char>(*shown);
      out.line_drawing = true;
      return out;
    }
  }
  out.glyph = static_cast<unsigned char>(base::AsciiStandIn(*code));
  return out;
}

}  // namespace

std::unique_ptr<CursesTerminal> OpenTerminal(ExitChain& chain, std::string& error,
                                             curses::Refusal* refusal) {
  auto refuse = [&](curses::Refusal why, std::string message) {
    if (refusal != nullptr) *refusal = why;
    error = std::move(message);
    return nullptr;
  };
  SetUpLocale();
  if (std::string problem = curses::StreamProblem(); !problem.empty()) {
    return refuse(curses::Refusal::kUnusable, problem);
  }

  const char* term = std::getenv("TERM");
  const curses::TerminalChoice choice = curses::ChooseTerminalType(
      term != nullptr ? term : "", curses::InTerminfoDatabase,
      [](std::string_view name) { return curses::FindBuiltInEntry(name) != nullptr; });
  // The terminal checks and curses must both read the reader's own entry;
  // it is removed as soon as curses has it.
  curses::PrivateTerminfo own_entry(chain);
  if (choice.built_in && !own_entry.Install(*curses::FindBuiltInEntry(choice.name), error)) {
    return refuse(curses::Refusal::kUnusable, error);
  }
  curses::TerminalSize size;
  if (const curses::Refusal why = curses::CheckTerminal(choice.name, choice.requested, error, size);
      why != curses::Refusal::kNone) {
    return refuse(why, error);
  }

  auto state = std::make_unique<CursesState>();
  state->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  state->type = choice.name;
  state->fallback_notice = curses::FallbackNotice(choice);
  const int curses_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  state->curses_output = curses_fd < 0 ? nullptr : fdopen(curses_fd, "w");
  if (state->curses_output == nullptr) {
    if (curses_fd >= 0) close(curses_fd);
    own_entry.Remove();
    return refuse(curses::Refusal::kUnusable, "the terminal cannot be started");
  }
  state->screen = newterm(choice.name.c_str(), state->curses_output, stdin);
  own_entry.Remove();
  if (state->screen == nullptr) {
    std::fclose(state->curses_output);
    return refuse(curses::Refusal::kUnusable, "the terminal cannot be started");
  }
  auto terminal = std::unique_ptr<CursesTerminal>(new CursesTerminal(chain, std::move(state)));
  CursesState& s = *terminal->state_;
  // The size may differ from the check's if LINES/COLUMNS disagreed with
  // terminfo in a way curses resolves differently; curses has the last word.
  if (std::string problem = curses::SizeProblem({COLS, LINES}); !problem.empty()) {
    terminal->Close();
    return refuse(curses::Refusal::kUnusable, problem);
  }

  cbreak();  // not raw: Ctrl-C and Ctrl-Z keep their meaning
  noecho();
  nonl();
  s.input = newpad(1, 1);
  if (s.input == nullptr) {
    terminal->Close();
    return refuse(curses::Refusal::kUnusable, "the terminal cannot be started");
  }
  intrflush(s.input, FALSE);
  nodelay(s.input, TRUE);  // we block in poll(2), where signals reach us
  // The default wait for the rest of an escape sequence is a whole second.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

  s.rows = std::min(LINES, kMaxRows);
  s.display = SetUpColours(s.type);
  s.runtime_keys = SetUpKeys();
  s.caps = curses::ReadCapabilities();
  s.writer.emplace(s.caps, std::min(COLS, kColumns), s.rows);
  ExitChain::SetEmergencyReset(EmergencyReset());
  // curses holds its start-up bytes (the alternate screen, then resets of
  // the scroll region, the attributes, insert mode and wrapping) until the
  // keypad's mode or the cursor's visibility sends them. Those go nowhere,
  // and the reader sends the three modes it needs itself: the screen writer
  // sets every attribute it uses, and like other pagers the reader does not
  // undo a scroll region or insert mode that a program which died left on.
  // curses still believes it sent them, so endwin and the resume after
  // Ctrl-Z undo and redo its modes as usual. Sent twice, the alternate
  // screen would save the hidden cursor as the one to bring back at the end.
  // curses is never refreshed while it has the terminal: its first refresh
  // would clear the screen in its colours, and the cells are the writer's.
  const bool diverted = SendCursesStartToNowhere(curses_fd, [&] {
    keypad(s.input, TRUE);
    curs_set(0);
  });
  if (diverted) WriteToTerminal(s.caps.smcup + s.caps.smkx + s.caps.civis);
  s.writer->CursorHidden();
  // The Linux console has no such mode (its wheel is gpm's, as mouse
  // events) and ignores the sequence: it is not sent there.
  s.has_alternate_scroll = !IsLinuxConsole(s.type);
  terminal->SetAlternateScroll(true);
  return terminal;
}

CursesTerminal::CursesTerminal(ExitChain& chain, std::unique_ptr<CursesState> state)
    : chain_(chain), state_(std::move(state)) {
  CursesState* s = state_.get();
  s->undo_token = chain_.Push([s] {
    ExitChain::SetEmergencyReset({});
    if (s->screen == nullptr) return;
    SendAlternateScroll(*s, false);
    if (s->writer) WriteToTerminal(s->writer->Leave());
    endwin();
    if (s->input != nullptr) delwin(s->input);
    s->input = nullptr;
    delscreen(s->screen);
    s->screen = nullptr;
    if (s->curses_output != nullptr) std::fclose(s->curses_output);
    s->curses_output = nullptr;
  });
}

CursesTerminal::~CursesTerminal() { Close(); }

void CursesTerminal::Close() { chain_.Undo(state_->undo_token); }

void CursesTerminal::SetAlternateScroll(bool on) { SendAlternateScroll(*state_, on); }

const std::string& CursesTerminal::FallbackNotice() const { return state_->fallback_notice; }

int CursesTerminal::Rows() const { return state_->rows; }

bool CursesTerminal::IsColour() const {
  return state_->display.depth != ColourDepth::kMonochrome;
}

bool CursesTerminal::HasEgaOrVga() const {
  return state_->display.depth == ColourDepth::kSixteen;
}

void CursesTerminal::Draw() {
  CursesState& s = *state_;
  curses::ScreenWriter& writer = *s.writer;
  const int rows = writer.Rows();
  const int columns = writer.Columns();
  std::vector<curses::OutCell> target(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                                      OutCellOf(Cell{}, s));
  const int frame_rows = std::min(rows, s.frame_rows);
  for (int row = 0; row < frame_rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      target[static_cast<std::size_t>(row * columns + column)] =
          OutCellOf(s.shown[static_cast<std::size_t>(row * kColumns + column)], s);
    }
  }
  WriteToTerminal(writer.Render(target, s.cursor_row - 1, s.cursor_column - 1, s.cursor_visible));
}

void CursesTerminal::Present(const Frame& frame) {
  CursesState& s = *state_;
  if (s.screen == nullptr || frame.cells == nullptr) return;
  const int rows = std::clamp(frame.rows, 0, kMaxRows);
  s.frame_rows = std::min(rows, static_cast<int>(frame.cells->size() / kColumns));
  s.shown.assign(frame.cells->begin(), frame.cells->begin() + s.frame_rows * kColumns);
  s.bright_background = frame.bright_background;
  if (frame.dirty != nullptr) std::fill(frame.dirty->begin(), frame.dirty->end(), false);
  s.cursor_column = std::clamp(frame.cursor_column, 1, kColumns);
  s.cursor_row = std::clamp(frame.cursor_row, 1, s.rows);
  s.cursor_visible = frame.cursor_visible;
  Draw();
}

void CursesTerminal::ScrollHint(int top, int bottom, int lines) {
  CursesState& s = *state_;
  if (s.screen == nullptr || lines == 0) return;
  top = std::max(top, 1);
  // A region that no longer fits a shrunken terminal cannot be scrolled
  // there: those rows are sent anew.
  if (bottom > s.writer->Rows() || std::abs(lines) > bottom - top) return;
  s.writer->Scroll(top - 1, bottom - 1, lines);
}

void CursesTerminal::Repaint() {
  CursesState& s = *state_;
  // After a resize or a stop the terminal may show anything: cleared and
  // sent whole.
  s.writer->Resize(std::min(COLS, kColumns), s.rows);
  Draw();
}

bool CursesTerminal::TakeBufferedKey(Key& key) {
  CursesState& s = *state_;
  if (s.screen == nullptr) throw InputEnded();
  for (;;) {
    wint_t value = 0;
    const int status = wget_wch(s.input, &value);
    if (status == ERR) return false;
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
      FollowResize();
      continue;
    }
    if (auto mapped = curses::KeyFromCurses(status == KEY_CODE_YES, value, s.runtime_keys)) {
      key = *mapped;
      return true;
    }
  }
}

void CursesTerminal::WaitForInput() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  const int n = poll(&input, 1, -1);
  if (n < 0) {
    if (errno == EINTR) return;  // a signal: the caller looks at what it was
    throw InputEnded();
  }
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw InputEnded();
  // Readable with nothing to read is the end of input: a read would give 0
  // (or EIO) at once, forever.
  int available = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available == 0) throw InputEnded();
}

void CursesTerminal::FollowResize() {
  CursesState& s = *state_;
  // curses has already taken the new size into LINES and COLS. Rows beyond
  // the frame's stay blank until the program lays out anew.
  s.rows = std::clamp(LINES, 1, kMaxRows);
  s.pending_resize = WindowSize{COLS, LINES};
  Repaint();
}

void CursesTerminal::FollowJobControl() {
  CursesState& s = *state_;
  if (s.screen == nullptr) return;
  if (ExitChain::TakeStopRequest()) {
    // endwin gives the terminal back as the shell had it: tty modes, the
    // normal screen, the keypad in its normal mode; the wheel mode and the
    // cursor are put back first, as at the end of the program.
    SendAlternateScroll(s, false);
    WriteToTerminal(s.writer->Leave());
    endwin();
    std::fflush(stdout);
    ExitChain::StopProgram();
    (void)ExitChain::TakeContinued();
    // curses' refresh takes the terminal up again (its modes, the
    // alternate screen); then the cells, and the cursor's visibility on
    // that screen, since some terminals keep one per screen. curses finds
    // a size changed meanwhile itself and reports KEY_RESIZE.
    refresh();
    Repaint();
    SendAlternateScroll(s, true);
    return;
  }
  // Stopped by other means (SIGSTOP) and continued: whatever was drawn
  // meanwhile is on the screen now.
  if (ExitChain::TakeContinued()) Repaint();
}

std::optional<Key> CursesTerminal::NextKey(bool until_resize) {
  CursesState& s = *state_;
  for (;;) {
    ExitChain::ThrowIfInterrupted();
    FollowJobControl();
    if (until_resize && s.pending_resize) return std::nullopt;
    if (s.waiting) {
      const Key key = *s.waiting;
      s.waiting.reset();
      return key;
    }
    Key key;
    if (TakeBufferedKey(key)) {
      // Looked at again at the top: a resize taken on the way comes first.
      s.waiting = key;
      continue;
    }
    if (until_resize && s.pending_resize) return std::nullopt;
    ExitChain::ThrowIfInterrupted();
    FollowJobControl();
    WaitForInput();
  }
}

Key CursesTerminal::ReadKey() { return *NextKey(false); }

std::optional<Key> CursesTerminal::ReadKeyOrResize() { return NextKey(true); }

std::optional<WindowSize> CursesTerminal::PendingResize() {
  const std::optional<WindowSize> size = state_->pending_resize;
  state_->pending_resize.reset();
  return size;
}

bool CursesTerminal::KeyWaiting() {
  CursesState& s = *state_;
  ExitChain::ThrowIfInterrupted();
  FollowJobControl();
  if (s.waiting) return true;
  Key key;
  if (TakeBufferedKey(key)) {
    s.waiting = key;
    return true;
  }
  // A terminal that went away counts as a key waiting: the caller's ReadKey
  // then ends the input.
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) > 0) {
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available == 0) return true;
  }
  return false;
}

WaitEnd CursesTerminal::WaitForKeyOr(int fd, Readiness readiness, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  CursesState& s = *state_;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (;;) {
    ExitChain::ThrowIfInterrupted();
    FollowJobControl();
    if (s.waiting) return WaitEnd::kKey;
    Key key;
    if (TakeBufferedKey(key)) {
      s.waiting = key;
      return WaitEnd::kKey;
    }
    int timeout = -1;
    if (milliseconds >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return WaitEnd::kTimeout;
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {
        {STDIN_FILENO, POLLIN, 0},
        {fd, static_cast<short>(readiness == Readiness::kWritable ? POLLOUT : POLLIN), 0}};
    const int n = poll(fds, fd >= 0 ? 2 : 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;  // a signal: looked at on top
      throw InputEnded();
    }
    if (n == 0) return WaitEnd::kTimeout;
    if (fd >= 0 && fds[1].revents != 0) return WaitEnd::kReady;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw InputEnded();
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available == 0) throw InputEnded();
    // Bytes of a key: curses makes the key of them on top, or waits for
    // the rest of a sequence.
  }
}

void CursesTerminal::Beep() {
  if (state_->screen != nullptr) beep();
}

}  // namespace quire::console

#include "console/curses/tty_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/cp437.h"
#include "console/curses/built_in_terminfo.h"
#include "console/curses/cell_conversion.h"
#include "console/curses/colour_map.h"
#include "console/curses/key_decoder.h"
#include "console/curses/screen_writer.h"
#include "console/curses/terminal_caps.h"
#include "console/curses/terminal_checks.h"
#include "console/curses/terminal_type.h"
#include "console/curses/terminfo_entry.h"

namespace quire::console {

using curses::CellLook;
using curses::ColourDepth;
using curses::DisplayFacts;
using Clock = std::chrono::steady_clock;

struct TtyState {
  std::unique_ptr<curses::TerminfoEntry> entry;
  curses::Capabilities caps;
  std::optional<curses::ScreenWriter>
      writer;                                 // what the terminal shows, and the bytes to change it
  std::optional<curses::KeyDecoder> decoder;  // the keys in the bytes read
  DisplayFacts display;
  bool utf8 = true;                  // the locale can carry Unicode glyphs
  bool has_alternate_scroll = true;  // the terminal may know the wheel's mode
  std::string fallback_notice;       // why the type used is not TERM's, or empty

  termios program_modes = {};  // the modes the reader runs in
  termios shell_modes = {};    // the modes it found, for Ctrl-Z
  bool active = false;         // the reader has the terminal (not stopped, not closed)
  int undo_token = 0;

  int rows = kMinRows;  // the terminal's rows, at most kMaxRows
  int columns = kColumns;
  std::optional<WindowSize> pending_resize;  // not yet taken by PendingResize

  // The last frame presented: the console's cells, not a copy of them, so
  // that a resize or a continue can send them again.
  Frame frame;
  bool bright_background = false;
  // Rows of the frame as terminal cells, converted as the writer asks for
  // them, once per drawing (stamp).
  std::vector<curses::OutCell> converted;
  std::vector<unsigned> converted_at;
  unsigned stamp = 0;
  // Each attribute byte as the terminal shows it: an empty cell in its
  // colours and renditions (glyph U'\0' where it shows nothing), for the
  // blink setting they were worked out for.
  std::array<curses::OutCell, 256> looks;
  std::optional<bool> looks_for_bright;

  std::deque<Key> waiting;       // keys decoded and not yet read
  bool input_fresh = false;      // bytes came and the decoder has not waited since
  Clock::time_point last_input;  // when it first waited on the bytes that came last
  // How long the decoder waits, from its last answer, for the rest of a
  // sequence before it decides; -1 when it has nothing pending.
  int decoder_wait = -1;
  bool input_ended = false;  // the terminal went away
  std::function<void()> before_blocking;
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
// still works. A terminal that does not know the mode ignores it; the Linux
// console has no such mode (its wheel is gpm's) and is not sent it.
constexpr std::string_view kAlternateScrollOn = "\033[?1007h";
constexpr std::string_view kAlternateScrollOff = "\033[?1007l";

void WriteToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal went away: the input says so
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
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

DisplayFacts ColoursOf(const curses::TerminfoEntry& entry, std::string_view type) {
  DisplayFacts facts;
  facts.depth = ColourDepth::kMonochrome;
  const bool can_colour = !entry.String("setaf").empty() || !entry.String("setf").empty();
  if (!can_colour || NoColorRequested()) return facts;
  const int colours = entry.Number("colors");
  const int pairs = entry.Number("pairs");
  if (colours >= 16 && pairs >= 256) {
    facts.depth = ColourDepth::kSixteen;
  } else if (colours >= 8 && pairs >= 64) {
    facts.depth = ColourDepth::kEight;
  } else {
    return facts;
  }
  facts.blink_shows_bright_background = facts.depth == ColourDepth::kEight && IsLinuxConsole(type);
  return facts;
}

// The modes a full-screen reader runs in: each key as it is typed, no
// echo, Enter as a carriage return, and the output as it is written (the
// screen writer sends no tab and no line feed it means as a new line), so
// the terminal driver passes it on without looking at each byte; Ctrl-C,
// Ctrl-Z and flow control keep their meaning.
termios ProgramModes(termios modes) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  modes.c_iflag &= static_cast<tcflag_t>(~ICRNL);
  modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// What the reader sends to take the terminal, and to give it back.
std::string EnterBytes(const TtyState& s) {
  std::string bytes = s.caps.smcup + s.caps.smkx + s.caps.civis;
  if (s.has_alternate_scroll) bytes += kAlternateScrollOn;
  return bytes;
}

std::string LeaveBytes(TtyState& s) {
  std::string bytes;
  if (s.has_alternate_scroll) bytes += kAlternateScrollOff;
  bytes += s.writer->Leave();
  return bytes + s.caps.rmkx + s.caps.rmcup;
}

// What a crash handler writes: attributes off, cursor on, keypad back to
// normal, the wheel mode off, and the normal screen back.
std::string EmergencyReset(const curses::Capabilities& caps) {
  return caps.sgr0 + caps.cnorm + caps.rmkx + std::string(kAlternateScrollOff) + caps.rmcup;
}

// An attribute as the terminal shows it (see TtyState::looks).
curses::OutCell LookOfAttr(uint8_t attr, const TtyState& s) {
  const CellLook look = curses::LookOf(attr, s.display, s.bright_background);
  curses::OutCell out;
  if (const int n = curses::ColourCount(s.display.depth); n > 0) {
    // The inverse of PairNumber.
    const int index = look.pair ^ 7;
    out.pen.fg = static_cast<int8_t>(index % n);
    out.pen.bg = static_cast<int8_t>(index / n);
  }
  out.pen.bold = look.bold;
  out.pen.blink = look.blink;
  out.pen.reverse = look.reverse;
  out.pen.underline = look.underline;
  out.glyph = look.invisible ? U'\0' : U' ';
  return out;
}

// The last frame as the screen writer asks for it: a row is converted to
// terminal cells only when the writer looks at it, which it does only for
// rows that may have changed.
class FrameTarget : public curses::ScreenWriter::Target {
 public:
  FrameTarget(TtyState& s, bool all_changed) : s_(s), all_changed_(all_changed) {
    if (s_.looks_for_bright != s_.bright_background) {
      for (int attr = 0; attr < 256; ++attr) {
        s_.looks[static_cast<std::size_t>(attr)] = LookOfAttr(static_cast<uint8_t>(attr), s_);
      }
      s_.looks_for_bright = s_.bright_background;
    }
    const std::size_t size = static_cast<std::size_t>(s.writer->Rows()) * s.writer->Columns();
    if (s_.converted.size() != size) {
      s_.converted.assign(size, curses::OutCell{});
      s_.converted_at.assign(static_cast<std::size_t>(s.writer->Rows()), 0);
    }
    if (++s_.stamp == 0) {
      std::fill(s_.converted_at.begin(), s_.converted_at.end(), 0);
      s_.stamp = 1;
    }
    conversion_ = {s_.utf8, &s_.caps, &s_.looks, s_.frame.clusters};
    frame_rows_ =
        s_.frame.cells == nullptr
            ? 0
            : std::min(s_.frame.rows, static_cast<int>(s_.frame.cells->size() / kColumns));
  }

  bool Changed(int row) const override {
    if (all_changed_ || row >= frame_rows_) return all_changed_;
    return s_.frame.dirty == nullptr || (*s_.frame.dirty)[static_cast<std::size_t>(row)];
  }

  const curses::OutCell* Row(int row) override {
    const int columns = s_.writer->Columns();
    curses::OutCell* out = s_.converted.data() + static_cast<std::size_t>(row) * columns;
    unsigned& at = s_.converted_at[static_cast<std::size_t>(row)];
    if (at != s_.stamp) {
      at = s_.stamp;
      const Cell* cells = row < frame_rows_ ? s_.frame.cells->data() + row * kColumns : nullptr;
      curses::ConvertRow(cells, columns, conversion_, out);
    }
    return out;
  }

  std::u32string_view Cluster(uint16_t number) const override {
    return s_.frame.clusters != nullptr ? s_.frame.clusters->At(number) : std::u32string_view{};
  }

 private:
  TtyState& s_;
  bool all_changed_;
  curses::Conversion conversion_;
  int frame_rows_ = 0;
};

}  // namespace

std::unique_ptr<TtyTerminal> OpenTerminal(ExitChain& chain, std::string& error,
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
  auto state = std::make_unique<TtyState>();
  TtyState& s = *state;
  s.entry = choice.built_in
                ? curses::TerminfoEntry::FromMemory(curses::FindBuiltInEntry(choice.name)->data)
                : curses::TerminfoEntry::FromDatabase(choice.name);
  curses::TerminalSize size;
  if (const curses::Refusal why =
          curses::CheckTerminal(s.entry.get(), choice.name, choice.requested, error, size);
      why != curses::Refusal::kNone) {
    return refuse(why, error);
  }
  if (tcgetattr(STDIN_FILENO, &s.shell_modes) != 0) {
    return refuse(curses::Refusal::kUnusable, "the terminal's modes cannot be read");
  }
  s.program_modes = ProgramModes(s.shell_modes);
  s.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  s.fallback_notice = curses::FallbackNotice(choice);
  s.caps = curses::ReadCapabilities(*s.entry);
  s.display = ColoursOf(*s.entry, choice.name);
  s.has_alternate_scroll = !IsLinuxConsole(choice.name);
  s.rows = std::min(size.height, kMaxRows);
  s.columns = size.width;
  s.writer.emplace(s.caps, std::min(s.columns, kColumns), s.rows);
  s.decoder.emplace([&entry = *s.entry](std::string_view name) { return entry.String(name); },
                    curses::EscapeDelayFrom(std::getenv("ESCDELAY")));

  auto terminal = std::unique_ptr<TtyTerminal>(new TtyTerminal(chain, std::move(state)));
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &s.program_modes) != 0) {
    return refuse(curses::Refusal::kUnusable, "the terminal's modes cannot be set");
  }
  s.active = true;
  ExitChain::SetEmergencyReset(EmergencyReset(s.caps));
  WriteToTerminal(EnterBytes(s));
  s.writer->CursorHidden();
  return terminal;
}

TtyTerminal::TtyTerminal(ExitChain& chain, std::unique_ptr<TtyState> state)
    : chain_(chain), state_(std::move(state)) {
  TtyState* s = state_.get();
  s->undo_token = chain_.Push([s] {
    ExitChain::SetEmergencyReset({});
    if (!s->active) return;
    WriteToTerminal(LeaveBytes(*s));
    tcsetattr(STDIN_FILENO, TCSADRAIN, &s->shell_modes);
    s->active = false;
  });
}

TtyTerminal::~TtyTerminal() { chain_.Undo(state_->undo_token); }

const std::string& TtyTerminal::FallbackNotice() const { return state_->fallback_notice; }

void TtyTerminal::SetBeforeBlocking(std::function<void()> hook) {
  state_->before_blocking = std::move(hook);
}

int TtyTerminal::Rows() const { return state_->rows; }

bool TtyTerminal::IsColour() const { return state_->display.depth != ColourDepth::kMonochrome; }

bool TtyTerminal::HasEgaOrVga() const { return state_->display.depth == ColourDepth::kSixteen; }

// --- Output ------------------------------------------------------------------------

void TtyTerminal::Draw() {
  TtyState& s = *state_;
  FrameTarget target(s, false);
  const Frame& f = s.frame;
  WriteToTerminal(s.writer->Render(target, std::clamp(f.cursor_row, 1, s.rows) - 1,
                                   std::clamp(f.cursor_column, 1, kColumns) - 1, f.cursor_visible));
  if (f.dirty != nullptr) std::fill(f.dirty->begin(), f.dirty->end(), false);
}

void TtyTerminal::Present(const Frame& frame) {
  TtyState& s = *state_;
  if (frame.cells == nullptr) return;
  s.frame = frame;
  s.bright_background = frame.bright_background;
  if (s.active) Draw();
}

void TtyTerminal::ScrollHint(int top, int bottom, int lines) {
  TtyState& s = *state_;
  if (lines == 0) return;
  top = std::max(top, 1);
  // A region that no longer fits a shrunken terminal cannot be scrolled
  // there: the writer sends those rows anew.
  if (bottom > s.writer->Rows() || std::abs(lines) > bottom - top) {
    s.writer->Invalidate();
    return;
  }
  s.writer->Scroll(top - 1, bottom - 1, lines);
}

void TtyTerminal::Repaint() {
  TtyState& s = *state_;
  // After a resize or a stop the terminal may show anything: cleared and
  // sent whole.
  s.writer->Resize(std::min(s.columns, kColumns), s.rows);
  FrameTarget target(s, true);
  const Frame& f = s.frame;
  WriteToTerminal(s.writer->Render(target, std::clamp(f.cursor_row, 1, s.rows) - 1,
                                   std::clamp(f.cursor_column, 1, kColumns) - 1, f.cursor_visible));
}

void TtyTerminal::Beep() {
  if (state_->active) WriteToTerminal(state_->caps.bel.empty() ? "\a" : state_->caps.bel);
}

// --- Signals -------------------------------------------------------------------------

void TtyTerminal::FollowResize() {
  TtyState& s = *state_;
  winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  // Rows beyond the frame's stay blank until the program lays out anew.
  s.rows = std::clamp(static_cast<int>(ws.ws_row), 1, kMaxRows);
  s.columns = ws.ws_col;
  s.pending_resize = WindowSize{ws.ws_col, ws.ws_row};
  if (s.active) Repaint();
}

void TtyTerminal::Suspend() {
  TtyState& s = *state_;
  // The terminal as the shell had it: the normal screen, the keypad in its
  // normal mode, the wheel mode off, the cursor shown, the modes it had.
  WriteToTerminal(LeaveBytes(s));
  tcsetattr(STDIN_FILENO, TCSADRAIN, &s.shell_modes);
  s.active = false;
  ExitChain::StopProgram();
  (void)ExitChain::TakeContinued();
  // Taken up again; the size may have changed meanwhile.
  tcsetattr(STDIN_FILENO, TCSADRAIN, &s.program_modes);
  s.active = true;
  WriteToTerminal(EnterBytes(s));
  s.writer->CursorHidden();
  winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      (ws.ws_row != s.rows || ws.ws_col != s.columns)) {
    FollowResize();
    return;
  }
  Repaint();
}

void TtyTerminal::FollowSignals() {
  ExitChain::ThrowIfInterrupted();
  if (ExitChain::TakeStopRequest()) {
    Suspend();
    // What came meanwhile is the new state of things.
    (void)ExitChain::TakeResized();
    return;
  }
  // Stopped by other means (SIGSTOP) and continued: whatever was drawn
  // meanwhile is on the screen now.
  if (ExitChain::TakeContinued() && state_->active) Repaint();
  if (ExitChain::TakeResized()) FollowResize();
}

// --- Input -----------------------------------------------------------------------------

TtyTerminal::Woke TtyTerminal::Wait(int fd, Readiness readiness, int milliseconds) {
  TtyState& s = *state_;
  pollfd fds[3] = {
      {STDIN_FILENO, POLLIN, 0},
      {ExitChain::WakeFd(), POLLIN, 0},
      {fd, static_cast<short>(readiness == Readiness::kWritable ? POLLOUT : POLLIN), 0}};
  const nfds_t count = fd >= 0 ? 3 : 2;
  if (s.input_ended) fds[0].fd = -1;
  if (milliseconds != 0 && s.before_blocking) s.before_blocking();
  const int n = poll(fds, count, milliseconds);
  if (n < 0) {
    if (errno == EINTR) return Woke::kSignal;
    s.input_ended = true;
    return Woke::kInput;
  }
  if (n == 0) return Woke::kTimeout;
  if (fds[1].revents != 0) {
    ExitChain::DrainWakes();
    return Woke::kSignal;
  }
  if (fd >= 0 && fds[2].revents != 0) return Woke::kReady;
  if ((fds[0].revents & POLLIN) != 0) {
    char bytes[4096];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got > 0) {
      s.decoder->Push(std::string_view(bytes, static_cast<std::size_t>(got)));
      s.input_fresh = true;
      return Woke::kInput;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Woke::kSignal;
    // End of input, or EIO once the terminal has hung up.
    s.input_ended = true;
    return Woke::kInput;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) s.input_ended = true;
  return Woke::kInput;
}

std::optional<Key> TtyTerminal::TakeKey() {
  TtyState& s = *state_;
  if (!s.waiting.empty()) {
    const Key key = s.waiting.front();
    s.waiting.pop_front();
    return key;
  }
  // The clock is read only while a sequence waits for its end: bytes just
  // read have been quiet for no time, and a decoder that waits for nothing
  // holds no bytes.
  int quiet = 0;
  if (!s.input_fresh) {
    if (s.decoder_wait < 0) return std::nullopt;
    quiet = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.last_input).count());
  }
  const curses::KeyDecoder::Step step = s.decoder->Next(quiet);
  using Kind = curses::KeyDecoder::Step::Kind;
  if (step.kind == Kind::kKey) return step.key;
  if (step.kind == Kind::kWait) {
    if (s.input_fresh) s.last_input = Clock::now();
    s.decoder_wait = std::max(step.wait_ms, 1);
  } else {
    s.decoder_wait = -1;
  }
  s.input_fresh = false;
  return std::nullopt;
}

std::optional<Key> TtyTerminal::NextKey(bool until_resize) {
  TtyState& s = *state_;
  for (;;) {
    FollowSignals();
    if (until_resize && s.pending_resize) return std::nullopt;
    if (std::optional<Key> key = TakeKey()) return key;
    if (s.input_ended) throw InputEnded();
    Wait(-1, Readiness::kReadable, s.decoder_wait);
  }
}

Key TtyTerminal::ReadKey() { return *NextKey(false); }

std::optional<Key> TtyTerminal::ReadKeyOrResize() { return NextKey(true); }

std::optional<WindowSize> TtyTerminal::PendingResize() {
  const std::optional<WindowSize> size = state_->pending_resize;
  state_->pending_resize.reset();
  return size;
}

bool TtyTerminal::KeyWaiting() {
  TtyState& s = *state_;
  FollowSignals();
  if (!s.waiting.empty()) return true;
  if (std::optional<Key> key = TakeKey()) {
    s.waiting.push_back(*key);
    return true;
  }
  if (!s.input_ended) Wait(-1, Readiness::kReadable, 0);
  if (std::optional<Key> key = TakeKey()) {
    s.waiting.push_back(*key);
    return true;
  }
  // A terminal that went away counts as a key waiting: the caller's
  // ReadKey then ends the input.
  return s.input_ended;
}

WaitEnd TtyTerminal::WaitForKeyOr(int fd, Readiness readiness, int milliseconds) {
  TtyState& s = *state_;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (;;) {
    FollowSignals();
    if (!s.waiting.empty()) return WaitEnd::kKey;
    if (std::optional<Key> key = TakeKey()) {
      s.waiting.push_back(*key);
      return WaitEnd::kKey;
    }
    if (s.input_ended) throw InputEnded();
    int timeout = -1;
    if (milliseconds >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return WaitEnd::kTimeout;
      timeout = static_cast<int>(left);
    }
    if (s.decoder_wait >= 0 && (timeout < 0 || s.decoder_wait < timeout)) timeout = s.decoder_wait;
    if (Wait(fd, readiness, timeout) == Woke::kReady) return WaitEnd::kReady;
  }
}

}  // namespace quire::console

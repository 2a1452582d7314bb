#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/cp437.h"
#include "base/utf8.h"

namespace quire::e2e {
namespace {

using Clock = std::chrono::steady_clock;

Colour ColourOf(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return Colour::Default();
  }
  if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::Indexed(c.indexed.idx);
  return {Colour::Kind::kRgb, 0, c.rgb.red, c.rgb.green, c.rgb.blue};
}

[[noreturn]] void ExecChild(const PtyOptions& options, int stderr_fd) {
  if (stderr_fd >= 0) dup2(stderr_fd, STDERR_FILENO);
  if (!options.stdin_path.empty()) {
    const int in = open(options.stdin_path.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
    close(in);
  }
  for (const char* name : {"LINES", "COLUMNS", "NO_COLOR", "ESCDELAY"}) unsetenv(name);
  if (options.term) {
    setenv("TERM", options.term->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  // The test runner may ignore or block signals; the program must start
  // with the defaults a shell gives it.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) signal(s, SIG_DFL);
  if (options.ignore_hangup) signal(SIGHUP, SIG_IGN);
  // Signals that dump core must not leave core files behind the tests.
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (options.file_size_limit) {
    rlimit size = {};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = *options.file_size_limit;
    setrlimit(RLIMIT_FSIZE, &size);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.root.empty() && (chroot(options.root.c_str()) != 0 || chdir("/") != 0)) {
    const char message[] = "chroot failed\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
  }
  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  const char message[] = "exec failed\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(127);
}

}  // namespace

PtyTerminal::PtyTerminal(const PtyOptions& options)
    : columns_(options.columns), rows_(options.rows) {
  if (options.argv.empty()) throw std::runtime_error("no program to start");
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(rows_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  tcgetattr(slave, &modes_at_start_);
  int error_pipe[2] = {-1, -1};
  if (options.capture_stderr && pipe(error_pipe) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    close(master_);
    if (error_pipe[0] >= 0) close(error_pipe[0]);
    if (login_tty(slave) != 0) _exit(126);
    ExecChild(options, error_pipe[1]);
  }
  close(slave);
  if (error_pipe[1] >= 0) close(error_pipe[1]);
  stderr_pipe_ = error_pipe[0];
  if (stderr_pipe_ >= 0) fcntl(stderr_pipe_, F_SETFL, O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtyTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  callbacks_.settermprop = &PtyTerminal::OnSetTermProp;
  callbacks_.bell = &PtyTerminal::OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (stderr_pipe_ >= 0) close(stderr_pipe_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

int PtyTerminal::OnBell(void* self) {
  ++static_cast<PtyTerminal*>(self)->bells_;
  return 1;
}

int PtyTerminal::OnSetTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* t = static_cast<PtyTerminal*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) t->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) t->alternate_screen_ = value->boolean != 0;
  return 1;
}

// libvterm's answers (cursor reports and the like) and encoded keys go to
// the program.
void PtyTerminal::OnOutput(const char* bytes, size_t length, void* self) {
  auto* t = static_cast<PtyTerminal*>(self);
  t->Send(std::string_view(bytes, length));
}

void PtyTerminal::Send(std::string_view bytes) {
  if (master_ < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    bytes_sent_ += static_cast<std::size_t>(n);
  }
}

void PtyTerminal::SendKey(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, key, modifiers);
}

void PtyTerminal::SendChar(char32_t ch, VTermModifier modifiers) {
  vterm_keyboard_unichar(vterm_, ch, modifiers);
}

namespace {

// How many bytes of `bytes` end on a whole UTF-8 character: all of them,
// unless they end in a character cut off, which more bytes could still
// complete (of its at most four bytes, three at most are there).
std::size_t WholeCharacters(std::string_view bytes) {
  const std::size_t size = bytes.size();
  using Status = base::Utf8Decoded::Status;
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const Status status = base::DecodeUtf8(bytes.substr(size - back)).status;
    if (status == Status::kTruncated) return size - back;
  }
  return size;
}

}  // namespace

bool PtyTerminal::Pump(Millis wait) {
  if (master_ < 0) {
    std::this_thread::sleep_for(wait);
    return false;
  }
  pollfd p = {master_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return false;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO: every slave descriptor is closed, the program is gone. Keep the
    // screen; stop reading.
    if (n == 0 || errno != EINTR) {
      std::this_thread::sleep_for(wait);
      return false;
    }
    return true;
  }
  // The program may have set the window's size itself (a test hook does):
  // the screen follows it before the bytes drawn for that size are read.
  winsize size = {};
  if (ioctl(master_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_col != columns_ || size.ws_row != rows_)) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
    vterm_set_size(vterm_, rows_, columns_);
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  incomplete_character_.append(buffer, static_cast<std::size_t>(n));
  const std::size_t whole = WholeCharacters(incomplete_character_);
  vterm_input_write(vterm_, incomplete_character_.data(), whole);
  incomplete_character_.erase(0, whole);
  vterm_screen_flush_damage(screen_);
  return true;
}

void PtyTerminal::Settle(Millis quiet, Millis limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (!Pump(quiet)) return;
  }
}

bool PtyTerminal::WaitFor(const std::function<bool()>& done, Millis limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    Pump(Millis(10));
  }
}

namespace {

// The whole of /proc/<pid>/<name>; empty when there is no such process.
std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A signal mask of /proc/<pid>/status ("SigPnd:", "ShdPnd:", "SigBlk:").
uint64_t SignalMask(const std::string& status, std::string_view field) {
  const std::size_t at = status.find(std::string("\n") + std::string(field));
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + 1 + field.size(), nullptr, 16);
}

// Whether a signal is on its way to `pid` that it does not block: it is
// about to act, whatever it is doing now.
bool SignalWaiting(pid_t pid) {
  const std::string status = ProcFile(pid, "status");
  const uint64_t pending = SignalMask(status, "SigPnd:") | SignalMask(status, "ShdPnd:");
  return (pending & ~SignalMask(status, "SigBlk:")) != 0;
}

// Whether `pid` is in poll or ppoll with no time limit: /proc/<pid>/syscall
// gives the call's number and its arguments, the third being poll's
// timeout in milliseconds and ppoll's timespec.
// Where the kernel will not show the call (a system that forbids tracing
// even one's own children), nothing: the caller then judges by the output
// alone.
std::optional<bool> PollsWithoutLimit(pid_t pid) {
  const std::string call = ProcFile(pid, "syscall");
  if (call.empty()) {
    if (access(("/proc/" + std::to_string(pid) + "/syscall").c_str(), R_OK) != 0 &&
        errno == EACCES) {
      return std::nullopt;
    }
    return false;  // no such process
  }
  char* end = nullptr;
  const long number = std::strtol(call.c_str(), &end, 10);
  if (end == call.c_str()) return false;  // "running"
  unsigned long args[3] = {};
  for (unsigned long& arg : args) arg = std::strtoul(end, &end, 16);
  if (number == SYS_poll) return static_cast<int>(args[2]) < 0;
  if (number == SYS_ppoll) return args[2] == 0;
  return false;
}

}  // namespace

bool PtyTerminal::InputWaiting() const {
  // The program's side of the terminal, opened for a look: its poll moves
  // bytes still on their way into the queue the program reads, so a key
  // sent a moment ago counts. When it cannot be opened, nothing is known.
  char name[64];
  if (master_ < 0 || ptsname_r(master_, name, sizeof name) != 0) return true;
  const int slave = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return true;
  pollfd p = {slave, POLLIN, 0};
  const bool waiting = poll(&p, 1, 0) != 0 && (p.revents & POLLIN) != 0;
  close(slave);
  return waiting;
}

bool PtyTerminal::Idle() {
  if (master_ < 0 || status_) return false;
  // The foreground group's leader: the program, or the job a shell runs.
  const pid_t program = tcgetpgrp(master_);
  if (program <= 0) return false;
  for (;;) {
    const std::size_t sent = bytes_sent_;
    // Input first: the program may take it between the looks, and is then
    // busy with it when it is looked at.
    if (InputWaiting() || SignalWaiting(program)) return false;
    if (ProcessState(program) != 'S') return false;
    const std::optional<bool> polls = PollsWithoutLimit(program);
    if (polls == false) return false;
    // Unknown: asleep, and quiet for a while.
    if (!polls && Pump(Millis(200))) return false;
    // All it wrote came before its wait.
    while (Pump(Millis(0))) {
    }
    if (bytes_sent_ == sent) return true;  // and libvterm had nothing to answer
  }
}

bool PtyTerminal::WaitUntilIdle(Millis limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (Idle()) return true;
    if (Clock::now() >= end) return false;
    Pump(Millis(10));
  }
}

bool PtyTerminal::AlternateScrollMode() const {
  const std::size_t on = output_.rfind("\033[?1007h");
  const std::size_t off = output_.rfind("\033[?1007l");
  return on != std::string::npos && (off == std::string::npos || off < on);
}

bool PtyTerminal::WaitForText(std::string_view utf8, Millis limit) {
  return WaitFor([&] { return ScreenContains(utf8); }, limit);
}

ScreenCell PtyTerminal::CellAt(int column, int row) const {
  VTermScreenCell cell = {};
  ScreenCell out;
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return out;
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.foreground = ColourOf(cell.fg, true);
  out.background = ColourOf(cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.underline = cell.attrs.underline != 0;
  out.italic = cell.attrs.italic != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.strikethrough = cell.attrs.strike != 0;
  out.width = cell.width;
  int count = 0;
  while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0) ++count;
  if (count > 0) {
    out.chars.assign(cell.chars, cell.chars + count);
  }
  return out;
}

std::string PtyTerminal::CellsText(int column, int row, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) base::AppendUtf8(text, CellAt(column + i, row).glyph);
  return text;
}

std::string PtyTerminal::RowText(int row) const { return CellsText(1, row, columns_); }

std::string PtyTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += RowText(row);
  }
  return text;
}

bool PtyTerminal::ScreenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (RowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int PtyTerminal::CursorColumn() const {
  VTermPos pos = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

termios PtyTerminal::Modes() const {
  termios modes = {};
  // On Linux the master reports the modes of its slave.
  if (master_ >= 0) tcgetattr(master_, &modes);
  return modes;
}

void PtyTerminal::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vterm_, rows, columns);
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int signal_number) {
  if (pid_ > 0 && !status_) kill(pid_, signal_number);
}

void PtyTerminal::Hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::optional<int> PtyTerminal::Wait(Millis limit) {
  if (status_) return status_;
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      Settle(Millis(20), Millis(200));  // what it wrote last
      return status_;
    }
    if (Clock::now() >= end) return std::nullopt;
    // Keep reading, so a program writing its last screen never blocks on a
    // full terminal buffer.
    Pump(Millis(5));
  }
}

std::string PtyTerminal::ErrorOutput() {
  if (stderr_pipe_ >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(stderr_pipe_, buffer, sizeof buffer);
      if (n <= 0) break;
      error_output_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return error_output_;
}

namespace {

// Reads both pipes until each has ended or `end` has passed.
void ReadPipes(int out_fd, int err_fd, PipedRun& run, Clock::time_point end) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && Clock::now() < end) {
    const auto left = std::chrono::duration_cast<Millis>(end - Clock::now()).count();
    if (poll(fds, 2, static_cast<int>(std::max<long long>(left, 1))) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) into[i]->append(buffer, static_cast<std::size_t>(n));
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
}

}  // namespace

PipedRun RunPiped(const PtyOptions& options, const PipedOptions& piped) {
  if (options.argv.empty()) throw std::runtime_error("no program to start");
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int out =
        piped.stdout_path.empty()
            ? out_pipe[1]
            : open(piped.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    ExecChild(options, err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  PipedRun run;
  const auto end = Clock::now() + piped.limit;
  ReadPipes(out_pipe[0], err_pipe[0], run, end);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = status;
      return run;
    }
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(Millis(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return run;
}

std::string BuiltProgram(const char* name) {
  return std::string(QUIRE_E2E_PROGRAM_DIR) + "/" + name;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

::testing::AssertionResult TerminalRestored(const PtyTerminal& t) {
  if (t.AlternateScreen()) return ::testing::AssertionFailure() << "still on the alternate screen";
  if (!t.CursorVisible()) return ::testing::AssertionFailure() << "cursor hidden";
  if (t.AlternateScrollMode()) {
    return ::testing::AssertionFailure() << "the alternate-scroll mode is still on";
  }
  if (!SameModes(t.Modes(), t.ModesAtStart())) {
    return ::testing::AssertionFailure() << "tty modes not as found";
  }
  return ::testing::AssertionSuccess();
}

long CpuTicks(pid_t pid) {
  const std::string line = ProcFile(pid, "stat");
  if (line.empty()) return 0;
  std::istringstream fields(line.substr(line.rfind(')') + 2));  // after "pid (comm) "
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

char ProcessState(pid_t pid) {
  const std::string line = ProcFile(pid, "stat");
  const std::size_t comm_end = line.rfind(')');
  return comm_end == std::string::npos || comm_end + 2 >= line.size() ? 0 : line[comm_end + 2];
}

std::u32string Utf32(std::string_view utf8) {
  std::u32string text;
  while (!utf8.empty()) {
    const base::Utf8Decoded c = base::DecodeUtf8(utf8);
    if (c.status != base::Utf8Decoded::Status::kCharacter) {
      throw std::invalid_argument("a test's text is not UTF-8 at \"" + std::string(utf8) + "\"");
    }
    text += c.ch;
    utf8.remove_prefix(c.length);
  }
  return text;
}

std::string Utf8(std::u32string_view text) {
  std::string utf8;
  for (char32_t c : text) base::AppendUtf8(utf8, c);
  return utf8;
}

}  // namespace quire::e2e

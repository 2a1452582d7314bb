#pragma once
// A program under test in a pseudo-terminal, with libvterm as the terminal
// it draws on. The test sends key bytes and reads back the screen cell by
// cell: glyph, colours and renditions, the cursor, whether the alternate
// screen is up. It can signal the program, hang up the terminal, and reap
// the program with a time limit.
//
// libvterm gives no end-of-frame signal, and a loaded machine may hold the
// program's bytes back for a long time: wait for what you expect on the
// screen (WaitFor, WaitForText), or for the program to rest in its wait
// with all it wrote read (WaitUntilIdle), always with a deadline.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quire::e2e {

using Millis = std::chrono::milliseconds;

struct Colour {
  enum class Kind : uint8_t { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  uint8_t index = 0;                     // kIndexed
  uint8_t red = 0, green = 0, blue = 0;  // kRgb
  friend bool operator==(const Colour&, const Colour&) = default;
  static Colour Indexed(uint8_t i) { return {Kind::kIndexed, i, 0, 0, 0}; }
  static Colour Default() { return {}; }
};

struct ScreenCell {
  char32_t glyph = U' ';  // an empty cell reads as a blank
  Colour foreground;
  Colour background;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strikethrough = false;
  std::u32string chars = U" ";  // every character of the cell: a letter and its marks
  int width = 1;                // 2: a wide character, whose right half is the next cell
};

struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  int columns = 80;
  int rows = 25;
  std::optional<std::string> term = "xterm-256color";  // none: TERM unset
  // Set in the child's environment (after TERM and LANG=C.UTF-8, so these
  // win). LINES, COLUMNS, NO_COLOR and ESCDELAY are removed first.
  std::vector<std::pair<std::string, std::string>> environment;
  // Standard error to a pipe (read with ErrorOutput) instead of the terminal.
  bool capture_stderr = false;
  // Start with SIGHUP ignored, as under nohup.
  bool ignore_hangup = false;
  // A file-size limit in bytes (RLIMIT_FSIZE), as `ulimit -f` sets one.
  std::optional<rlim_t> file_size_limit;
  // The root directory the program runs in (chroot, root only), or empty
  // for the system's; argv[0] is then a path inside it.
  std::string root;
  // Standard input from this file instead of the terminal (or, for
  // RunPiped, the test's own standard input).
  std::string stdin_path;
};

class PtyTerminal {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit PtyTerminal(const PtyOptions& options);
  // Kills the program if it still runs.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // --- Input -------------------------------------------------------------
  void Send(std::string_view bytes);
  // Through libvterm's encoder, as xterm would send the key (cursor-key
  // mode included).
  void SendKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void SendChar(char32_t ch, VTermModifier modifiers = VTERM_MOD_NONE);

  // --- Output ------------------------------------------------------------
  // Reads until nothing came for `quiet` (or `limit` passed): only for a
  // test whose point is that nothing happens meanwhile.
  void Settle(Millis quiet = Millis(60), Millis limit = Millis(1500));
  // Reads until `done` holds; false if it did not within `limit`.
  bool WaitFor(const std::function<bool()>& done, Millis limit = Millis(1500));
  bool WaitForText(std::string_view utf8, Millis limit = Millis(1500));
  // Reads until the terminal's foreground program has read every byte sent
  // to it, has no signal waiting, and sleeps in poll with no time limit,
  // everything it wrote before read here: nothing more will happen until
  // something comes from outside. False if that did not come within
  // `limit`, or the program has ended. A lone Esc the program is still
  // timing, or a message shown for a while, is not rest yet.
  bool WaitUntilIdle(Millis limit = Millis(3000));
  // Every byte the program wrote so far: how many, and the bytes.
  std::size_t BytesWritten() const { return output_.size(); }
  const std::string& Output() const { return output_; }
  // Whether the program left the terminal's alternate-scroll mode (the
  // wheel as cursor keys) on: the last of ESC[?1007h and ESC[?1007l it
  // wrote. libvterm keeps no such mode.
  bool AlternateScrollMode() const;

  // --- The screen (columns and rows from 1) --------------------------------
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  ScreenCell CellAt(int column, int row) const;
  // The glyphs of `count` cells from (column, row), as UTF-8.
  std::string CellsText(int column, int row, int count) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  bool RowStartsWith(int row, std::string_view utf8) const {
    return RowText(row).starts_with(utf8);
  }
  std::string ScreenText() const;  // rows joined by '\n'
  bool ScreenContains(std::string_view utf8) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AlternateScreen() const { return alternate_screen_; }
  int Bells() const { return bells_; }  // how often the program rang the bell

  // --- The terminal and the program ----------------------------------------
  // The tty modes as the program has them now, and as they were before it
  // started.
  termios Modes() const;
  const termios& ModesAtStart() const { return modes_at_start_; }
  // Changes the window size (the program gets SIGWINCH).
  void Resize(int columns, int rows);
  pid_t Pid() const { return pid_; }
  void Signal(int signal_number);
  // Closes the terminal's side: the program sees a hangup.
  void Hangup();
  // Waits for the program to end, reading its output meanwhile. The wait
  // status (for WIFEXITED and friends), or nothing if it still runs.
  std::optional<int> Wait(Millis limit = Millis(1000));
  // What the program wrote on standard error (capture_stderr only).
  std::string ErrorOutput();

 private:
  bool Pump(Millis wait);     // one read; false when nothing came in `wait`
  bool Idle();                // see WaitUntilIdle
  bool InputWaiting() const;  // bytes sent that the program has not read
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* self);
  static int OnBell(void* self);
  static void OnOutput(const char* bytes, size_t length, void* self);

  int master_ = -1;
  int stderr_pipe_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int columns_ = 0;
  int rows_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_ = {};
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::string output_;
  std::size_t bytes_sent_ = 0;  // to the program, libvterm's answers included
  // The start of a UTF-8 character whose rest has not come yet: libvterm
  // decodes a character split between two writes as two wrong ones, and a
  // terminal never sees such a split, so it waits for its rest.
  std::string incomplete_character_;
  termios modes_at_start_ = {};
  std::string error_output_;
};

// The path of a program built next to the tests (CMake passes the folder).
std::string BuiltProgram(const char* name);

// The termios fields a program must give back as it found them.
bool SameModes(const termios& a, const termios& b);

// Whether the program gave the terminal back as it found it: the normal
// screen, the cursor visible, the alternate-scroll mode off, the tty modes
// as at the start.
::testing::AssertionResult TerminalRestored(const PtyTerminal& t);

// A program run with no terminal at all: what it wrote and how it ended.
struct PipedRun {
  std::optional<int> status;  // the wait status; none: killed at the limit
  std::string out;            // standard output (from the pipe)
  std::string err;            // standard error
};

struct PipedOptions {
  // Standard output to this file or device instead of a pipe.
  std::string stdout_path;
  Millis limit = Millis(4000);
};

// Runs options.argv as PtyTerminal would (its environment, signals and
// limits, standard input from stdin_path), but with standard output and
// standard error to pipes; the program is killed if it runs past the limit.
PipedRun RunPiped(const PtyOptions& options, const PipedOptions& piped = {});

// Clock ticks of user and system time that process `pid` has used.
long CpuTicks(pid_t pid);

// The state letter of process `pid` as /proc shows it ('S' sleeping, 'T'
// stopped, 'Z' ended...), or 0 when there is no such process.
char ProcessState(pid_t pid);

// UTF-8 text as its characters, for comparing with the cells' glyphs
// (throws std::invalid_argument on bytes that are no UTF-8), and back.
std::u32string Utf32(std::string_view utf8);
std::string Utf8(std::u32string_view text);

}  // namespace quire::e2e

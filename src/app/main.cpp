// The reader's entry: the command line and the settings, then either the
// text written plainly to a standard output that is no terminal, or the
// terminal, the embedded manuscript, start-up, the key loop and shutdown.
// Every end of a run on the terminal passes through the exit chain, which
// puts the terminal back as it was found.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/reader.h"
#include "app/settings.h"
#include "app/test_hooks.h"
#include "base/shown_value.h"
#include "console/console.h"
#include "console/curses/exit_chain.h"
#include "console/curses/tty_terminal.h"
#include "manuscript/embedded.h"
#include "manuscript/unbounded.h"
#include "output/plain_text.h"
#include "output/printer_device.h"

namespace {

using namespace quire;

// The exit status of a command line or a setting the reader cannot take,
// and of a terminal that cannot show it (no cursor addressing).
constexpr int kUsageError = 2;
constexpr int kTerminalCannotShow = 2;

constexpr const char* kUsage =
    "Usage: %s [SCHEME]\n"
    "       %s --help | --version\n"
    "Shows the manuscript bound into this reader full-screen.\n"
    "\n"
    "SCHEME is a colour scheme, 0 to 18 (decimal, or hexadecimal after $).\n"
    "\n"
    "Keys: Up/Down/Space a line, PgUp/PgDn a page, Home/End (Ctrl-PgUp/PgDn) the\n"
    "first and last page, Left/Right a column, Tab/Shift-Tab eight columns,\n"
    "M the menu of sections, I the Info box, F find, R repeat the search,\n"
    "P print, T send to a file, Alt-C the next colour scheme, Esc asks to quit,\n"
    "Q quits, F1 (or ? or h) lists the keys. As in less: j/k a line, b a page\n"
    "up, g/< and G/> the first and last page, / find, n repeat.\n"
    "\n"
    "Settings: QUIRE_PRINTER names the printer: a device (default /dev/lp0), an\n"
    "existing file to append to, or |COMMAND to pipe to, e.g. '|lp -d QUEUE -o raw'\n"
    "(a URI such as ipp://host/queue is none). QUIRE_TEXT_ENCODING is utf-8 (or\n"
    "utf8) to write files in UTF-8, or cp437 (also ibm437 or 437) for code page\n"
    "437; unset, a text of the classic store is written in code page 437 and one\n"
    "of the unbounded store in UTF-8. A value not understood stops the reader\n"
    "before it starts.\n"
    "\n"
    "When standard output is no terminal (quire | less, quire > notes.txt), the\n"
    "whole text is written there as plain UTF-8 text instead of shown.\n";

constexpr const char* kDamaged = "the manuscript bound into this reader is damaged: ";

// What the command line alone answers: the exit status, or nothing when
// the reader is to run.
std::optional<int> AnswerCommandLine(const app::CommandLine& line, const char* program) {
  switch (line.action) {
    case app::CommandLine::Action::kHelp: std::printf(kUsage, program, program); return 0;
    case app::CommandLine::Action::kVersion: std::printf("quire %s\n", QUIRE_VERSION); return 0;
    case app::CommandLine::Action::kUnknownOption:
      std::fprintf(stderr, "%s: unknown option %s; see %s --help\n", program,
                   base::ShownValue(line.unknown).c_str(), program);
      return kUsageError;
    case app::CommandLine::Action::kBadScheme:
      // Answered on the normal screen, before the terminal is touched, and
      // failing like any other usage error, so that a script that passes a
      // bad scheme finds out.
      std::fprintf(stderr, "\nValid colours 0..18\n");
      return kUsageError;
    case app::CommandLine::Action::kRead: break;
  }
  return std::nullopt;
}

// The unbounded image bound into this reader, if any, opened in place: its
// header, strings and sections are checked, which costs nothing that grows
// with the text (a line is checked when it is read). False, said on
// standard error, when the image is damaged; the terminal is then never
// touched.
bool OpenBoundImage(std::optional<manuscript::UnboundedManuscript>& bound, const char* program) {
  const std::span<const uint8_t> image = manuscript::EmbeddedUnboundedImage();
  if (image.empty()) return true;
  std::string error;
  bound = manuscript::UnboundedManuscript::Open(image, error);
  if (bound) return true;
  std::fprintf(stderr, "%s: %s%s\n", program, kDamaged, error.c_str());
  return false;
}

// The manuscript as plain text on a standard output that is no terminal,
// as man does; the terminal is never touched.
int WritePlainText(const char* program) {
  // A file-size limit then fails the write, which is reported; a pipe
  // closed early (`| head`) ends the reader as it ends cat.
  std::signal(SIGXFSZ, SIG_IGN);
  const manuscript::Manuscript manuscript = manuscript::EmbeddedManuscript();
  int error = 0;
  if (output::WritePlainText(manuscript, output::DescriptorSink(STDOUT_FILENO, error))) return 0;
  std::fprintf(stderr, "%s: cannot write the text to standard output: %s\n", program,
               std::strerror(error));
  return 1;
}

// The unbounded manuscript so, in UTF-8 with LF line ends.
int WriteUnboundedPlainText(const manuscript::UnboundedManuscript& m, const char* program) {
  std::signal(SIGXFSZ, SIG_IGN);
  int error = 0;
  std::string fault;
  switch (output::WritePlainText(m, output::DescriptorSink(STDOUT_FILENO, error), fault)) {
    case output::PlainTextEnd::kWritten: return 0;
    case output::PlainTextEnd::kDamaged:
      std::fprintf(stderr, "%s: %s%s\n", program, kDamaged, fault.c_str());
      return 1;
    case output::PlainTextEnd::kRefused: break;
  }
  std::fprintf(stderr, "%s: cannot write the text to standard output: %s\n", program,
               std::strerror(error));
  return 1;
}

// The manuscript full-screen on the terminal, until the reader quits.
int ReadOnTerminal(const app::CommandLine& line, const app::Settings& settings,
                   const manuscript::UnboundedManuscript* bound, const char* program) {
#ifdef QUIRE_TEST_HOOKS
  app::InstallTestFault(std::getenv("QUIRE_TEST_FAULT"));
#endif
  console::ExitChain chain;
  std::string error;
  console::curses::Refusal refusal = console::curses::Refusal::kNone;
  std::unique_ptr<console::TtyTerminal> terminal = console::OpenTerminal(chain, error, &refusal);
  if (!terminal) {
    if (refusal != console::curses::Refusal::kCannotShow) {
      std::fprintf(stderr, "%s: %s\n", program, error.c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: %s; to read the text as plain text: %s | less\n", program,
                 error.c_str(), program);
    return kTerminalCannotShow;
  }
#ifdef QUIRE_TEST_HOOKS
  terminal->SetBeforeBlocking(app::SignalBeforeWait(std::getenv("QUIRE_TEST_SIGNAL_BEFORE_WAIT")));
#endif
  // Said once the screen is the shell's again, where the user can read it.
  const std::string fallback_notice = terminal->FallbackNotice();

  output::PrinterDevice printer(settings.printer);
  printer.WatchChild(console::ExitChain::SetChildGroup);

  int signal_number = 0;
  std::string damage;  // said once the terminal is restored
  {
    console::Console console(*terminal);
    manuscript::Manuscript manuscript = manuscript::EmbeddedManuscript();
    const output::TextEncoding encoding = bound != nullptr && !settings.encoding_given
                                              ? output::TextEncoding::kUtf8
                                              : settings.encoding;
    app::Reader reader(console, manuscript, printer, encoding);
    if (bound != nullptr) reader.ShowUnbounded(*bound);
    try {
      reader.Run(line.scheme);
    } catch (const viewer::DamagedLine& e) {
      damage = e.fault;
    } catch (const console::Interrupted& e) {
      signal_number = e.signal_number;
    } catch (const console::InputEnded&) {
      // The terminal went away: nothing is left to show anything on.
    }
  }
  terminal.reset();
  chain.RunAll();
  if (!fallback_notice.empty()) std::fprintf(stderr, "%s: %s\n", program, fallback_notice.c_str());
  if (signal_number != 0) console::ExitChain::EndBySignal(signal_number);
  if (!damage.empty()) {
    std::fprintf(stderr, "%s: %s%s\n", program, kDamaged, damage.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const char* program = argc > 0 ? argv[0] : "quire";
  const app::CommandLine line = app::ParseCommandLine(args);
  if (const std::optional<int> status = AnswerCommandLine(line, program)) return *status;
  // A setting that is not understood stops the reader before the terminal
  // is touched, like a wrong argument.
  const app::Settings settings =
      app::ReadSettings(std::getenv("QUIRE_TEXT_ENCODING"), std::getenv("QUIRE_PRINTER"));
  for (const std::string& problem : settings.problems)
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
  if (!settings.problems.empty()) return kUsageError;
  std::optional<manuscript::UnboundedManuscript> bound;
  if (!OpenBoundImage(bound, program)) return 1;
  if (!isatty(STDOUT_FILENO) && !bound) return WritePlainText(program);
  if (!isatty(STDOUT_FILENO) && bound) return WriteUnboundedPlainText(*bound, program);
  return ReadOnTerminal(line, settings, bound ? &*bound : nullptr, program);
}

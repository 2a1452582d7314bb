#include "output/printing.h"

#include <algorithm>
#include <limits>

#include "base/cp437.h"
#include "manuscript/line_decoder.h"
#include "manuscript/unbounded.h"
#include "output/cp437_stand_ins.h"
#include "output/keyboard_watch.h"
#include "output/message_fit.h"

namespace quire::output {

namespace {

// Byte values of "\x1B" and a letter are split into two literals: a hex
// escape would swallow a following hex digit.
constexpr std::array<std::string_view, kPrinterCodeCount> kHpCodes = {
    "\x1B(s5B", "\x1B(s0B", "\x1B(s1S", "\x1B(s0S", "\x1B&dD", "\x1B&d@", "\x1B&lP",
};
constexpr std::array<std::string_view, kPrinterCodeCount> kEpsonCodes = {
    "\x1B"
    "E",
    "\x1B"
    "F",
    "\x1B"
    "4",
    "\x1B"
    "5",
    // The underline switches carry binary 1 and 0, not the digits.
    std::string_view("\x1B-\x01", 3),
    std::string_view("\x1B-\x00", 3),
    "\x1B"
    "C",
};

// Right behind the page-length code.
// HP: ESC & l n P also sets the top margin to half an inch and the text
// length to the page less an inch, with perforation skip on: the printer
// would end each page six lines before the stream does, and every page
// would start lower than the last. A vertical motion index that fits n + 1
// lines into the page (see HpMotionIndex), a top margin of one line and a
// text length of n lines make the printer's pages the stream's; the margin
// line keeps the header off the edge that older printers lose. ESC ( 10U
// selects PC-8, which is code page 437, for accented letters and frames on
// printers whose default is Roman-8.
// Epson: ESC t 1 selects the graphics character table, code page 437.
constexpr std::string_view kHpPageControl = "\x1B&l";
constexpr std::string_view kHpTopMarginOneLine = "\x1B&l1E";
constexpr std::string_view kHpSymbolSetPc8 = "\x1B(10U";
constexpr std::string_view kEpsonGraphicsTable =
    "\x1B"
    "t"
    "\x01";
constexpr std::string_view kHpReset =
    "\x1B"
    "E";

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\x0C';
constexpr int kPageNumberField = 73;
constexpr uint8_t kBannerAttr = 0x1E;  // yellow on blue
constexpr std::string_view kBanner = "  PRINTING (press Esc to cancel)  ";
constexpr std::string_view kNotReady = "Printer not ready";

// A job that is cancelled on every way out of the print command that did
// not end it (a signal or a hang-up thrown from a wait, a key script that
// runs dry), so no spooler is left running.
class JobScope {
 public:
  explicit JobScope(PrinterPort& port) : port_(port) {}
  ~JobScope() { port_.CancelJob(); }
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;
  JobStatus End(const PrinterWait& wait) { return port_.EndJob(wait); }
  void Cancel() { port_.CancelJob(); }

 private:
  PrinterPort& port_;
};

// The styles of the unbounded store, one bit each, by their codes.
namespace ub = manuscript::unbounded;
enum StoredStyle : uint8_t {
  kBold = 1,
  kItalic = 2,
  kUnderline = 4,
  kCode = 8,
  kHeading = 16,
  kStrike = 32,
  kLink = 64,
};
struct StoredSwitch {
  uint8_t on, off;
  uint8_t style;
};
constexpr StoredSwitch kStoredSwitches[] = {
    {ub::kBoldOn, ub::kBoldOff, kBold},
    {ub::kItalicOn, ub::kItalicOff, kItalic},
    {ub::kUnderlineOn, ub::kUnderlineOff, kUnderline},
    {ub::kCodeOn, ub::kCodeOff, kCode},
    {ub::kHeadingOn, ub::kHeadingOff, kHeading},
    {ub::kStrikeOn, ub::kStrikeOff, kStrike},
    {ub::kLinkOn, ub::kLinkOff, kLink},
};

// What the printers have, and which stored styles each one shows. Code
// and strikethrough have no sequence on either family that would not
// change the font or the pitch, and so print plain.
struct PaperStyle {
  uint8_t shown_for;
  PrinterCode on, off;
};
constexpr PaperStyle kPaperStyles[] = {
    {kBold | kHeading, kBoldOnCode, kBoldOffCode},
    {kItalic, kItalicOnCode, kItalicOffCode},
    {kUnderline | kLink, kUnderlineOnCode, kUnderlineOffCode},
};

uint8_t SwitchStyle(uint8_t styles, uint8_t code) {
  for (const StoredSwitch& s : kStoredSwitches) {
    if (code == s.on) return styles | s.style;
    if (code == s.off) return styles & static_cast<uint8_t>(~s.style);
  }
  return styles;
}

void SendStyleChanges(uint8_t before, uint8_t after,
                      const std::array<std::string, kPrinterCodeCount>& codes, std::string& out) {
  for (const PaperStyle& p : kPaperStyles) {
    const bool was = (before & p.shown_for) != 0;
    const bool is = (after & p.shown_for) != 0;
    if (was != is) out += codes[is ? p.on : p.off];
  }
}

}  // namespace

void MapUnboundedPrintLine(std::string_view line,
                           const std::array<std::string, kPrinterCodeCount>& codes,
                           std::string& out) {
  uint8_t styles = 0;
  std::size_t run = 0;  // where the characters not yet sent start
  for (std::size_t at = 0; at <= line.size(); ++at) {
    const bool end = at == line.size();
    const auto b = end ? uint8_t{0} : static_cast<uint8_t>(line[at]);
    if (!end && b >= 0x20) continue;
    AppendAsCp437(line.substr(run, at - run), out);
    run = at + 1;
    // PlainLine leaves no byte below 32 but the style codes.
    const uint8_t after = end ? 0 : SwitchStyle(styles, b);
    SendStyleChanges(styles, after, codes, out);
    styles = after;
  }
}

const std::array<std::string_view, kPrinterCodeCount>& CodesFor(PrinterFamily kind) {
  return kind == PrinterFamily::kHp ? kHpCodes : kEpsonCodes;
}

std::string HpMotionIndex(int16_t page_length) {
  const long n = page_length;
  // 8n/(n+1) in ten-thousandths, rounded half up, in integers so that no
  // binary fraction decides a digit.
  const long scaled = (2 * 80000 * n + (n + 1)) / (2 * (n + 1));
  std::string text = std::to_string(scaled / 10000);
  std::string decimals = std::to_string(10000 + scaled % 10000).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

std::string NotReadyMessage(std::string_view cause) {
  if (cause.empty()) return std::string(kNotReady);
  // The cause begins with the printer setting's path.
  return FitMessage(std::string(kNotReady) + " (", cause, ")");
}

std::optional<int16_t> ParsePageLength(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && answer[i] == ' ') ++i;
  bool negative = false;
  if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) negative = answer[i++] == '-';
  if (i == answer.size()) return std::nullopt;
  long value = 0;
  for (; i < answer.size(); ++i) {
    if (answer[i] < '0' || answer[i] > '9') return std::nullopt;
    value = value * 10 + (answer[i] - '0');
    if (value > std::numeric_limits<int16_t>::max() + 1L) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(value);
}

void MapPrintByte(uint8_t byte, const std::array<std::string, kPrinterCodeCount>& codes,
                  std::string& out) {
  switch (byte) {
    case manuscript::kBoldOn: out += codes[kBoldOnCode]; break;
    case manuscript::kBoldOff: out += codes[kBoldOffCode]; break;
    case manuscript::kItalicOn: out += codes[kItalicOnCode]; break;
    case manuscript::kItalicOff: out += codes[kItalicOffCode]; break;
    case manuscript::kUnderlineOn: out += codes[kUnderlineOnCode]; break;
    case manuscript::kUnderlineOff: out += codes[kUnderlineOffCode]; break;
    case manuscript::kSectionMark: break;
    case manuscript::kCarriageReturn: out += kLineEnd; break;
    // No control byte of the text reaches the printer, where one could
    // start a command of its own (ESC %-12345X and PJL): only the codes the
    // stream adds itself are control bytes.
    default:
      out += base::IsControlByte(byte) ? base::AsciiStandIn(byte) : static_cast<char>(byte);
      break;
  }
}

Printing::Printing(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
                   PrinterPort& printer)
    : viewer_(viewer),
      console_(viewer.console()),
      prompts_(prompts),
      scope_(scope),
      printer_(printer),
      wait_([this](int fd, console::Readiness readiness, int milliseconds) {
        return WaitForPrinter(fd, readiness, milliseconds);
      }) {}

bool Printing::PrinterReady() { return printer_.Ready(); }

void Printing::SetupPrinterCodes() {
  const auto& codes = CodesFor(state_.PrinterKind);
  std::copy(codes.begin(), codes.end(), state_.PrinterCodes.begin());
  state_.PageLength = kDefaultPageLength;
}

void Printing::PrintChar(uint8_t byte) { MapPrintByte(byte, state_.PrinterCodes, state_.pending); }

void Printing::PrintPageHeader() {
  const std::string number = std::to_string(state_.PageNumber);
  state_.pending +=
      console::Console::StringOfChar(' ', kPageNumberField - static_cast<int>(number.size()));
  state_.pending += number;
  state_.pending += '.';
  SendLineEnds(kPageHeaderLines);
}

void Printing::ShowPrintingBanner() {
  viewer_.ClearBottomRow(kBannerAttr);
  console_.PutString(1, viewer_.view().ScreenRows, kBannerAttr, kBanner);
}

void Printing::SendLineEnds(int count) {
  for (int i = 0; i < count; ++i) state_.pending += kLineEnd;
}

void Printing::SendPageLengthCode() {
  const std::string& code = state_.PrinterCodes[kPageLengthCode];
  std::string& out = state_.pending;
  if (state_.PrinterKind == PrinterFamily::kHp) {
    const std::string lines = std::to_string(state_.PageLength);
    out += code.substr(0, code.size() - 1);
    out += lines;
    out += code.back();
    out += kHpPageControl;
    out += HpMotionIndex(state_.PageLength);
    out += 'C';
    out += kHpTopMarginOneLine;
    out += kHpPageControl;
    out += lines;
    out += 'F';
    out += kHpSymbolSetPc8;
  } else {
    out += code;
    out += static_cast<char>(static_cast<uint8_t>(state_.PageLength));
    out += kEpsonGraphicsTable;
  }
}

void Printing::SendPageEnd() {
  if (state_.PrinterKind == PrinterFamily::kHp) {
    SendLineEnds(6);
  } else {
    state_.pending += kFormFeed;
  }
}

void Printing::SendLastPageEnd() {
  // On continuous paper a form feed goes to the same top of form as the
  // padding would; a single sheet only leaves the printer by it. A PCL
  // printer that has been sent a full page of line ends still holds the
  // sheet until its time-out.
  state_.pending += kFormFeed;
}

void Printing::SendJobEnd() {
  // The PCL reset ejects whatever page is still open (after No at the
  // pause question, one filled with line ends) and leaves the printer's
  // defaults for the next job. On Epson ESC E is bold.
  if (state_.PrinterKind == PrinterFamily::kHp) state_.pending += kHpReset;
}

bool Printing::Flush() {
  if (state_.status == JobStatus::kOk && !state_.pending.empty()) {
    state_.status = printer_.Write(state_.pending, wait_);
  }
  state_.pending.clear();
  return state_.status == JobStatus::kOk;
}

bool Printing::WaitForPrinter(int fd, console::Readiness readiness, int milliseconds) {
  // As between lines: code 27 cancels, extended or not.
  return WaitWatchingTheKeyboard(console_, fd, readiness, milliseconds, EscRule::kAnyEsc);
}

bool Printing::AskRangeAndPageLength() {
  for (;;) {
    scope_.ChooseOutputScope();
    if (prompts_.PromptExitKey() == dialogs::kCancelled) return false;
    std::string answer =
        prompts_.PromptLine("Printing page length: ", std::to_string(state_.PageLength));
    if (prompts_.PromptExitKey() == dialogs::kCancelled) return false;
    if (answer.size() > 8) answer.resize(8);
    const std::optional<int16_t> number = ParsePageLength(answer);
    if (!number) {
      state_.PageLength = kDefaultPageLength;
      continue;
    }
    // A rejected number stays as the default of the next prompt.
    state_.PageLength = *number;
    if (state_.PageLength > 12 && state_.PageLength < 200) return true;
  }
}

void Printing::PrintText() {
  if (!PrinterReady()) {
    console_.Beep();
    prompts_.ShowMessage(NotReadyMessage(printer_.NotReadyCause()));
    viewer_.DrawBars();
    return;
  }
  const uint8_t kind = prompts_.AskChoice(
      " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ",
      {console::kEnter, console::kEsc, 'E', 'H'});
  prompts_.ResetOutputAttr();
  viewer_.DrawBars();
  if (kind == console::kEsc) return;
  state_.PrinterKind = kind == 'H' ? PrinterFamily::kHp : PrinterFamily::kEpson;
  SetupPrinterCodes();
  if (!AskRangeAndPageLength()) return;
  viewer_.DrawBars();
  state_.PauseAfterPage = prompts_.AskYesNo("Pause after each page");
  ShowPrintingBanner();
  SendStream();
}

void Printing::SendStream() {
  state_.pending.clear();
  state_.status = JobStatus::kOk;
  if (!printer_.BeginJob()) {
    prompts_.ShowMessage("Printer write error");
    return;
  }
  JobScope job(printer_);

  SendPageLengthCode();
  state_.PageNumber = 1;
  state_.LinesOnPage = 0;
  PrintPageHeader();

  const OutputLines range = scope_.lines();
  const int text_lines = state_.PageLength - kPageMarginLines;
  bool finished = true;  // false when the reader stopped at a pause
  std::string line;
  std::string plain;
  for (uint64_t n = range.FirstLine; n <= range.LastLine; ++n) {
    if (!Flush()) break;
    if (console_.KeyPressed() && console_.ReadKeyCode() == console::kEsc) {
      state_.status = JobStatus::kCancelled;
      break;
    }
    if (state_.LinesOnPage == text_lines) {
      SendPageEnd();
      ++state_.PageNumber;
      if (state_.PauseAfterPage) {
        // The finished page goes out before the reader is asked to change paper.
        if (!Flush()) break;
        // Esc cancels here as anywhere else in a print: nothing more is
        // sent and a spooler is ended; No ends the job with the page done.
        const dialogs::Prompts::Answer go_on = prompts_.AskYesNoOrCancel("Continue with next page");
        if (go_on == dialogs::Prompts::Answer::kEsc) {
          state_.status = JobStatus::kCancelled;
          break;
        }
        if (go_on == dialogs::Prompts::Answer::kNo) {
          finished = false;
          break;
        }
        ShowPrintingBanner();
      }
      PrintPageHeader();
      state_.LinesOnPage = 0;
    }
    PrintLine(n, plain, line);
    ++state_.LinesOnPage;
  }
  if (state_.status == JobStatus::kOk) {
    if (finished) SendLastPageEnd();
    SendJobEnd();
  }
  // After a cancel nothing more is sent.
  if (Flush()) state_.status = job.End(wait_);
  switch (state_.status) {
    case JobStatus::kOk: break;
    case JobStatus::kCancelled:
      // A spooler must not print the cut stream; the reader asked for
      // nothing to be said.
      job.Cancel();
      break;
    case JobStatus::kFailed:
      job.Cancel();
      prompts_.ShowMessage("Printer write error");
      return;
  }
  viewer_.DrawBars();
}

void Printing::PrintLine(uint64_t n, std::string& plain, std::string& line) {
  line = viewer_.state().MarginString;
  if (const manuscript::UnboundedManuscript* m = viewer_.unbounded()) {
    // The job is cancelled on the way out.
    if (!manuscript::PlainLine(*m, n, true, plain)) throw viewer::DamagedLine{m->LineFault(n)};
    line += plain;
    MapUnboundedPrintLine(line, state_.PrinterCodes, state_.pending);
  } else {
    manuscript::PlainLine(viewer_.manuscript(), static_cast<int>(n), true, plain);
    line += plain;
    if (line.size() > manuscript::kMaxPlainLine) line.resize(manuscript::kMaxPlainLine);
    for (char c : line) PrintChar(static_cast<uint8_t>(c));
  }
  PrintChar(manuscript::kCarriageReturn);
}

}  // namespace quire::output

#include "output/printing.h"

#include <algorithm>
#include <limits>

#include "manuscript/line_decoder.h"

namespace quire::output {

namespace {

// Byte values of "\x1B" and a letter are split into two literals: a hex
// escape would swallow a following hex digit.
constexpr std::array<std::string_view, kPrinterCodeCount> kHpCodes = {
    "\x1B(s5B", "\x1B(s0B", "\x1B(s1S", "\x1B(s0S", "\x1B&dD", "\x1B&d@", "\x1B&lP",
};
constexpr std::array<std::string_view, kPrinterCodeCount> kEpsonCodes = {
    "\x1B" "E", "\x1B" "F", "\x1B" "4", "\x1B" "5",
    // The underline switches carry binary 1 and 0, not the digits.
    std::string_view("\x1B-\x01", 3), std::string_view("\x1B-\x00", 3),
    "\x1B" "C",
};

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\x0C';
constexpr int kPageNumberField = 73;
constexpr uint8_t kBannerAttr = 0x1E;  // yellow on blue
constexpr std::string_view kBanner = "  PRINTING (press Esc to cancel)  ";

// A job that is ended on every way out of the print command, a key script
// that runs dry included, so no command is left running.
class JobScope {
 public:
  explicit JobScope(PrinterPort& port) : port_(port) {}
  ~JobScope() {
    if (open_) port_.EndJob();
  }
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;
  bool End() {
    open_ = false;
    return port_.EndJob();
  }

 private:
  PrinterPort& port_;
  bool open_ = true;
};

}  // namespace

const std::array<std::string_view, kPrinterCodeCount>& CodesFor(PrinterKind kind) {
  return kind == PrinterKind::Hp ? kHpCodes : kEpsonCodes;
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
    case 0xC4: case 0xCD: out += '-'; break;
    case 0xB3: case 0xBA: out += '|'; break;
    case 0xBF: case 0xBB: case 0xDA: case 0xC9: case 0xC0: case 0xC8: case 0xD9: case 0xBC:
      out += ' ';
      break;
    case manuscript::kSectionMark: break;
    case manuscript::kCarriageReturn: out += kLineEnd; break;
    default: out += static_cast<char>(byte); break;
  }
}

Printing::Printing(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
                   PrinterPort& printer)
    : viewer_(viewer), console_(viewer.console()), prompts_(prompts), scope_(scope),
      printer_(printer) {}

bool Printing::PrinterReady() { return printer_.Ready(); }

void Printing::SetupPrinterCodes() {
  const auto& codes = CodesFor(state_.Kind);
  std::copy(codes.begin(), codes.end(), state_.PrinterCodes.begin());
  state_.PageLength = kDefaultPageLength;
}

void Printing::PrintChar(uint8_t byte) { MapPrintByte(byte, state_.PrinterCodes, state_.pending); }

void Printing::PrintPageHeader() {
  const std::string number = std::to_string(state_.PageNumber);
  state_.pending.append(kPageNumberField - number.size(), ' ');
  state_.pending += number;
  state_.pending += '.';
  SendLineEnds(kPageHeaderLines);
}

void Printing::ShowPrintingBanner() {
  console_.PutString(1, viewer_.view().ScreenRows, kBannerAttr, kBanner);
}

void Printing::SendLineEnds(int count) {
  for (int i = 0; i < count; ++i) state_.pending += kLineEnd;
}

void Printing::SendPageLengthCode() {
  const std::string& code = state_.PrinterCodes[kPageLengthCode];
  if (state_.Kind == PrinterKind::Hp) {
    state_.pending += code.substr(0, code.size() - 1);
    state_.pending += std::to_string(state_.PageLength);
    state_.pending += code.back();
  } else {
    state_.pending += code;
    state_.pending += static_cast<char>(static_cast<uint8_t>(state_.PageLength));
  }
}

void Printing::SendPageEnd() {
  if (state_.Kind == PrinterKind::Hp) {
    SendLineEnds(6);
  } else {
    state_.pending += kFormFeed;
  }
}

bool Printing::Flush() {
  if (!state_.write_failed && !state_.pending.empty()) {
    state_.write_failed = !printer_.Write(state_.pending);
  }
  state_.pending.clear();
  return !state_.write_failed;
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
    prompts_.ShowMessage("Printer not ready");
    viewer_.DrawBars();
    return;
  }
  const uint8_t kind = prompts_.AskChoice(
      " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ",
      {console::kEnter, console::kEsc, 'E', 'H'});
  prompts_.ResetOutputAttr();
  viewer_.DrawBars();
  if (kind == console::kEsc) return;
  state_.Kind = kind == 'H' ? PrinterKind::Hp : PrinterKind::Epson;
  SetupPrinterCodes();
  if (!AskRangeAndPageLength()) return;
  viewer_.DrawBars();
  state_.PauseAfterPage = prompts_.AskYesNo("Pause after each page");
  ShowPrintingBanner();
  SendStream();
}

void Printing::SendStream() {
  state_.pending.clear();
  state_.write_failed = false;
  if (!printer_.BeginJob()) {
    prompts_.ShowMessage("Printer write error");
    return;
  }
  JobScope job(printer_);

  SendPageLengthCode();
  state_.PageNumber = 1;
  state_.LinesOnPage = 0;
  PrintPageHeader();

  const manuscript::Manuscript& m = viewer_.manuscript();
  const std::string& margin = viewer_.state().MarginString;
  const manuscript::LineRange range = scope_.range();
  const int text_lines = state_.PageLength - kPageMarginLines;
  bool cancelled = false;
  bool finished = true;  // false when the reader stopped at a pause
  std::string line;
  std::string plain;
  for (uint32_t n = range.first; n <= range.last; ++n) {
    if (!Flush()) break;
    if (console_.KeyPressed() && console_.ReadKeyCode() == console::kEsc) {
      cancelled = true;
      break;
    }
    if (state_.LinesOnPage == text_lines) {
      SendPageEnd();
      ++state_.PageNumber;
      if (state_.PauseAfterPage) {
        // The finished page goes out before the reader is asked to change paper.
        if (!Flush()) break;
        if (!prompts_.AskYesNo("Continue with next page")) {
          finished = false;
          break;
        }
        ShowPrintingBanner();
      }
      PrintPageHeader();
      state_.LinesOnPage = 0;
    }
    manuscript::PlainLine(m, static_cast<int>(n), true, plain);
    line = margin;
    line += plain;
    if (line.size() > manuscript::kMaxPlainLine) line.resize(manuscript::kMaxPlainLine);
    for (char c : line) PrintChar(static_cast<uint8_t>(c));
    PrintChar(manuscript::kCarriageReturn);
    ++state_.LinesOnPage;
  }
  if (!cancelled && finished && !state_.write_failed) {
    SendLineEnds(state_.PageLength - kPageHeaderLines - state_.LinesOnPage);
  }
  if (cancelled) {
    // The reader asked to stop: nothing more is sent, and a spooler that
    // objects to the cut stream has nothing to tell them.
    state_.pending.clear();
    job.End();
    viewer_.DrawBars();
    return;
  }
  const bool sent = Flush();
  const bool ended = job.End();
  if (!sent || !ended) {
    prompts_.ShowMessage("Printer write error");
    return;
  }
  viewer_.DrawBars();
}

}  // namespace quire::output

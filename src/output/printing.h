#pragma once
// The P command: prints a run of manuscript lines on an HP PCL laser or an
// Epson ESC/P dot-matrix printer, in pages of a fixed layout (a header with
// the page number, PageLength - 12 text lines, a bottom margin), the style
// codes turned into the printer family's escape sequences. Both families
// are sent code page 437, an unbounded manuscript's text too.
//
// The stream is collected line by line and handed to a PrinterPort, which
// is the real printer channel in the reader and a memory buffer in tests.
// While the port waits for the printer or its spooler, the keyboard is
// watched as between lines: Esc cancels, other keys are consumed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/prompts.h"
#include "output/output_scope.h"
#include "output/printer_device.h"
#include "viewer/viewer.h"

namespace quire::output {

enum class PrinterFamily : uint8_t { kEpson, kHp };

// Slots of PrinterCodes.
enum PrinterCode : uint8_t {
  kBoldOnCode,
  kBoldOffCode,
  kItalicOnCode,
  kItalicOffCode,
  kUnderlineOnCode,
  kUnderlineOffCode,
  kPageLengthCode,  // HP: the digits of PageLength go before its final "P"; Epson: one byte follows
  kPrinterCodeCount
};

inline constexpr int16_t kDefaultPageLength = 66;
inline constexpr int kPageHeaderLines = 6;
inline constexpr int kPageMarginLines = 12;  // header and bottom margin together

struct PrintingState {
  PrinterFamily PrinterKind = PrinterFamily::kEpson;  // chosen at every print command
  std::array<std::string, kPrinterCodeCount> PrinterCodes;
  int16_t PageLength = kDefaultPageLength;  // lines per physical page, accepted in 13..199
  uint16_t PageNumber = 1;
  uint16_t LinesOnPage = 0;  // text lines printed on the current page
  bool PauseAfterPage = false;
  std::string pending;                // stream bytes not yet handed to the port
  JobStatus status = JobStatus::kOk;  // how this command's job stands
};

// The escape sequences of a printer family.
const std::array<std::string_view, kPrinterCodeCount>& CodesFor(PrinterFamily kind);

// The HP vertical motion index (in 1/48 inch) that fits the page length
// plus one line of top margin into the page: 8n/(n+1), rounded to four
// decimals with trailing zeros (and a trailing point) left out, as the PCL
// value field takes it. 66 gives "7.8806", 79 gives "7.9".
std::string HpMotionIndex(int16_t page_length);

// The message for a printer that is not ready: "Printer not ready", and
// the cause in brackets when there is one, its start cut (marked "...") so
// that the whole message keeps to the bottom row.
std::string NotReadyMessage(std::string_view cause);

// A page-length answer as a decimal integer: leading blanks and a sign are
// allowed, nothing may follow the digits, and it must fit 16 bits.
std::optional<int16_t> ParsePageLength(std::string_view answer);

// Appends what one byte of a text line becomes on the printer: style codes
// become the family's sequences, the section mark nothing, a carriage
// return a line end. Every other byte, frames and accented letters
// included, goes as it is: the stream selects code page 437 on both
// families.
void MapPrintByte(uint8_t byte, const std::array<std::string, kPrinterCodeCount>& codes,
                  std::string& out);

// Appends what one line of an unbounded manuscript becomes on the printer,
// `line` being the margin and the line's PlainLine with its style codes:
// every character in code page 437 (AppendAsCp437: no byte of UTF-8 goes
// out), and the styles as the printer has them: bold, italic and underline
// as themselves, a heading bold, a link underlined, code and strikethrough
// plain. A sequence goes out only where what the paper shows changes, and
// whatever is on is switched off at the line's end, since every line of an
// unbounded manuscript starts plain. No line end.
void MapUnboundedPrintLine(std::string_view line,
                           const std::array<std::string, kPrinterCodeCount>& codes,
                           std::string& out);

class Printing {
 public:
  Printing(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
           PrinterPort& printer);
  Printing(const Printing&) = delete;  // the port's wait refers to this one
  Printing& operator=(const Printing&) = delete;

  PrintingState& state() { return state_; }

  // The P command. Returns with the bars repainted.
  void PrintText();

  bool PrinterReady();
  // Fills PrinterCodes for the chosen family; PageLength := 66.
  void SetupPrinterCodes();
  // One byte of a text line, mapped; 13 sends a line end.
  void PrintChar(uint8_t byte);
  void PrintPageHeader();
  void ShowPrintingBanner();

 private:
  // The scope and page-length questions until the length is accepted;
  // false when the reader cancelled one of them.
  bool AskRangeAndPageLength();
  // The page-length code and the page set-up that goes with it.
  void SendPageLengthCode();
  void SendPageEnd();
  // What follows the last text line: the end of the last page.
  void SendLastPageEnd();
  // What ends a job that was not cancelled and did not fail.
  void SendJobEnd();
  void SendLineEnds(int count);
  // Hands the pending bytes to the port; false once the job failed or the
  // reader cancelled it.
  bool Flush();
  // How the port waits: for `fd` or the time, watching the keyboard; false
  // when the reader pressed Esc.
  bool WaitForPrinter(int fd, console::Readiness readiness, int milliseconds);
  void SendStream();
  // Line n of the manuscript shown, its margin in front, and its line end.
  void PrintLine(uint64_t n, std::string& plain, std::string& line);

  viewer::Viewer& viewer_;
  console::Console& console_;
  dialogs::Prompts& prompts_;
  OutputScope& scope_;
  PrinterPort& printer_;
  PrintingState state_;
  PrinterWait wait_;
};

}  // namespace quire::output

#pragma once
// The P command: prints a run of manuscript lines on an HP PCL laser or an
// Epson ESC/P dot-matrix printer, in pages of a fixed layout (a header with
// the page number, PageLength - 12 text lines, a bottom margin), the style
// codes turned into the printer family's escape sequences.
//
// The stream is collected line by line and handed to a PrinterPort, which
// is the real printer channel in the reader and a memory buffer in tests.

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

enum class PrinterKind : uint8_t { Epson, Hp };

// Slots of PrinterCodes.
enum PrinterCode : uint8_t {
  kBoldOnCode, kBoldOffCode, kItalicOnCode, kItalicOffCode, kUnderlineOnCode, kUnderlineOffCode,
  kPageLengthCode,  // HP: the digits of PageLength go before its final "P"; Epson: one byte follows
  kPrinterCodeCount
};

inline constexpr int16_t kDefaultPageLength = 66;
inline constexpr int kPageHeaderLines = 6;
inline constexpr int kPageMarginLines = 12;  // header and bottom margin together

struct PrintingState {
  PrinterKind Kind = PrinterKind::Epson;
  std::array<std::string, kPrinterCodeCount> PrinterCodes;
  int16_t PageLength = kDefaultPageLength;  // lines per physical page, accepted in 13..199
  uint16_t PageNumber = 1;
  uint16_t LinesOnPage = 0;                 // text lines printed on the current page
  bool PauseAfterPage = false;
  std::string pending;                      // stream bytes not yet handed to the port
  bool write_failed = false;                // the port refused a write in this command
};

// The escape sequences of a printer family.
const std::array<std::string_view, kPrinterCodeCount>& CodesFor(PrinterKind kind);

// A page-length answer as a decimal integer: leading blanks and a sign are
// allowed, nothing may follow the digits, and it must fit 16 bits.
std::optional<int16_t> ParsePageLength(std::string_view answer);

// Appends what one byte of a text line becomes on the printer: style codes
// become the family's sequences, frame lines become "-" and "|", frame
// corners blanks, the section mark nothing, a carriage return a line end.
void MapPrintByte(uint8_t byte, const std::array<std::string, kPrinterCodeCount>& codes,
                  std::string& out);

class Printing {
 public:
  Printing(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
           PrinterPort& printer);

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
  void SendPageLengthCode();
  void SendPageEnd();
  void SendLineEnds(int count);
  // Hands the pending bytes to the port; false once a write has failed.
  bool Flush();
  void SendStream();

  viewer::Viewer& viewer_;
  console::Console& console_;
  dialogs::Prompts& prompts_;
  OutputScope& scope_;
  PrinterPort& printer_;
  PrintingState state_;
};

}  // namespace quire::output

/*
 * Turns the raw values of two environment variables into one Settings, judging each on its own so
 * that a single start can report problems with both.
 */
#include "app/settings.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/shown_value.h"
#include "output/printer_command.h"
#include "output/printer_device.h"

namespace quire::app {
namespace {

constexpr const char* kPrinterForms =
    "use a device such as /dev/lp0, an existing file, or |COMMAND such as '|lp -d QUEUE -o raw'";

// What is wrong with a setting that has no printer's form, after its value.
std::string PrinterFormProblem(std::string_view printer) {
  if (!printer.starts_with('|')) {
    return std::string(" is an address the reader cannot print to; ") + kPrinterForms;
  }
  // The value starts with a bar here, so substr(1) is in range even for "|" alone, which yields an
  // empty command.
  const output::CommandSplit command = output::SplitCommand(printer.substr(1));
  if (command.refusal) return ": " + command.refusal->explained;
  return std::string(" names no command after the |; ") + kPrinterForms;
}

}  // namespace

Settings ReadSettings(const char* text_encoding, const char* printer) {
  Settings settings;
  if (const std::optional<output::TextEncoding> encoding =
          output::TextEncodingFromSetting(text_encoding)) {
    settings.encoding = *encoding;
    // An accepted value may still be null or empty, which counts as not given; the null test must
    // precede the dereference.
    settings.encoding_given = text_encoding != nullptr && *text_encoding != '\0';
  } else {
    settings.problems.push_back("QUIRE_TEXT_ENCODING=" + base::ShownValue(text_encoding) +
                                " is not known; use utf-8 or cp437, or leave it unset");
  }
  // A std::string must not be built from a null pointer, so unset becomes empty here.
  settings.printer = printer != nullptr ? printer : "";
  if (!output::HasPrinterForm(settings.printer)) {
    settings.problems.push_back("QUIRE_PRINTER=" + base::ShownValue(settings.printer) +
                                PrinterFormProblem(settings.printer));
  }
  return settings;
}

}  // namespace quire::app

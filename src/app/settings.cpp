#include "app/settings.h"

#include <optional>

#include "base/shown_value.h"
#include "output/printer_device.h"

namespace quire::app {
namespace {

constexpr const char* kPrinterForms =
    "use a device such as /dev/lp0, an existing file, or |COMMAND such as '|lp -d QUEUE -o raw'";

}  // namespace

Settings ReadSettings(const char* text_encoding, const char* printer) {
  Settings settings;
  if (const std::optional<output::TextEncoding> encoding = output::TextEncodingFromSetting(text_encoding)) {
    settings.encoding = *encoding;
  } else {
    settings.problems.push_back("QUIRE_TEXT_ENCODING=" + base::ShownValue(text_encoding) +
                                " is not known; use utf-8 or cp437, or leave it unset");
  }
  settings.printer = printer != nullptr ? printer : "";
  if (!output::HasPrinterForm(settings.printer)) {
    const std::string what = settings.printer.starts_with('|')
                                 ? " names no command after the |; "
                                 : " is an address the reader cannot print to; ";
    settings.problems.push_back("QUIRE_PRINTER=" + base::ShownValue(settings.printer) + what + kPrinterForms);
  }
  return settings;
}

}  // namespace quire::app

/*
 * Feeds pairs of text encoding and printer strings to ReadSettings and checks what it accepts and
 * how it words each refusal. One table supplies both inputs with the expected result, and a single
 * parameterised test runs over it. The list of problems is compared for every row, the parsed
 * fields only where no problem is expected. The strings go in as arguments, so no row has to
 * change the process environment.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quire::app {
namespace {

using output::TextEncoding;

// The ending shared by the refusals that list the accepted forms of a printer. Messages are
// compared whole, so a change to this wording in the reader has to be made here too.
constexpr const char* kForms =
    "use a device such as /dev/lp0, an existing file, or |COMMAND such as '|lp -d QUEUE -o raw'";

// In a row that expects problems the encoding is never compared, so the kCp437 there only fills
// the field.
struct SettingsCase {
  const char* text_encoding;  // nullptr: unset
  const char* printer;
  TextEncoding encoding;
  // Compared as a whole vector, so number and order count: with both values wrong, the encoding's
  // message comes before the printer's.
  std::vector<std::string> problems;
};

// Keeps null apart from an empty string in failure output, unset against "". The null test has to
// come first, since a std::string must not be built from a null pointer.
std::string Shown(const char* value) {
  return value != nullptr ? "\"" + std::string(value) + "\"" : "unset";
}

class ReadSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ReadSettingsTest, RefusesWhatItDoesNotUnderstand) {
  const SettingsCase& c = GetParam();
  const Settings s = ReadSettings(c.text_encoding, c.printer);
  const std::string context =
      "QUIRE_TEXT_ENCODING " + Shown(c.text_encoding) + ", QUIRE_PRINTER " + Shown(c.printer);
  EXPECT_EQ(s.problems, c.problems) << context;
  if (c.problems.empty()) {
    EXPECT_EQ(s.encoding, c.encoding) << context;
    // A null printer is expected to read as an empty string, the same result as for "".
    EXPECT_EQ(s.printer, c.printer != nullptr ? c.printer : "") << context;
  }
}

// The rows have no name generator, so gtest numbers them, and a row put in the middle renames
// those after it. Control characters in a refused value are expected in escaped form: the bytes 1B
// and 07 appear in the message as \e and \x07, a tab as \t.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettingsTest,
    ::testing::Values(
        SettingsCase{nullptr, nullptr, TextEncoding::kCp437, {}},
        SettingsCase{"", "", TextEncoding::kCp437, {}},
        SettingsCase{"UTF-8", "/dev/usb/lp0", TextEncoding::kUtf8, {}},
        SettingsCase{"utf8", "|lp -d Q -o raw", TextEncoding::kUtf8, {}},
        SettingsCase{nullptr, "|lp -d \"Office Laser\" -o 'cpi=12'", TextEncoding::kCp437, {}},
        SettingsCase{
            nullptr,
            "|lp -d $(cat /etc/queue)",
            TextEncoding::kCp437,
            {"QUIRE_PRINTER=|lp -d $(cat /etc/queue): the $(...) needs a shell, and the printer "
             "command runs without one; write in its place what it would give"}},
        SettingsCase{nullptr,
                     "|lp -t \"a\x1B[2J",
                     TextEncoding::kCp437,
                     {"QUIRE_PRINTER=|lp -t \"a\\e[2J: a \" is not closed; close it"}},
        SettingsCase{
            nullptr,
            "|# no command",
            TextEncoding::kCp437,
            {std::string("QUIRE_PRINTER=|# no command names no command after the |; ") + kForms}},
        SettingsCase{"CP437", "notes.prn", TextEncoding::kCp437, {}},
        SettingsCase{"ibm437", nullptr, TextEncoding::kCp437, {}},
        SettingsCase{"437", nullptr, TextEncoding::kCp437, {}},
        SettingsCase{
            "latin1",
            nullptr,
            TextEncoding::kCp437,
            {"QUIRE_TEXT_ENCODING=latin1 is not known; use utf-8 or cp437, or leave it unset"}},
        SettingsCase{
            "utf-16",
            nullptr,
            TextEncoding::kCp437,
            {"QUIRE_TEXT_ENCODING=utf-16 is not known; use utf-8 or cp437, or leave it unset"}},
        SettingsCase{"\x1B]0;x\x07",
                     nullptr,
                     TextEncoding::kCp437,
                     {"QUIRE_TEXT_ENCODING=\\e]0;x\\x07 is not known; use utf-8 or cp437, or leave "
                      "it unset"}},
        SettingsCase{
            nullptr,
            "ipp://host/queue",
            TextEncoding::kCp437,
            {std::string(
                 "QUIRE_PRINTER=ipp://host/queue is an address the reader cannot print to; ") +
             kForms}},
        SettingsCase{
            nullptr,
            "socket://10.0.0.9:9100",
            TextEncoding::kCp437,
            {std::string(
                 "QUIRE_PRINTER=socket://10.0.0.9:9100 is an address the reader cannot print "
                 "to; ") +
             kForms}},
        SettingsCase{nullptr,
                     "|",
                     TextEncoding::kCp437,
                     {std::string("QUIRE_PRINTER=| names no command after the |; ") + kForms}},
        SettingsCase{nullptr,
                     "|  \t",
                     TextEncoding::kCp437,
                     {std::string("QUIRE_PRINTER=|  \\t names no command after the |; ") + kForms}},
        // Both wrong: both are said.
        SettingsCase{
            "latin1",
            "lpd://host/q",
            TextEncoding::kCp437,
            {"QUIRE_TEXT_ENCODING=latin1 is not known; use utf-8 or cp437, or leave it unset",
             std::string("QUIRE_PRINTER=lpd://host/q is an address the reader cannot print to; ") +
                 kForms}}));

}  // namespace
}  // namespace quire::app

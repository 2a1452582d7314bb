#pragma once
// The reader's command line: --help, --version, and one optional argument,
// a colour scheme number.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quire::app {

// Reads the first six characters of arg as a whole number: leading blanks,
// an optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing after them. Gives the scheme when the number lies in 0..18.
std::optional<int> ParseSchemeArgument(std::string_view arg);

struct SchemeChoice {
  bool rejected = false;          // one argument that is no scheme number
  std::optional<uint8_t> scheme;  // the scheme the argument named
};

// The arguments that are no options: exactly one names a scheme; none, or
// two and more, are ignored.
SchemeChoice ChooseSchemeArgument(std::span<const std::string_view> args);

// Whether `arg` is meant as an option: it starts with "--", or with "-" and
// something that is no digit. "-1" is a (negative) scheme number, and "-"
// alone no option either.
bool IsOptionLike(std::string_view arg);

struct CommandLine {
  enum class Action {
    kRead,           // show the manuscript, in `scheme` when it is given
    kHelp,           // print the usage
    kVersion,        // print the version
    kUnknownOption,  // `unknown` is no option of the reader's
    kBadScheme,      // the one argument is no scheme number 0..18
  };
  Action action = Action::kRead;
  std::optional<uint8_t> scheme;
  std::string unknown;  // the option as given ("--bogus", "-x")
};

// The command line after the program name. Options are read with
// getopt_long, in order: the first of --help, --version and an unknown
// option decides. "--" ends the options.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

}  // namespace quire::app

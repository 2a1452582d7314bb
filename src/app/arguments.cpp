#include "app/arguments.h"

#include <getopt.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quire::app {

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<int> ParseSchemeArgument(std::string_view arg) {
  std::string_view s = arg.substr(0, 6);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return std::nullopt;  // no digits
  // At most six characters, so the value cannot overflow.
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i], base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
  }
  if (negative) value = -value;
  if (value < 0 || value > 18) return std::nullopt;
  return static_cast<int>(value);
}

SchemeChoice ChooseSchemeArgument(std::span<const std::string_view> args) {
  SchemeChoice choice;
  if (args.size() != 1) return choice;
  const std::optional<int> n = ParseSchemeArgument(args[0]);
  if (n) {
    choice.scheme = static_cast<uint8_t>(*n);
  } else {
    choice.rejected = true;
  }
  return choice;
}

bool IsOptionLike(std::string_view arg) {
  if (arg.starts_with("--")) return true;
  return arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

namespace {

// getopt_long's code for --version, which has no short form.
constexpr int kVersionOption = 0x100;

// The options among `options` (argv[0] first, as getopt wants it), read
// with getopt_long.
CommandLine ReadOptions(std::vector<std::string>& options) {
  std::vector<char*> argv;
  for (std::string& o : options) argv.push_back(o.data());
  argv.push_back(nullptr);
  static constexpr option kLongOptions[] = {{"help", no_argument, nullptr, 'h'},
                                            {"version", no_argument, nullptr, kVersionOption},
                                            {nullptr, 0, nullptr, 0}};
  // getopt keeps its place in globals: 0 starts it afresh (glibc), and it
  // must print nothing of its own.
  optind = 0;
  opterr = 0;
  CommandLine line;
  const int argc = static_cast<int>(options.size());
  for (int c; (c = getopt_long(argc, argv.data(), "h", kLongOptions, nullptr)) != -1;) {
    if (c == 'h') {
      line.action = CommandLine::Action::kHelp;
    } else if (c == kVersionOption) {
      line.action = CommandLine::Action::kVersion;
    } else {
      line.action = CommandLine::Action::kUnknownOption;
      // optopt is the letter of an unknown short option; 0 for an unknown
      // long one, and the option's own code for one given a value
      // (--help=x): then the whole argument, just passed, is the one.
      const bool long_option = optopt == 0 || optopt == 'h' || optopt == kVersionOption;
      line.unknown = long_option ? std::string(argv[static_cast<std::size_t>(optind - 1)])
                                 : std::string("-") + static_cast<char>(optopt);
    }
    if (line.action != CommandLine::Action::kRead) break;
  }
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  // Only what looks like an option goes to getopt: "-1" would be taken for
  // the option 1, where it is a scheme number (out of range).
  std::vector<std::string> options = {"quire"};
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::string_view arg : args) {
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && IsOptionLike(arg)) {
      options.emplace_back(arg);
    } else {
      operands.push_back(arg);
    }
  }
  CommandLine line = ReadOptions(options);
  if (line.action != CommandLine::Action::kRead) return line;
  const SchemeChoice choice = ChooseSchemeArgument(operands);
  if (choice.rejected) line.action = CommandLine::Action::kBadScheme;
  line.scheme = choice.scheme;
  return line;
}

}  // namespace quire::app

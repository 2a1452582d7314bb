#pragma once
// quire-bind's command line, read with getopt_long as the reader reads its
// own: --margin=3 and --margin 3, -oFILE and -o FILE, an option's name
// shortened while it stays unambiguous, "--" ending the options, the
// options and the FILE in any order.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bind/input_format.h"

namespace quire::bind {

// The command line as given. An empty file name is none given.
struct Options {
  std::string source;   // FILE
  std::string image;    // --image
  std::string extract;  // --extract
  std::string output;   // -o
  std::string viewer;   // --viewer
  bool want_source = false, help = false, version = false;
  std::optional<InputFormat> format;
  std::optional<StoreKind> store;
  std::optional<std::string> label;
  std::optional<int> margin;
  bool strict = false, verbose = false;
};

// The options of `args` (the command line without the program's name), or
// why they cannot be read: the option and what is wrong with it ("unknown
// option --bogus", "--margin needs a number 0..80, not 81"), every value
// from the command line shown escaped.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args);

// What is wrong with options that go together badly, if anything.
std::optional<std::string> MismatchedOptions(const Options& o);

}  // namespace quire::bind

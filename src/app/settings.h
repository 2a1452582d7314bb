#pragma once
// The reader's settings from the environment, read before the terminal is
// touched: a value that is not understood refuses the start, since a
// guess would only show later, as a file in the wrong code page or a print
// that goes nowhere.

#include <string>
#include <vector>

#include "output/send_to_file.h"

namespace quire::app {

struct Settings {
  output::TextEncoding encoding = output::TextEncoding::kCp437;  // QUIRE_TEXT_ENCODING
  // Whether QUIRE_TEXT_ENCODING has a value: unset or empty, a classic
  // manuscript goes out in code page 437 and an unbounded one in UTF-8.
  bool encoding_given = false;
  std::string printer;  // QUIRE_PRINTER as given; empty: the default printer
  // What is wrong with the values, one message each (no program name, no
  // line end); empty when the reader may start.
  std::vector<std::string> problems;
};

// The settings from the variables' values (nullptr when unset).
Settings ReadSettings(const char* text_encoding, const char* printer);

}  // namespace quire::app

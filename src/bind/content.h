#pragma once
// What a manuscript says, independent of how it is stored: the header's
// settings and the lines as code page 437 text with style codes. The source
// parser produces it, the image builder stores it, the extractor reads it
// back from an image.

#include <cstdint>
#include <string>
#include <vector>

namespace quire::bind {

struct Diagnostic {
  std::string file;
  int line = 0;    // 0: the message concerns the whole file
  int column = 0;  // 0: no column
  std::string message;
  bool warning = false;
};

// "FILE:LINE:COLUMN: error: message", "FILE:LINE: error: message" or
// "FILE: error: message"; "warning:" in place of "error:" for a warning.
std::string Format(const Diagnostic& d);

struct ManuscriptContent {
  uint8_t left_margin = 0;
  uint8_t colour_scheme = 0;
  std::string bar_label;
  std::vector<std::string> headings;
  uint8_t menu_style = 1;
  std::vector<std::string> titles;  // title i belongs to section i
  // Each line's characters, a tab already as eight blanks, with the style
  // code bytes where the styles switch.
  std::vector<std::string> lines;
  std::vector<uint16_t> section_starts;  // line numbers, from 1
  bool packed = true;
  std::vector<std::string> info_lines;
  uint8_t output_options = 3;

  // Where each line came from in the source (for messages); empty when the
  // content came from an image.
  std::vector<int> line_origin;
};

}  // namespace quire::bind

#pragma once
// Sections: the run of lines that a SectionStarts entry begins, and the
// preparation of the section titles at start-up.

#include <cstdint>

#include "manuscript/manuscript.h"

namespace quire::manuscript {

struct LineRange {
  uint16_t first = 1;
  uint16_t last = 1;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// The section that holds `line`: section 1 for lines before the first start,
// the whole manuscript when there are no section starts.
LineRange SectionRange(const Manuscript& m, uint16_t line);
uint16_t SectionFirstLine(const Manuscript& m, uint16_t current_line);
uint16_t SectionLastLine(const Manuscript& m, uint16_t current_line);

// Trims the used titles' trailing blanks, then pads each to the longest
// one's length; returns that length (TitleWidth), 0 without titles.
uint8_t NormaliseTitles(Manuscript& m);

}  // namespace quire::manuscript

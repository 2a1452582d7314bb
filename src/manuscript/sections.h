#pragma once
// Sections: the run of lines that a SectionStarts entry begins, and the
// preparation of the section titles at start-up.

#include <cstdint>

#include "manuscript/manuscript.h"

namespace quire::manuscript {

// A run of lines, FirstLine..LastLine: a section, the range an output
// command writes, the range a search looks in.
struct LineRange {
  uint16_t FirstLine = 1;
  uint16_t LastLine = 1;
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

// The section menu lays `title_count` titles out in one column (up to 15),
// two (up to 30) or three. Its columns start 40 apart in two columns and 24
// apart in three, so titles wider than two less than that would run into
// the next column or over the frame; the menu cuts them to this width.
inline constexpr int kTwoColumnTitleWidth = 38;
inline constexpr int kThreeColumnTitleWidth = 22;
int MenuColumnCount(int title_count);
// The widest a title shows whole in the menu of `title_count` titles.
int MenuTitleWidth(int title_count);

}  // namespace quire::manuscript

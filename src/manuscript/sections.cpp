/*
 * Finds the run of lines around a given line from the table of section starts, and evens out the
 * section titles for the menu, whose column count and title width follow from the number of
 * titles.
 */
#include "manuscript/sections.h"

#include <algorithm>
#include <string>

namespace quire::manuscript {

LineRange SectionRange(const Manuscript& m, uint16_t line) {
  const int count = std::min<int>(m.StartCount(), kMaxSections);
  if (count == 0) return {1, m.LineCount()};
  // Lines before the first start are taken as section 1.
  int k = 1;
  for (int j = 2; j <= count && m.SectionStart(j) <= line; ++j) k = j;
  const uint16_t first = m.SectionStart(k);
  const uint16_t last =
      k < count ? static_cast<uint16_t>(m.SectionStart(k + 1) - 1) : m.LineCount();
  return {first, last};
}

uint16_t SectionFirstLine(const Manuscript& m, uint16_t current_line) {
  return SectionRange(m, current_line).FirstLine;
}

uint16_t SectionLastLine(const Manuscript& m, uint16_t current_line) {
  return SectionRange(m, current_line).LastLine;
}

uint8_t NormaliseTitles(Manuscript& m) {
  const int count = std::min<int>(m.TitleCount(), kMaxTitles);
  std::size_t width = 0;
  // The common width is known only once every title is trimmed, hence the second pass for padding.
  // A title of blanks alone becomes empty here. No title exceeds 40 characters, so the width fits
  // its byte.
  for (int i = 1; i <= count; ++i) {
    std::string title = m.SectionTitle(i);
    const std::size_t end = title.find_last_not_of(' ');
    title.resize(end == std::string::npos ? 0 : end + 1);
    m.SetSectionTitle(i, title);
    width = std::max(width, title.size());
  }
  for (int i = 1; i <= count; ++i) {
    std::string title = m.SectionTitle(i);
    title.resize(width, ' ');
    m.SetSectionTitle(i, title);
  }
  return static_cast<uint8_t>(width);
}

int MenuColumnCount(int title_count) { return title_count <= 15 ? 1 : title_count <= 30 ? 2 : 3; }

int MenuTitleWidth(int title_count) {
  switch (MenuColumnCount(title_count)) {
    case 1: return kTitleCapacity;
    case 2: return kTwoColumnTitleWidth;
    default: return kThreeColumnTitleWidth;
  }
}

}  // namespace quire::manuscript

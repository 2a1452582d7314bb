#pragma once
// A test manuscript read from its fixture, a manuscript source
// (docs/manuscript-format.md), as quire-bind stores it: the header fields
// its directives set and every text line as the reader decodes it, so that
// no test retypes the fixture. The lines are UTF-8 with the stored style
// codes inline and the tabs gone out to their stops.

#include <string>
#include <string_view>
#include <vector>

namespace quire::e2e {

// The style codes of a stored line.
inline constexpr char kBoldOn = 6, kBoldOff = 5, kItalicOn = 16, kItalicOff = 17, kUnderlineOn = 3,
                      kUnderlineOff = 4;

bool IsStyleCode(char32_t c);
bool IsStyleOn(char32_t c);

struct SourceManuscript {
  std::string BarLabel;
  int LeftMargin = 0;
  std::vector<std::string> MenuHeadings;
  std::vector<std::string> InfoLines;
  std::vector<int> SectionStarts;          // the first line of each section
  std::vector<std::string> SectionTitles;  // those of the titled sections, first
  std::vector<std::string> lines;

  int LineCount() const { return static_cast<int>(lines.size()); }
  // Line n, from 1.
  const std::string& Line(int n) const;
  // Line n as a text row shows its characters: the margin's blanks, then
  // the line without its style codes.
  std::string ShownText(int n) const;
};

// Reads the source at `path`. Throws std::runtime_error, naming the file
// and line, at what quire-bind would refuse or this reader does not know.
SourceManuscript ReadSource(const std::string& path);

}  // namespace quire::e2e

/*
 * Turns manuscript content into the raw image a reader carries, and reads such an image back into
 * content. On the way in, the lines are packed into a description, the manuscript's writer lays
 * that out as bytes, and a limit it reports becomes a single diagnostic tied to a source line
 * where one is known. On the way out, the stored fields are copied and each line is decoded
 * element by element. Both directions depend on the flag that says whether lines are dictionary
 * packed.
 */
#include "bind/image.h"

#include <algorithm>

#include "bind/messages.h"
#include "bind/packer.h"
#include "manuscript/line_decoder.h"

namespace quire::bind {

namespace m = quire::manuscript;

namespace {

m::ImageDescription Describe(const ManuscriptContent& c) {
  m::ImageDescription d;
  d.BarLabel = c.bar_label;
  d.LeftMargin = c.left_margin;
  d.ColourScheme = c.colour_scheme;
  d.MenuStyle = c.menu_style;
  d.MenuHeadings = c.headings;
  d.SectionTitles = c.titles;
  d.SectionStarts = c.section_starts;
  d.InfoLines = c.info_lines;
  d.OutputOptions = c.output_options;
  // The flag stored here and the one given to PackLine below must agree, since ReadContent takes
  // it back from the image as `packed`.
  d.DictionaryPacked = c.packed ? 1 : 0;
  d.lines.reserve(c.lines.size());
  // Lines keep their order and number, so a line number in a fault still indexes `line_origin` in
  // SourceLine.
  for (const std::string& line : c.lines) d.lines.push_back(PackLine(line, c.packed));
  return d;
}

// The carriage returns stay however short the lines get: the share to cut
// is that of the rest.
std::string TextTooLong(std::size_t needed, std::size_t line_count) {
  // Both differences are unsigned: `needed` must exceed the text size and the line count, or they
  // wrap or leave a zero divisor.
  const std::size_t over = needed - m::kTextSize, shrinkable = needed - line_count;
  // Rounded up, so that the advised cut is enough: 100 bytes over with 1090 shrinkable is 9.2%,
  // told as 10%. The cap covers carriage returns that alone overfill the area.
  const std::size_t percent =
      std::min<std::size_t>(100, (over * 100 + shrinkable - 1) / shrinkable);
  return "the text needs " + Grouped(static_cast<long long>(needed)) + " bytes; a reader holds " +
         Grouped(m::kTextSize) + ": shorten it by about " + std::to_string(percent) +
         "% (it is full from this line on)";
}

// quire-bind's words for the limits a text can pass; any other fault as the
// writer names it.
std::string Message(const m::ImageFault& fault, const ManuscriptContent& c) {
  switch (fault.limit) {
    case m::ImageLimit::kNoLines: return "the manuscript has no lines";
    case m::ImageLimit::kLines:
      return "too many lines: the text has " + Grouped(static_cast<long long>(c.lines.size())) +
             " lines; a reader holds " + Grouped(m::kMaxLines);
    case m::ImageLimit::kText: return TextTooLong(fault.needed, c.lines.size());
    // From here on the limits are spelled out in the messages, not taken from constants, so a
    // changed limit has to be changed here as well.
    case m::ImageLimit::kSections: return "too many sections: at most 140";
    case m::ImageLimit::kTitles: return "too many section titles: at most 56";
    case m::ImageLimit::kTitlesBeyondSections: return "more section titles than sections";
    case m::ImageLimit::kHeadings: return "too many menu headings: at most 3";
    case m::ImageLimit::kInfoLines: return "too many Info lines: at most 10";
    case m::ImageLimit::kLeftMargin: return "the left margin is above 80";
    default: return fault.message;
  }
}

// The source line of a fault that concerns one of the lines by its count or
// its place; 0 for the others, and for content with no origins.
int SourceLine(const m::ImageFault& fault, const ManuscriptContent& c) {
  if (fault.limit != m::ImageLimit::kLines && fault.limit != m::ImageLimit::kText) return 0;
  // Fault lines count from 1. A line of 0 turns into a huge index, fails the bounds test and gives
  // 0.
  const std::size_t i = static_cast<std::size_t>(fault.line - 1);
  return i < c.line_origin.size() ? c.line_origin[i] : 0;
}

}  // namespace

std::optional<Image> BuildImage(const ManuscriptContent& c, std::string_view file,
                                std::vector<Diagnostic>& diagnostics) {
  Image image;
  const std::optional<m::ImageFault> fault = m::WriteImage(Describe(c), image);
  if (!fault) return image;
  diagnostics.push_back({std::string(file), SourceLine(*fault, c), 0, Message(*fault, c), false});
  return std::nullopt;
}

ManuscriptContent ReadContent(const manuscript::Manuscript& ms) {
  ManuscriptContent c;
  c.left_margin = ms.LeftMargin();
  c.colour_scheme = ms.ColourScheme();
  c.bar_label = ms.BarLabel();
  // The accessors count from 1, and each count is capped at its field's limit.
  for (int i = 1; i <= std::min<int>(ms.HeadingCount(), m::kMaxHeadings); ++i)
    c.headings.push_back(ms.MenuHeading(i));
  c.menu_style = ms.MenuStyle();
  for (int i = 1; i <= std::min<int>(ms.TitleCount(), m::kMaxTitles); ++i)
    c.titles.push_back(ms.SectionTitle(i));
  for (int k = 1; k <= std::min<int>(ms.StartCount(), m::kMaxSections); ++k)
    c.section_starts.push_back(ms.SectionStart(k));
  c.packed = ms.DictionaryPacked() != 0;
  for (int i = 1; i <= std::min<int>(ms.InfoCount(), m::kMaxInfoLines); ++i)
    c.info_lines.push_back(ms.InfoLine(i));
  c.output_options = ms.OutputOptions();
  const int count = std::min<int>(ms.LineCount(), m::kMaxLines);
  c.lines.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    std::string line;
    m::LineWalker walker(ms, n);
    m::Element e;
    while (walker.Next(e)) {
      switch (e.kind) {
        // A tab is eight blanks wherever it stands, not a move to the next stop: "ab", a tab and
        // "c" give 11 characters.
        case m::ElementKind::Tab: line.append(8, ' '); break;
        case m::ElementKind::Token: line.append(e.text); break;
        case m::ElementKind::SectionMark: break;
        case m::ElementKind::Style:
        case m::ElementKind::Character: line.push_back(static_cast<char>(e.byte)); break;
      }
    }
    c.lines.push_back(std::move(line));
  }
  return c;
}

}  // namespace quire::bind

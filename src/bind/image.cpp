#include "bind/image.h"

#include <algorithm>

#include "manuscript/line_decoder.h"
#include "bind/messages.h"
#include "bind/packer.h"

namespace quire::bind {

namespace m = quire::manuscript;
namespace offset = quire::manuscript::offset;

namespace {

void PutWord(Image& image, std::size_t at, uint16_t v) {
  image[at] = static_cast<uint8_t>(v & 0xFF);
  image[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutString(Image& image, std::size_t at, std::string_view s) {
  image[at] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

uint16_t GetWord(std::span<const uint8_t> image, std::size_t at) {
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

// Every byte of a stored line is a code of its own (a tab, a style switch,
// the literal mark) or a glyph of code page 437, those below 32 included
// (quire-bind stores a bullet as 7 and an arrow as 27; the printer and the
// files give them as stand-ins, never as control bytes). Only 0 has no
// glyph, and quire-bind never writes it.
bool LineMayHold(uint8_t byte) { return byte != 0; }

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

}  // namespace

std::optional<Image> BuildImage(const ManuscriptContent& c, std::string_view file,
                                std::vector<Diagnostic>& diagnostics) {
  const auto fail = [&](int line, std::string message) {
    diagnostics.push_back({std::string(file), line, 0, std::move(message), false});
    return std::nullopt;
  };
  const auto origin = [&](std::size_t i) {
    return i < c.line_origin.size() ? c.line_origin[i] : 0;
  };
  if (c.lines.empty()) return fail(0, "the manuscript has no lines");
  if (c.lines.size() > m::kMaxLines)
    return fail(origin(m::kMaxLines), "too many lines: the text has " + Grouped(static_cast<long long>(c.lines.size())) +
                                          " lines; a reader holds " + Grouped(m::kMaxLines));
  if (c.section_starts.size() > m::kMaxSections) return fail(0, "too many sections: at most 140");
  if (c.titles.size() > m::kMaxTitles) return fail(0, "too many section titles: at most 56");
  if (c.titles.size() > c.section_starts.size()) return fail(0, "more section titles than sections");
  if (c.headings.size() > m::kMaxHeadings) return fail(0, "too many menu headings: at most 3");
  if (c.info_lines.size() > m::kMaxInfoLines) return fail(0, "too many Info lines: at most 10");
  if (c.left_margin > 80) return fail(0, "the left margin is above 80");

  std::vector<std::string> stored;
  stored.reserve(c.lines.size());
  std::size_t needed = 0;
  std::size_t first_over = c.lines.size();  // the first line that does not fit
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    stored.push_back(PackLine(c.lines[i], c.packed));
    needed += stored.back().size() + 1;
    if (needed > m::kTextSize && first_over == c.lines.size()) first_over = i;
  }
  if (needed > m::kTextSize) {
    // The carriage returns stay however short the lines get: the share to
    // cut is that of the rest.
    const std::size_t over = needed - m::kTextSize, shrinkable = needed - c.lines.size();
    const std::size_t percent = std::min<std::size_t>(100, (over * 100 + shrinkable - 1) / shrinkable);
    return fail(origin(first_over), "the text needs " + Grouped(static_cast<long long>(needed)) +
                                        " bytes; a reader holds " + Grouped(m::kTextSize) +
                                        ": shorten it by about " + std::to_string(percent) +
                                        "% (it is full from this line on)");
  }

  Image image(m::kImageSize, 0);
  std::size_t text_end = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    PutWord(image, offset::kLineIndex + 2 * i, static_cast<uint16_t>(text_end));
    std::copy(stored[i].begin(), stored[i].end(),
              image.begin() + static_cast<std::ptrdiff_t>(m::kHeaderSize + text_end));
    text_end += stored[i].size();
    image[m::kHeaderSize + text_end++] = m::kCarriageReturn;
  }

  image[offset::kLeftMargin] = c.left_margin;
  image[offset::kColourScheme] = c.colour_scheme;
  PutString(image, offset::kBarLabel, c.bar_label.substr(0, m::kLabelCapacity));
  image[offset::kHeadingCount] = static_cast<uint8_t>(c.headings.size());
  for (std::size_t i = 0; i < c.headings.size(); ++i)
    PutString(image, offset::kMenuHeadings + 41 * i, c.headings[i].substr(0, m::kTitleCapacity));
  image[offset::kMenuStyle] = c.menu_style;
  image[offset::kTitleCount] = static_cast<uint8_t>(c.titles.size());
  for (std::size_t i = 0; i < c.titles.size(); ++i)
    PutString(image, offset::kSectionTitles + 41 * i, c.titles[i].substr(0, m::kTitleCapacity));
  PutWord(image, offset::kLineCount, static_cast<uint16_t>(c.lines.size()));
  image[offset::kStartCount] = static_cast<uint8_t>(c.section_starts.size());
  for (std::size_t k = 0; k < c.section_starts.size(); ++k)
    PutWord(image, offset::kSectionStarts + 2 * k, c.section_starts[k]);
  image[offset::kDictionaryPacked] = c.packed ? 1 : 0;
  image[offset::kInfoCount] = static_cast<uint8_t>(c.info_lines.size());
  for (std::size_t i = 0; i < c.info_lines.size(); ++i)
    PutString(image, offset::kInfoLines + 59 * i, c.info_lines[i].substr(0, m::kInfoCapacity));
  image[offset::kOutputOptions] = c.output_options;

  if (auto problem = ValidateImage(image)) return fail(0, *problem);
  return image;
}

std::optional<std::string> ValidateImage(std::span<const uint8_t> image) {
  if (image.size() != m::kImageSize)
    return "an image is " + std::to_string(m::kImageSize) + " bytes, this one is " + std::to_string(image.size());
  const auto field = [](std::string_view name, unsigned value, std::string_view want) {
    return std::string(name) + " is " + std::to_string(value) + ", " + std::string(want);
  };
  const uint16_t line_count = GetWord(image, offset::kLineCount);
  if (line_count < 1 || line_count > m::kMaxLines) return field("LineCount", line_count, "must be 1..16800");
  if (image[offset::kLeftMargin] > 80) return field("LeftMargin", image[offset::kLeftMargin], "must be 0..80");
  if (image[offset::kColourScheme] > 18) return field("ColourScheme", image[offset::kColourScheme], "must be 0..18");
  const unsigned start_count = image[offset::kStartCount];
  const unsigned title_count = image[offset::kTitleCount];
  const unsigned heading_count = image[offset::kHeadingCount];
  const unsigned info_count = image[offset::kInfoCount];
  if (start_count > m::kMaxSections) return field("StartCount", start_count, "must be 0..140");
  if (title_count > m::kMaxTitles) return field("TitleCount", title_count, "must be 0..56");
  if (title_count > start_count)
    return field("TitleCount", title_count, "must not exceed StartCount " + std::to_string(start_count));
  if (heading_count > m::kMaxHeadings) return field("HeadingCount", heading_count, "must be 0..3");
  if (info_count > m::kMaxInfoLines) return field("InfoCount", info_count, "must be 0..10");

  const auto string_fits = [&](std::string_view name, std::size_t at, unsigned capacity) -> std::optional<std::string> {
    if (image[at] > capacity)
      return "the length of " + std::string(name) + " is " + std::to_string(image[at]) + ", above its capacity " +
             std::to_string(capacity);
    return std::nullopt;
  };
  if (auto p = string_fits("BarLabel", offset::kBarLabel, m::kLabelCapacity)) return p;
  for (unsigned i = 0; i < heading_count; ++i)
    if (auto p = string_fits("MenuHeadings " + std::to_string(i + 1), offset::kMenuHeadings + 41 * i, m::kTitleCapacity))
      return p;
  for (unsigned i = 0; i < title_count; ++i)
    if (auto p = string_fits("SectionTitles " + std::to_string(i + 1), offset::kSectionTitles + 41 * i, m::kTitleCapacity))
      return p;
  for (unsigned i = 0; i < info_count; ++i)
    if (auto p = string_fits("InfoLines " + std::to_string(i + 1), offset::kInfoLines + 59 * i, m::kInfoCapacity))
      return p;

  unsigned previous = 0;
  for (unsigned k = 1; k <= start_count; ++k) {
    const unsigned start = GetWord(image, offset::kSectionStarts + 2 * (k - 1));
    const std::string name = "SectionStarts " + std::to_string(k);
    if (start < 1 || start > line_count)
      return field(name, start, "must lie in 1..LineCount " + std::to_string(line_count));
    if (start <= previous) return field(name, start, "must be above the entry before it, " + std::to_string(previous));
    previous = start;
  }

  const auto text = image.subspan(m::kHeaderSize);
  for (unsigned n = 1; n <= line_count; ++n) {
    const unsigned at = GetWord(image, offset::kLineIndex + 2 * (n - 1));
    const std::string name = "LineIndex " + std::to_string(n);
    if (at >= m::kTextSize) return field(name, at, "lies beyond the text area");
    const auto end = std::find(text.begin() + at, text.end(), m::kCarriageReturn);
    if (end == text.end()) return field(name, at, "starts a line with no carriage return before the end of the text area");
    for (auto p = text.begin() + at; p != end; ++p) {
      if (!LineMayHold(*p)) {
        return "line " + std::to_string(n) + " holds the byte " + Hex(*p) + " at byte " +
               std::to_string(p - (text.begin() + at) + 1) + ", which no line holds";
      }
    }
  }
  return std::nullopt;
}

manuscript::Manuscript ManuscriptOver(Image& image) {
  return manuscript::Manuscript(std::span<uint8_t, m::kHeaderSize>(image.data(), m::kHeaderSize),
                                std::span<const uint8_t, m::kTextSize>(image.data() + m::kHeaderSize, m::kTextSize));
}

ManuscriptContent ReadContent(const manuscript::Manuscript& ms) {
  ManuscriptContent c;
  c.left_margin = ms.LeftMargin();
  c.colour_scheme = ms.ColourScheme();
  c.bar_label = ms.BarLabel();
  for (int i = 1; i <= std::min<int>(ms.HeadingCount(), m::kMaxHeadings); ++i) c.headings.push_back(ms.MenuHeading(i));
  c.menu_style = ms.MenuStyle();
  for (int i = 1; i <= std::min<int>(ms.TitleCount(), m::kMaxTitles); ++i) c.titles.push_back(ms.SectionTitle(i));
  for (int k = 1; k <= std::min<int>(ms.StartCount(), m::kMaxSections); ++k) c.section_starts.push_back(ms.SectionStart(k));
  c.packed = ms.DictionaryPacked() != 0;
  for (int i = 1; i <= std::min<int>(ms.InfoCount(), m::kMaxInfoLines); ++i) c.info_lines.push_back(ms.InfoLine(i));
  c.output_options = ms.OutputOptions();
  const int count = std::min<int>(ms.LineCount(), m::kMaxLines);
  c.lines.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    std::string line;
    m::LineWalker walker(ms, n);
    m::Element e;
    while (walker.Next(e)) {
      switch (e.kind) {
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

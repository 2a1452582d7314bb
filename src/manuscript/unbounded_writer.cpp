/*
 * Turns an UnboundedDescription into the bytes of an unbounded image, and holds the larger members
 * of UnboundedLines. A write first puts the description through the checks, then gathers views of
 * its strings in table order, works out where each table starts and fills a zeroed buffer through
 * a Cursor. The header and the tables are written from the same string list and Layout, so the
 * offsets stored agree with the places used. The views point into the description, which must not
 * change during a write.
 */
#include "manuscript/unbounded_writer.h"

#include <algorithm>
#include <string_view>

#include "manuscript/unbounded.h"
#include "manuscript/unbounded_checks.h"

namespace quire::manuscript {

namespace {

using namespace unbounded;

std::optional<UnboundedFault> StringFault(std::string_view name, std::string_view s) {
  if (auto fault = StringBytesFault(s)) return UnboundedFault{std::string(name) + ": " + *fault};
  return std::nullopt;
}

std::optional<UnboundedFault> StringsFault(const UnboundedDescription& d) {
  if (auto fault = StringFault("BarLabel", d.BarLabel)) return fault;
  for (std::size_t i = 0; i < d.MenuHeadings.size(); ++i)
    if (auto fault = StringFault("MenuHeading " + Number(i + 1), d.MenuHeadings[i])) return fault;
  for (std::size_t i = 0; i < d.InfoLines.size(); ++i)
    if (auto fault = StringFault("InfoLine " + Number(i + 1), d.InfoLines[i])) return fault;
  for (std::size_t k = 0; k < d.Sections.size(); ++k)
    if (auto fault = StringFault("the title of section " + Number(k + 1), d.Sections[k].Title))
      return fault;
  return std::nullopt;
}

std::optional<UnboundedFault> DescriptionFault(const UnboundedDescription& d) {
  if (d.lines.empty()) return UnboundedFault{"the manuscript has no line, and needs at least one"};
  if (auto fault = SettingsFault(d.LeftMargin, d.ColourScheme)) return UnboundedFault{*fault};
  if (auto fault = StringsFault(d)) return fault;
  uint64_t previous = 0;
  for (std::size_t k = 0; k < d.Sections.size(); ++k) {
    const UnboundedDescription::Section& s = d.Sections[k];
    if (auto fault = SectionFault(k + 1, s.FirstLine, s.Level, previous, d.lines.size()))
      return UnboundedFault{*fault};
    previous = s.FirstLine;
  }
  for (std::size_t n = 1; n <= d.lines.size(); ++n)
    if (auto fault = LineBytesFault(d.lines.Line(n - 1)))
      return UnboundedFault{"line " + Number(n) + ": " + *fault, n};
  return std::nullopt;
}

// Writes little-endian values and bytes at a moving position.
class Cursor {
 public:
  explicit Cursor(std::vector<uint8_t>& image) : image_(image) {}
  void At(std::size_t at) { at_ = at; }
  void Put(uint64_t value, std::size_t width = 8) {
    // Low byte first, whatever the machine's own order: 1 with width 4 gives 01 00 00 00. The
    // width must not pass 8, or the shift would reach the value's 64 bits.
    for (std::size_t k = 0; k < width; ++k) image_[at_++] = static_cast<uint8_t>(value >> (8 * k));
  }
  void Put(std::string_view bytes) {
    // Overwrites and never grows the image, so the buffer must already reach past the last byte
    // put.
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ += bytes.size();
  }

 private:
  std::vector<uint8_t>& image_;
  std::size_t at_ = 0;
};

// The strings in the table's order: the label, the headings, the Info
// lines, the titles.
std::vector<std::string_view> StringsInOrder(const UnboundedDescription& d) {
  // The label must come first, since BarLabel() reads string 0. With two headings and one Info
  // line the first title is string 4.
  std::vector<std::string_view> strings = {d.BarLabel};
  strings.insert(strings.end(), d.MenuHeadings.begin(), d.MenuHeadings.end());
  strings.insert(strings.end(), d.InfoLines.begin(), d.InfoLines.end());
  for (const UnboundedDescription::Section& s : d.Sections) strings.push_back(s.Title);
  return strings;
}

// Rounds up to a multiple of kTableAlignment: 147 gives 154 / 8 * 8 = 152, and 152 stays 152.
std::size_t Aligned(std::size_t size) {
  return (size + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
}

// Where each table starts, and the image's size.
struct Layout {
  std::size_t strings, string_data, sections, index, text, text_size, size;
};

Layout LayOut(const UnboundedDescription& d, const std::vector<std::string_view>& strings) {
  std::size_t string_bytes = 0;
  for (const std::string_view s : strings) string_bytes += s.size();
  const std::size_t text_size = d.lines.Bytes().size();
  Layout l{};
  l.strings = kHeaderSize;
  l.string_data = l.strings + kStringEntrySize * strings.size();
  // Only the string bytes can have an odd length; the header and all entries are multiples of 8,
  // so this one rounding aligns the later tables too. A 3-byte label alone ends at 128 + 16 + 3 =
  // 147, and the sections start at 152.
  l.sections = Aligned(l.string_data + string_bytes);
  l.index = l.sections + kSectionEntrySize * d.Sections.size();
  l.text = l.index + kIndexEntrySize * (d.lines.size() + 1);
  l.text_size = text_size;
  l.size = l.text + text_size;
  return l;
}

void PutHeader(const UnboundedDescription& d, const Layout& l, std::size_t string_count,
               Cursor& out) {
  out.At(offset::kSignature);
  out.Put(std::string_view(reinterpret_cast<const char*>(kSignature.data()), kSignature.size()));
  out.Put(kVersion, 4);
  out.Put(kHeaderSize, 4);
  // The values go out in the order of the header's offsets, 0x10 to 0x68, with no At between them,
  // so reordering one would shift fields silently. The string table's size includes the padding
  // before the sections.
  for (const uint64_t value :
       {uint64_t{l.size}, uint64_t{d.lines.size()}, uint64_t{d.Sections.size()},
        uint64_t{d.MenuHeadings.size()}, uint64_t{d.InfoLines.size()}, uint64_t{string_count},
        uint64_t{l.strings}, uint64_t{l.sections - l.strings}, uint64_t{l.sections},
        uint64_t{l.index}, uint64_t{l.text}, uint64_t{l.text_size}})
    out.Put(value);
  for (const uint8_t setting : {d.LeftMargin, d.ColourScheme, d.MenuStyle, d.OutputOptions})
    out.Put(setting, 1);
}

// The string and section tables and the line index: all of the image
// before its text.
void PutTables(const UnboundedDescription& d, const Layout& l,
               const std::vector<std::string_view>& strings, Cursor& out) {
  std::size_t from = 0;  // in the string table's bytes
  for (std::size_t i = 0; i < strings.size(); ++i) {
    out.At(l.strings + kStringEntrySize * i);
    // Offsets count from the start of the string bytes, not of the image: "ab" and "c" get the
    // entries (0, 2) and (2, 1).
    out.Put(from);
    out.Put(strings[i].size());
    out.At(l.string_data + from);
    out.Put(strings[i]);
    from += strings[i].size();
  }
  out.At(l.sections);
  for (const UnboundedDescription::Section& s : d.Sections) {
    out.Put(s.FirstLine);
    // One 8-byte value fills the level and the reserved bytes: little-endian, level 2 is 02 and
    // seven zeros.
    out.Put(s.Level, kSectionEntrySize - 8);
  }
  static_assert(kIndexEntrySize == 8);
  out.At(l.index);
  // The leading 0 gives the first line a start like any other, hence one entry more than lines:
  // "ab", "" and "c" give 0, 2, 2, 3.
  out.Put(uint64_t{0});
  for (std::size_t i = 0; i < d.lines.size(); ++i) out.Put(d.lines.End(i));
}

}  // namespace

UnboundedLines::UnboundedLines(std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) push_back(line);
}

UnboundedLines::UnboundedLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) push_back(line);
}

void UnboundedLines::Replace(std::size_t i, std::string_view line) {
  UnboundedLines replaced;
  // Built apart from the old bytes, because `line` may be a view into them. Every line is copied,
  // and an `i` past the end changes nothing.
  for (std::size_t k = 0; k < size(); ++k) replaced.push_back(k == i ? line : Line(k));
  *this = std::move(replaced);
}

bool operator==(const UnboundedLines& a, const std::vector<std::string>& b) {
  // The sizes are compared first because std::equal is given no end for `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::optional<UnboundedFault> WriteUnboundedImageFront(const UnboundedDescription& d,
                                                       std::vector<uint8_t>& front) {
  if (auto fault = DescriptionFault(d)) return fault;
  const std::vector<std::string_view> strings = StringsInOrder(d);
  const Layout layout = LayOut(d, strings);
  // Zeroed, so the reserved header bytes and the padding need no writing. It stops where the text
  // starts, though the header's image size counts the text.
  std::vector<uint8_t> written(layout.text, 0);
  Cursor out(written);
  PutHeader(d, layout, strings.size(), out);
  PutTables(d, layout, strings, out);
  front = std::move(written);
  return std::nullopt;
}

std::optional<UnboundedFault> WriteUnboundedImage(const UnboundedDescription& d,
                                                  std::vector<uint8_t>& image) {
  std::vector<uint8_t> written;
  if (auto fault = WriteUnboundedImageFront(d, written)) return fault;
  const std::string_view text = d.lines.Bytes();
  // The front is exactly layout.text bytes long, so appending puts the text at the offset the
  // header names.
  written.insert(written.end(), text.begin(), text.end());
  image = std::move(written);
  return std::nullopt;
}

}  // namespace quire::manuscript

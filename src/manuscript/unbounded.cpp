/*
 * Opens and reads a manuscript image whose counts and offsets are 64-bit and may hold anything.
 * Open runs a chain of checks, each returning a message or nullopt, and each resting on what the
 * earlier ones have proved; only then does it copy the counts and table offsets into the object.
 * After that the accessors read strings and sections without further bounds checks on their
 * entries. Lines are different: Open checks just the two ends of the line index, so each line's
 * entries are checked when it is read. ValidateUnboundedImage checks every line at once. The views
 * handed out point into the image, whose bytes must outlive them.
 */
#include "manuscript/unbounded.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "manuscript/unbounded_checks.h"

namespace quire::manuscript {

namespace {

using namespace unbounded;
using Bytes = std::span<const uint8_t>;

// Little-endian: starts at the highest byte and shifts down, so the bytes 01 02 give 0x0201. There
// is no bounds check; the caller must know that at + width lies inside the image.
uint64_t Get(Bytes image, std::size_t at, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t k = width; k-- > 0;) value = (value << 8) | image[at + k];
  return value;
}

// Read for every line the reader or the search reads: in one load where
// the machine is little-endian, as the image is.
uint64_t Get64(Bytes image, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t value;
    // Copied rather than read through a cast pointer, which would need an aligned address.
    std::memcpy(&value, image.data() + at, sizeof value);
    return value;
  } else {
    return Get(image, at, 8);
  }
}

// a * b + c, or nullopt where it passes 64 bits: every size is worked out
// from counts an image may set to anything.
std::optional<uint64_t> Span(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t product = 0, sum = 0;
  // The addition is tried only when the product fitted, so sum is never built on a wrapped
  // product.
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
    return std::nullopt;
  return sum;
}

std::optional<uint64_t> Sum(std::initializer_list<uint64_t> terms) {
  uint64_t sum = 0;
  for (const uint64_t term : terms)
    if (__builtin_add_overflow(sum, term, &sum)) return std::nullopt;
  return sum;
}

std::string Field(std::string_view name, uint64_t value) {
  return std::string(name) + " is " + Number(value);
}

// The header's own fields: the signature, the version, the sizes against
// the span, the settings, the counts.
std::optional<std::string> HeaderFault(Bytes image) {
  // Must come first: everything below indexes into the header without asking for the size again.
  if (image.size() < kHeaderSize)
    return "the image is " + Number(image.size()) + " bytes, shorter than its " +
           Number(kHeaderSize) + "-byte header";
  if (!IsUnboundedImage(image))
    return std::string("the image does not begin with the signature \"QUIRE\\0U1\"");
  if (const uint64_t v = Get(image, offset::kVersion, 4); v != kVersion)
    return Field("Version", v) + ", this reader reads version " + Number(kVersion);
  if (const uint64_t h = Get(image, offset::kHeaderSize, 4); h != kHeaderSize)
    return Field("HeaderSize", h) + ", must be " + Number(kHeaderSize);
  for (std::size_t at = offset::kReserved; at < kHeaderSize; ++at)
    if (image[at] != 0) return "the reserved header byte at " + Number(at) + " is not 0";
  const uint64_t size = Get64(image, offset::kImageSize);
  // Only an image shorter than its ImageSize is refused here. Extra bytes after it are allowed,
  // and Open leaves them out of its view.
  if (size > image.size())
    return Field("ImageSize", size) + ", but only " + Number(image.size()) +
           " bytes are there: the image is cut short";
  if (auto fault = SettingsFault(image[offset::kLeftMargin], image[offset::kColourScheme]))
    return fault;
  if (Get64(image, offset::kLineCount) == 0) return "LineCount is 0, must be at least 1";
  // The 1 stands for the bar label. With 2 headings, 3 info lines and 4 sections, StringCount must
  // be 10. Counts whose sum passes 64 bits are refused, so a wrapped sum cannot match.
  const std::optional<uint64_t> strings =
      Sum({1, Get64(image, offset::kHeadingCount), Get64(image, offset::kInfoCount),
           Get64(image, offset::kSectionCount)});
  const uint64_t string_count = Get64(image, offset::kStringCount);
  if (!strings || string_count != *strings)
    return Field("StringCount", string_count) +
           ", must be 1 + HeadingCount + InfoCount + SectionCount";
  return std::nullopt;
}

// A table's offset: where the one before it ends, on a multiple of 8.
std::optional<std::string> TableFault(Bytes image, std::size_t field, std::string_view name,
                                      uint64_t expected_at, std::string_view before) {
  const uint64_t at = Get64(image, field);
  // The offset is fully determined by the table before it, so gaps and overlaps are both refused.
  // The multiple-of-8 test then catches a table before it whose size is uneven: one ending at 1004
  // fails even when the offset says 1004 too.
  if (at != expected_at)
    return Field(name, at) + ", must be " + Number(expected_at) + ", where " + std::string(before) +
           " ends";
  if (at % kTableAlignment != 0)
    return Field(name, at) + ", must be a multiple of " + Number(kTableAlignment);
  return std::nullopt;
}

// The tables, each after the one before, each as large as its count says,
// the last ending at ImageSize.
std::optional<std::string> LayoutFault(Bytes image) {
  const uint64_t size = Get64(image, offset::kImageSize);
  // An end that overflowed counts as past the image, so once this returns nullopt the optional
  // holds a value and may be dereferenced.
  const auto past = [&](std::string_view what, std::optional<uint64_t> end) {
    return !end || *end > size ? std::optional<std::string>(std::string(what) +
                                                            " runs past ImageSize " + Number(size))
                               : std::nullopt;
  };
  const uint64_t string_count = Get64(image, offset::kStringCount);
  const uint64_t strings_at = Get64(image, offset::kStringTableOffset);
  const uint64_t strings_size = Get64(image, offset::kStringTableSize);
  if (auto fault = TableFault(image, offset::kStringTableOffset, "StringTableOffset", kHeaderSize,
                              "the header"))
    return fault;
  // Multiplying by 1 makes Span a checked addition, so the plain sum for sections_at below cannot
  // wrap.
  if (auto fault = past("the string table", Span(1, strings_at, strings_size))) return fault;
  // Divides instead of multiplying the count, which could overflow. Once this holds,
  // kStringEntrySize * count fits in the table, and StringsFault and Open use that product
  // unchecked.
  if (strings_size / kStringEntrySize < string_count)
    return Field("StringTableSize", strings_size) + ", too small for the " + Number(string_count) +
           " entries of StringCount";
  const uint64_t sections_at = strings_at + strings_size;
  if (auto fault = TableFault(image, offset::kSectionTableOffset, "SectionTableOffset", sections_at,
                              "the string table"))
    return fault;
  const auto index_at = Span(Get64(image, offset::kSectionCount), kSectionEntrySize, sections_at);
  if (auto fault = past("the section table of SectionCount entries", index_at)) return fault;
  if (auto fault = TableFault(image, offset::kLineIndexOffset, "LineIndexOffset", *index_at,
                              "the section table"))
    return fault;
  const uint64_t lines = Get64(image, offset::kLineCount);
  // One entry more than there are lines: entry n - 1 is where line n starts and entry n is where
  // it ends, so 3 lines need 4 entries.
  const auto text_at = Span(lines, kIndexEntrySize, *index_at + kIndexEntrySize);
  if (auto fault = past("the line index of LineCount + 1 entries", text_at)) return fault;
  if (auto fault = TableFault(image, offset::kTextOffset, "TextOffset", *text_at, "the line index"))
    return fault;
  const uint64_t text_size = Get64(image, offset::kTextSize);
  // The text has to fill the image to its end. The subtraction cannot go below zero, as text_at
  // was just found to be within size.
  if (text_size != size - *text_at)
    return Field("TextSize", text_size) + ", must be ImageSize " + Number(size) +
           " less TextOffset " + Number(*text_at);
  return std::nullopt;
}

// The first index entry starts the text and the last ends it: what lies
// between is checked line by line.
std::optional<std::string> IndexEndsFault(Bytes image) {
  const uint64_t index_at = Get64(image, offset::kLineIndexOffset);
  const uint64_t lines = Get64(image, offset::kLineCount);
  const uint64_t first = Get64(image, index_at);
  // Entry number LineCount, the extra one at the end. LayoutFault has shown that the whole index
  // lies in the image, so both reads are in bounds.
  const uint64_t last = Get64(image, index_at + kIndexEntrySize * lines);
  const uint64_t text_size = Get64(image, offset::kTextSize);
  if (first != 0) return "line 1 starts at " + Number(first) + " (LineIndex entry 0), must be 0";
  if (last != text_size)
    return "line " + Number(lines) + " ends at " + Number(last) + " (LineIndex entry " +
           Number(lines) + "), must end at TextSize " + Number(text_size);
  return std::nullopt;
}

// Names a string by its place in the table's order: bar label, headings, info lines, section
// titles. With 2 headings and 3 info lines, string 4 is InfoLine 2 and string 6 is the title of
// section 1.
std::string StringName(uint64_t i, uint64_t headings, uint64_t infos) {
  if (i == 0) return "BarLabel";
  if (i <= headings) return "MenuHeading " + Number(i);
  if (i <= headings + infos) return "InfoLine " + Number(i - headings);
  return "the title of section " + Number(i - headings - infos);
}

// Every string inside the table's bytes and of UTF-8 characters alone.
std::optional<std::string> StringsFault(Bytes image) {
  const uint64_t count = Get64(image, offset::kStringCount);
  const uint64_t at = Get64(image, offset::kStringTableOffset);
  // The characters follow the last entry, and each entry's offset counts from here, not from the
  // start of the table.
  const uint64_t data = at + kStringEntrySize * count;
  const uint64_t data_size = Get64(image, offset::kStringTableSize) - kStringEntrySize * count;
  const uint64_t headings = Get64(image, offset::kHeadingCount);
  const uint64_t infos = Get64(image, offset::kInfoCount);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t from = Get64(image, at + kStringEntrySize * i);
    const uint64_t length = Get64(image, at + kStringEntrySize * i + 8);
    const std::string name = StringName(i, headings, infos);
    // Compares the length with the room left, since from + length could wrap. With 100 bytes of
    // data, a string at 90 may have 10 bytes but not 11, and an empty one may sit at 100.
    if (from > data_size || length > data_size - from)
      return name + " (string " + Number(i) + ") runs from " + Number(from) + " for " +
             Number(length) + " bytes, past the string table's " + Number(data_size);
    const auto bytes = image.subspan(data + from, length);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto fault = StringBytesFault(text)) return name + ": " + *fault;
  }
  return std::nullopt;
}

std::optional<std::string> SectionsFault(Bytes image) {
  const uint64_t count = Get64(image, offset::kSectionCount);
  const uint64_t at = Get64(image, offset::kSectionTableOffset);
  const uint64_t lines = Get64(image, offset::kLineCount);
  // Each section is checked against the first line of the one before it; the first section gets 0,
  // which is no line's number.
  uint64_t previous = 0;
  for (uint64_t k = 0; k < count; ++k) {
    const std::size_t entry = at + kSectionEntrySize * k;
    const uint64_t first = Get64(image, entry);
    if (auto fault = SectionFault(k + 1, first, image[entry + 8], previous, lines)) return fault;
    // Bytes 0 to 7 hold the first line and byte 8 a value of its own; the rest of the entry must
    // be zero.
    for (std::size_t b = 9; b < kSectionEntrySize; ++b)
      if (image[entry + b] != 0)
        return "section " + Number(k + 1) + ": its reserved byte " + Number(b) + " is not 0";
    previous = first;
  }
  return std::nullopt;
}

}  // namespace

// The size is compared first, so an image shorter than the signature gives false instead of being
// read past its end.
bool IsUnboundedImage(Bytes image) {
  return image.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), image.begin());
}

std::optional<UnboundedManuscript> UnboundedManuscript::Open(Bytes image, std::string& error) {
  // The order matters. LayoutFault needs a complete header, and the last three follow offsets and
  // counts that LayoutFault has found to lie inside the image. The first fault ends the run; error
  // is written only then and is left as it was on success.
  for (const auto check : {HeaderFault, LayoutFault, IndexEndsFault, StringsFault, SectionsFault}) {
    if (auto fault = check(image)) {
      error = *fault;
      return std::nullopt;
    }
  }
  UnboundedManuscript m;
  // Cut to ImageSize, so that bytes after the image's own end are not part of it.
  m.image_ = image.first(Get64(image, offset::kImageSize));
  m.line_count_ = Get64(image, offset::kLineCount);
  m.section_count_ = Get64(image, offset::kSectionCount);
  m.heading_count_ = Get64(image, offset::kHeadingCount);
  m.info_count_ = Get64(image, offset::kInfoCount);
  m.strings_ = Get64(image, offset::kStringTableOffset);
  m.string_data_ = m.strings_ + kStringEntrySize * Get64(image, offset::kStringCount);
  m.sections_ = Get64(image, offset::kSectionTableOffset);
  m.index_ = Get64(image, offset::kLineIndexOffset);
  m.text_ = Get64(image, offset::kTextOffset);
  m.text_size_ = Get64(image, offset::kTextSize);
  return m;
}

// Does not check i: callers pass a number below StringCount. The entry's offset and length were
// checked by StringsFault at opening, so the view stays inside the image.
std::string_view UnboundedManuscript::String(uint64_t i) const {
  const uint64_t from = Get64(image_, strings_ + kStringEntrySize * i);
  const uint64_t length = Get64(image_, strings_ + kStringEntrySize * i + 8);
  return {reinterpret_cast<const char*>(image_.data() + string_data_ + from), length};
}

std::string_view UnboundedManuscript::MenuHeading(uint64_t i) const {
  // Heading i is string i because string 0 is the bar label; InfoLine and Section add the counts
  // of the groups before theirs.
  return i >= 1 && i <= heading_count_ ? String(i) : std::string_view();
}

std::string_view UnboundedManuscript::InfoLine(uint64_t i) const {
  return i >= 1 && i <= info_count_ ? String(heading_count_ + i) : std::string_view();
}

UnboundedSection UnboundedManuscript::Section(uint64_t k) const {
  // A number outside 1..SectionCount gives a default UnboundedSection, not an error.
  if (k < 1 || k > section_count_) return {};
  const std::size_t entry = sections_ + kSectionEntrySize * (k - 1);
  return {Get64(image_, entry), image_[entry + 8], String(heading_count_ + info_count_ + k)};
}

// Why line n cannot be read, or nullopt with `bytes` set to it. The index
// entries were found inside the image when it was opened; what they hold is
// checked here, and the bytes they point at when `with_bytes` is set.
std::optional<std::string> UnboundedManuscript::CheckLine(uint64_t n, bool with_bytes,
                                                          std::string_view& bytes) const {
  if (n < 1 || n > line_count_)
    return "line " + Number(n) + " is outside 1..LineCount " + Number(line_count_);
  const uint64_t start = Get64(image_, index_ + kIndexEntrySize * (n - 1));
  // Entry n exists even for the last line, thanks to the extra entry at the end of the index.
  const uint64_t end = Get64(image_, index_ + kIndexEntrySize * n);
  // Made only for a message: this runs for every line read.
  const auto name = [n] { return "line " + Number(n); };
  // The end is held to the text and then the start to the end, which together keep start inside
  // the text and end - start from wrapping.
  if (end > text_size_)
    return name() + " ends at " + Number(end) + " (LineIndex entry " + Number(n) +
           "), past TextSize " + Number(text_size_);
  if (start > end)
    return name() + " starts at " + Number(start) + " (LineIndex entry " + Number(n - 1) +
           ") but ends at " + Number(end) + ": the entries are out of order";
  // Set before the contents are looked at, so it is filled in even when LineBytesFault then
  // refuses the line. It is left alone when the number or the index entries are at fault.
  bytes = {reinterpret_cast<const char*>(image_.data() + text_ + start), end - start};
  if (!with_bytes) return std::nullopt;
  if (auto fault = LineBytesFault(bytes)) return name() + ": " + *fault;
  return std::nullopt;
}

// Checks the line's bytes again at each call, and drops the message; LineFault gives it for the
// same n.
std::optional<std::string_view> UnboundedManuscript::Line(uint64_t n) const {
  std::string_view bytes;
  if (CheckLine(n, true, bytes)) return std::nullopt;
  return bytes;
}

// Checks the index entries but not the contents, so it can return bytes for which Line gives
// nullopt. An empty line is an empty view, not nullopt.
std::optional<std::string_view> UnboundedManuscript::IndexedLine(uint64_t n) const {
  // The checks of CheckLine without its messages, which LineFault makes.
  if (n < 1 || n > line_count_) return std::nullopt;
  const uint64_t start = Get64(image_, index_ + kIndexEntrySize * (n - 1));
  const uint64_t end = Get64(image_, index_ + kIndexEntrySize * n);
  if (end > text_size_ || start > end) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(image_.data() + text_ + start),
                          end - start);
}

std::string UnboundedManuscript::LineFault(uint64_t n) const {
  std::string_view bytes;
  // An empty string means that the line can be read.
  return CheckLine(n, true, bytes).value_or("");
}

// The whole index first: an index whose entries go back and forth could
// make the lines' bytes, read one line at a time, many times the text.
std::optional<std::string> ValidateUnboundedImage(Bytes image) {
  std::string error;
  const std::optional<UnboundedManuscript> m = UnboundedManuscript::Open(image, error);
  if (!m) return error;
  // Stricter than Open: bytes after ImageSize are a fault here.
  if (m->image().size() != image.size())
    return "the image is " + Number(image.size()) + " bytes, its ImageSize says " +
           Number(m->image().size());
  std::string_view bytes;
  // The first pass proves that no line ends before it starts. As each line starts where the one
  // before it ends, the lines then cannot overlap, and the second pass reads each byte of text
  // once.
  for (const bool with_bytes : {false, true})
    for (uint64_t n = 1; n <= m->LineCount(); ++n)
      if (auto fault = m->CheckLine(n, with_bytes, bytes)) return fault;
  return std::nullopt;
}

// Copies stretches of ordinary bytes whole and stops only at those below 0x20. For "ab", a tab and
// "cd", the tab appends "ab" and eight blanks, and the end appends "cd": 12 characters. Bytes from
// 0x20 up are kept as they are, with no token expansion and no cut at 255. On false, out is empty.
bool PlainLine(const UnboundedManuscript& m, uint64_t n, bool keep_styles, std::string& out) {
  out.clear();
  const std::optional<std::string_view> line = m.Line(n);
  if (!line) return false;
  std::size_t run = 0;  // where the bytes not yet copied start
  for (std::size_t at = 0; at < line->size(); ++at) {
    const auto b = static_cast<uint8_t>((*line)[at]);
    if (b >= 0x20) continue;
    out.append(*line, run, at - run);
    // Skips the control byte itself. A tab or a kept style code is put back below; any other
    // control byte is dropped.
    run = at + 1;
    if (b == kTabByte) {
      out.append(8, ' ');
    } else if (keep_styles && IsStyleCode(b)) {
      out += static_cast<char>(b);
    }
  }
  // The stretch after the last control byte. When the line ends with one, run equals the size and
  // nothing is added.
  out.append(*line, run);
  return true;
}

}  // namespace quire::manuscript

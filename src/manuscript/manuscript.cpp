/*
 * Decodes the two fixed blocks in place: numbers and counted strings from the header, line bytes
 * from the text area. Nothing is cached, so what a setter writes into the header is what the next
 * read returns. The private readers Byte, Word and String take a raw offset and do not check it;
 * the numbered accessors check their slot number first and then work out the offset. LineBytes
 * joins the two blocks, taking a line's start from the header's index and finding its end by
 * scanning the text.
 */
#include "manuscript/manuscript.h"

#include <algorithm>

namespace quire::manuscript {

Manuscript::Manuscript(std::span<uint8_t, kHeaderSize> header,
                       std::span<const uint8_t, kTextSize> text)
    : header_(header), text_(text) {}

uint8_t Manuscript::Byte(std::size_t at) const { return header_[at]; }

uint16_t Manuscript::Word(std::size_t at) const {
  // Low byte first, so the bytes 0x10 0x27 give 0x2710, 10000. Putting it together from single
  // bytes also suits fields at odd offsets, such as the section starts at 0x8CE9.
  return static_cast<uint16_t>(header_[at] | (header_[at + 1] << 8));
}

// A length byte beyond the capacity would reach into the next slot; the
// string is cut at its capacity instead.
std::string Manuscript::String(std::size_t at, int capacity) const {
  const std::size_t length = std::min<std::size_t>(header_[at], static_cast<std::size_t>(capacity));
  const auto* first = reinterpret_cast<const char*>(header_.data() + at + 1);
  return std::string(first, length);
}

uint8_t Manuscript::LeftMargin() const { return Byte(offset::kLeftMargin); }
uint8_t Manuscript::ColourScheme() const { return Byte(offset::kColourScheme); }
void Manuscript::SetColourScheme(uint8_t scheme) { header_[offset::kColourScheme] = scheme; }
std::string Manuscript::BarLabel() const { return String(offset::kBarLabel, kLabelCapacity); }
uint8_t Manuscript::HeadingCount() const { return Byte(offset::kHeadingCount); }

std::string Manuscript::MenuHeading(int i) const {
  // The bound is the number of slots, not HeadingCount, so a slot past the count is still read.
  if (i < 1 || i > kMaxHeadings) return {};
  return String(offset::kMenuHeadings + kTitleSlot * static_cast<std::size_t>(i - 1),
                kTitleCapacity);
}

uint8_t Manuscript::MenuStyle() const { return Byte(offset::kMenuStyle); }
void Manuscript::SetMenuStyle(uint8_t style) { header_[offset::kMenuStyle] = style; }
uint8_t Manuscript::TitleCount() const { return Byte(offset::kTitleCount); }

std::string Manuscript::SectionTitle(int i) const {
  if (i < 1 || i > kMaxTitles) return {};
  return String(offset::kSectionTitles + kTitleSlot * static_cast<std::size_t>(i - 1),
                kTitleCapacity);
}

void Manuscript::SetSectionTitle(int i, std::string_view title) {
  if (i < 1 || i > kMaxTitles) return;
  const std::size_t at = offset::kSectionTitles + kTitleSlot * static_cast<std::size_t>(i - 1);
  const std::size_t length = std::min<std::size_t>(title.size(), kTitleCapacity);
  // Only the length byte and the new characters are written; after a shorter title the slot's old
  // tail remains, hidden by the length. TitleCount is not touched.
  header_[at] = static_cast<uint8_t>(length);
  std::copy_n(reinterpret_cast<const uint8_t*>(title.data()), length, header_.begin() + at + 1);
}

uint16_t Manuscript::LineCount() const { return Word(offset::kLineCount); }

uint16_t Manuscript::LineIndex(int n) const {
  // The 0 returned here is also a valid text offset, so a caller has to check n itself, as
  // LineBytes does.
  if (n < 1 || n > kMaxLines) return 0;
  return Word(offset::kLineIndex + 2 * static_cast<std::size_t>(n - 1));
}

uint8_t Manuscript::StartCount() const { return Byte(offset::kStartCount); }

uint16_t Manuscript::SectionStart(int k) const {
  if (k < 1 || k > kMaxSections) return 0;
  return Word(offset::kSectionStarts + 2 * static_cast<std::size_t>(k - 1));
}

uint8_t Manuscript::DictionaryPacked() const { return Byte(offset::kDictionaryPacked); }
uint8_t Manuscript::InfoCount() const { return Byte(offset::kInfoCount); }

std::string Manuscript::InfoLine(int i) const {
  if (i < 1 || i > kMaxInfoLines) return {};
  return String(offset::kInfoLines + kInfoSlot * static_cast<std::size_t>(i - 1), kInfoCapacity);
}

uint8_t Manuscript::OutputOptions() const { return Byte(offset::kOutputOptions); }

bool Manuscript::OffersPrinting() const {
  const uint8_t options = OutputOptions();
  return options == 1 || options == 3;
}

bool Manuscript::OffersFile() const {
  const uint8_t options = OutputOptions();
  return options == 2 || options == 3;
}

std::span<const uint8_t> Manuscript::LineBytes(int n) const {
  // LineCount can hold up to 65535 but the index has 16800 entries. Without the last test, a line
  // past the index would get offset 0 and show the text's first line.
  if (n < 1 || n > LineCount() || n > kMaxLines) return {};
  const std::size_t start = LineIndex(n);
  // A 16-bit offset can reach 65535, past the 64512 bytes of text, and subspan must not be given a
  // start beyond the end.
  if (start >= kTextSize) return {};
  std::size_t end = start;
  while (end < kTextSize && text_[end] != kCarriageReturn) ++end;
  return text_.subspan(start, end - start);
}

}  // namespace quire::manuscript

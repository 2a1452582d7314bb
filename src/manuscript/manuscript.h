#pragma once
// The manuscript store: the two fixed blocks carried inside the reader, a
// header record of 36 946 bytes and a text area of 64 512 bytes, read in
// place through a Manuscript that holds a reference to each.
//
// The reader trusts the bytes, but no accessor reads outside its block: an
// array slot beyond its capacity reads as 0 or empty, a line whose carriage
// return is missing ends at the end of the text area, and a line whose
// offset lies beyond the text area is empty.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire::manuscript {

inline constexpr std::size_t kHeaderSize = 36946;  // 0x9052
inline constexpr std::size_t kTextSize = 64512;    // 0xFC00
inline constexpr std::size_t kImageSize = kHeaderSize + kTextSize;

// The ELF section in which a reader executable carries the two blocks (see
// embedded.h); quire-bind finds it there and writes the image over it.
inline constexpr std::string_view kEmbeddedSectionName = ".manuscript";

// Capacities of the header's fields.
inline constexpr int kMaxLines = 16800;
inline constexpr int kMaxSections = 140;
inline constexpr int kMaxTitles = 56;
inline constexpr int kMaxHeadings = 3;
inline constexpr int kMaxInfoLines = 10;
inline constexpr int kLabelCapacity = 30;
inline constexpr int kTitleCapacity = 40;  // titles and headings
inline constexpr int kInfoCapacity = 58;
inline constexpr int kMaxPlainLine = 255;  // a decoded line is cut here
inline constexpr int kScreenColumns = 80;  // the reader's rows, left margin included
inline constexpr int kMaxLeftMargin = 80;
inline constexpr int kMaxColourScheme = 18;
// A string slot is its length byte and its capacity of characters.
inline constexpr std::size_t kTitleSlot = kTitleCapacity + 1;  // titles and headings
inline constexpr std::size_t kInfoSlot = kInfoCapacity + 1;

// Byte offsets of the header's fields.
namespace offset {
inline constexpr std::size_t kLeftMargin = 0x0001;
inline constexpr std::size_t kColourScheme = 0x0002;
inline constexpr std::size_t kBarLabel = 0x0003;
inline constexpr std::size_t kHeadingCount = 0x0022;
inline constexpr std::size_t kMenuHeadings = 0x0023;  // slot i at + 41 * (i - 1)
inline constexpr std::size_t kMenuStyle = 0x009E;
inline constexpr std::size_t kTitleCount = 0x009F;
inline constexpr std::size_t kSectionTitles = 0x00A0;  // slot i at + 41 * (i - 1)
inline constexpr std::size_t kLineCount = 0x09A6;
inline constexpr std::size_t kLineIndex = 0x09A8;  // entry n at + 2 * (n - 1)
inline constexpr std::size_t kStartCount = 0x8CE8;
inline constexpr std::size_t kSectionStarts = 0x8CE9;  // entry k at + 2 * (k - 1)
inline constexpr std::size_t kDictionaryPacked = 0x8E01;
inline constexpr std::size_t kInfoCount = 0x8E02;
inline constexpr std::size_t kInfoLines = 0x8E03;  // slot i at + 59 * (i - 1)
inline constexpr std::size_t kOutputOptions = 0x9051;
}  // namespace offset

// Bytes of a line with a meaning of their own.
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLiteralLineMark = 0x01;
inline constexpr uint8_t kSectionMark = 0x7E;
inline constexpr uint8_t kTabByte = 0x09;
inline constexpr uint8_t kFirstToken = 127;
inline constexpr uint8_t kLastToken = 254;

// Style codes: three on/off pairs.
inline constexpr uint8_t kBoldOn = 6, kBoldOff = 5;
inline constexpr uint8_t kItalicOn = 16, kItalicOff = 17;
inline constexpr uint8_t kUnderlineOn = 3, kUnderlineOff = 4;
constexpr bool IsStyleCode(uint8_t b) {
  return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17;
}
constexpr bool IsStyleOn(uint8_t b) { return b == kBoldOn || b == kItalicOn || b == kUnderlineOn; }

class Manuscript {
 public:
  // The header is writable: the reader changes the colour scheme, the menu
  // style and the section titles in memory.
  Manuscript(std::span<uint8_t, kHeaderSize> header, std::span<const uint8_t, kTextSize> text);

  uint8_t LeftMargin() const;
  uint8_t ColourScheme() const;
  void SetColourScheme(uint8_t scheme);
  std::string BarLabel() const;
  uint8_t HeadingCount() const;
  std::string MenuHeading(int i) const;  // 1..3
  uint8_t MenuStyle() const;
  void SetMenuStyle(uint8_t style);
  uint8_t TitleCount() const;
  std::string SectionTitle(int i) const;                // 1..56
  void SetSectionTitle(int i, std::string_view title);  // cut to 40
  uint16_t LineCount() const;
  uint16_t LineIndex(int n) const;  // 1..16800
  uint8_t StartCount() const;
  uint16_t SectionStart(int k) const;  // 1..140
  uint8_t DictionaryPacked() const;
  uint8_t InfoCount() const;
  std::string InfoLine(int i) const;  // 1..10
  uint8_t OutputOptions() const;
  // Whether P and T are on offer: OutputOptions 1 print, 2 a file, 3 both;
  // any other value offers neither.
  bool OffersPrinting() const;
  bool OffersFile() const;

  // The stored bytes of line n up to its carriage return; empty for n
  // outside 1..LineCount.
  std::span<const uint8_t> LineBytes(int n) const;

  std::span<uint8_t, kHeaderSize> header() const { return header_; }
  std::span<const uint8_t, kTextSize> text() const { return text_; }

 private:
  uint8_t Byte(std::size_t at) const;
  uint16_t Word(std::size_t at) const;
  std::string String(std::size_t at, int capacity) const;

  std::span<uint8_t, kHeaderSize> header_;
  std::span<const uint8_t, kTextSize> text_;
};

}  // namespace quire::manuscript

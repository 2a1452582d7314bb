#pragma once
// The unbounded store: one image of any size (UTF-8 lines, no cap on lines,
// sections or string lengths), read in place through an UnboundedManuscript.
// docs/manuscript-format.md, "The unbounded image", gives every field.
//
// Opening an image checks its header, its strings and its section table,
// which cost nothing that grows with the text. A line is checked when it is
// read (its index entries, its bytes), so a reader starts in the same time
// on a gigabyte of text as on a page, and a corrupt line is reported where
// it is read, never read out of bounds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quire::manuscript {

namespace unbounded {

// The first eight bytes. The classic check refuses any image that begins
// so: byte 1, the classic LeftMargin, is 'U' (85), past its 80.
inline constexpr std::array<uint8_t, 8> kSignature = {'Q', 'U', 'I', 'R', 'E', 0, 'U', '1'};
inline constexpr uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kStringEntrySize = 16;   // offset, length
inline constexpr std::size_t kSectionEntrySize = 16;  // first line, level, reserved
inline constexpr std::size_t kIndexEntrySize = 8;
inline constexpr std::size_t kTableAlignment = 8;  // each table starts on a multiple of 8
inline constexpr int kMaxLevel = 3;

// Byte offsets of the header's fields.
namespace offset {
inline constexpr std::size_t kSignature = 0x00;
inline constexpr std::size_t kVersion = 0x08;     // 4 bytes
inline constexpr std::size_t kHeaderSize = 0x0C;  // 4 bytes
inline constexpr std::size_t kImageSize = 0x10;   // each field from here 8 bytes
inline constexpr std::size_t kLineCount = 0x18;
inline constexpr std::size_t kSectionCount = 0x20;
inline constexpr std::size_t kHeadingCount = 0x28;
inline constexpr std::size_t kInfoCount = 0x30;
inline constexpr std::size_t kStringCount = 0x38;
inline constexpr std::size_t kStringTableOffset = 0x40;
inline constexpr std::size_t kStringTableSize = 0x48;
inline constexpr std::size_t kSectionTableOffset = 0x50;
inline constexpr std::size_t kLineIndexOffset = 0x58;
inline constexpr std::size_t kTextOffset = 0x60;
inline constexpr std::size_t kTextSize = 0x68;
inline constexpr std::size_t kLeftMargin = 0x70;  // each setting 1 byte
inline constexpr std::size_t kColourScheme = 0x71;
inline constexpr std::size_t kMenuStyle = 0x72;
inline constexpr std::size_t kOutputOptions = 0x73;
inline constexpr std::size_t kReserved = 0x74;  // to the end of the header, all 0
}  // namespace offset

// Codes inside a line. C0 control bytes, which no other character of UTF-8
// text uses and no lead or continuation byte can be; the tab stays a tab.
// The tilde is an ordinary character here: the section mark has its own.
inline constexpr uint8_t kBoldOn = 0x01, kBoldOff = 0x02;
inline constexpr uint8_t kItalicOn = 0x03, kItalicOff = 0x04;
inline constexpr uint8_t kUnderlineOn = 0x05, kUnderlineOff = 0x06;
inline constexpr uint8_t kCodeOn = 0x07, kCodeOff = 0x08;
inline constexpr uint8_t kTabByte = 0x09;
inline constexpr uint8_t kHeadingOn = 0x0B, kHeadingOff = 0x0C;
inline constexpr uint8_t kStrikeOn = 0x0E, kStrikeOff = 0x0F;
inline constexpr uint8_t kLinkOn = 0x10, kLinkOff = 0x11;
inline constexpr uint8_t kSectionMark = 0x1E;

constexpr bool IsStyleCode(uint8_t b) {
  return (b >= kBoldOn && b <= kCodeOff) || b == kHeadingOn || b == kHeadingOff ||
         (b >= kStrikeOn && b <= kLinkOff);
}

}  // namespace unbounded

// Whether the bytes begin with the unbounded image's signature: the test
// that tells the two kinds of image apart, before either is checked.
bool IsUnboundedImage(std::span<const uint8_t> image);

struct UnboundedSection {
  uint64_t FirstLine = 0;  // from 1
  uint8_t Level = 1;       // 1..3
  std::string_view Title;
};

class UnboundedManuscript {
 public:
  // Checks the header, the strings and the section table against each
  // other and against the span, which must outlive the manuscript: nullopt
  // and `error` naming the field at fault when they disagree. The span may
  // run past the image's end (a mapping rounded up to a page).
  static std::optional<UnboundedManuscript> Open(std::span<const uint8_t> image,
                                                 std::string& error);
  // A view over a temporary would outlive its bytes.
  static std::optional<UnboundedManuscript> Open(std::vector<uint8_t>&& image,
                                                 std::string& error) = delete;

  uint8_t LeftMargin() const { return image_[unbounded::offset::kLeftMargin]; }
  uint8_t ColourScheme() const { return image_[unbounded::offset::kColourScheme]; }
  uint8_t MenuStyle() const { return image_[unbounded::offset::kMenuStyle]; }
  uint8_t OutputOptions() const { return image_[unbounded::offset::kOutputOptions]; }
  // OutputOptions as the classic store reads it: 1 print, 2 a file, 3 both.
  bool OffersPrinting() const { return OutputOptions() == 1 || OutputOptions() == 3; }
  bool OffersFile() const { return OutputOptions() == 2 || OutputOptions() == 3; }

  std::string_view BarLabel() const { return String(0); }
  uint64_t HeadingCount() const { return heading_count_; }
  std::string_view MenuHeading(uint64_t i) const;  // 1..HeadingCount, else empty
  uint64_t InfoCount() const { return info_count_; }
  std::string_view InfoLine(uint64_t i) const;  // 1..InfoCount, else empty
  uint64_t SectionCount() const { return section_count_; }
  UnboundedSection Section(uint64_t k) const;  // 1..SectionCount, else FirstLine 0

  uint64_t LineCount() const { return line_count_; }
  // The stored bytes of line n (characters, tabs, style codes, section
  // marks), in place; nullopt when n is outside 1..LineCount or the line
  // fails its checks, and then LineFault(n) says why.
  std::optional<std::string_view> Line(uint64_t n) const;
  // The bytes of line n with its index entries checked, its bytes not: for
  // a reader of every line that checks them as it goes (LineBytesFault),
  // as the search does in the same pass as its folding.
  std::optional<std::string_view> IndexedLine(uint64_t n) const;
  std::string LineFault(uint64_t n) const;

  std::span<const uint8_t> image() const { return image_; }

 private:
  friend std::optional<std::string> ValidateUnboundedImage(std::span<const uint8_t> image);
  UnboundedManuscript() = default;
  std::string_view String(uint64_t i) const;
  std::optional<std::string> CheckLine(uint64_t n, bool with_bytes, std::string_view& bytes) const;

  std::span<const uint8_t> image_;  // the image's own bytes, trailing ones cut off
  uint64_t line_count_ = 0, section_count_ = 0, heading_count_ = 0, info_count_ = 0;
  uint64_t strings_ = 0;      // the string table's entries
  uint64_t string_data_ = 0;  // where the string table's bytes start
  uint64_t sections_ = 0, index_ = 0, text_ = 0, text_size_ = 0;
};

// Reads the whole image: the header, every string, every section, every
// index entry and every line. The message names the field or line at fault.
std::optional<std::string> ValidateUnboundedImage(std::span<const uint8_t> image);

// The characters of line n into a caller's buffer, whose capacity is
// reused: a tab as eight blanks (as the classic store gives it), the
// section mark left out, style codes kept as their bytes when keep_styles
// is set. False, with `out` empty, when the line cannot be read
// (LineFault says why).
[[nodiscard]] bool PlainLine(const UnboundedManuscript& m, uint64_t n, bool keep_styles,
                             std::string& out);

}  // namespace quire::manuscript

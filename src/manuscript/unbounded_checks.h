#pragma once
// The checks that the unbounded image's writer makes on a description and
// its view and full check make on an image, in one place, so that what the
// writer accepts is exactly what a reader accepts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire::manuscript::unbounded {

// What is wrong with the bytes of a line (UTF-8 characters, tabs, style
// codes, section marks) or of a string (UTF-8 characters alone): "byte 3
// (0x80) begins no UTF-8 character". Control characters are refused in both,
// C1 ones too, so that no byte of the image can act on a terminal.
std::optional<std::string> LineBytesFault(std::string_view bytes);
std::optional<std::string> StringBytesFault(std::string_view bytes);

// "LeftMargin is 81, must be 0..80", for the two settings with a range.
std::optional<std::string> SettingsFault(unsigned left_margin, unsigned colour_scheme);

// Section k (from 1) after a section that starts at `previous` (0 for the
// first): its first line inside 1..line_count and above `previous`, its
// level 1..3.
std::optional<std::string> SectionFault(uint64_t k, uint64_t first_line, unsigned level,
                                        uint64_t previous, uint64_t line_count);

std::string Number(uint64_t value);

}  // namespace quire::manuscript::unbounded

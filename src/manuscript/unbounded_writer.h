#pragma once
// The one writer of the unbounded image. quire-bind stores its unbounded
// manuscripts through it and the tests build theirs through it, so every
// such image comes from the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quire::manuscript {

// An unbounded manuscript as data. Strings and lines are UTF-8; a line holds
// characters, tabs, the style codes and section marks of
// manuscript/unbounded.h, and no line end.
struct UnboundedDescription {
  struct Section {
    uint64_t FirstLine = 1;  // from 1
    uint8_t Level = 1;       // 1..3
    std::string Title;
  };
  // The screen.
  std::string BarLabel;
  uint8_t LeftMargin = 0;
  uint8_t ColourScheme = 0;
  // The section menu: every section has a title and a level.
  uint8_t MenuStyle = 1;
  std::vector<std::string> MenuHeadings;
  std::vector<Section> Sections;
  // The Info box, and what may be printed or sent to a file.
  std::vector<std::string> InfoLines;
  uint8_t OutputOptions = 3;
  std::vector<std::string> lines;
};

struct UnboundedFault {
  std::string message;  // the field or line and what is wrong with it
  uint64_t line = 0;    // the line at fault, from 1, where it is one
};

// Writes the image of `d` into `image` (every byte no field, table or line
// uses 0, so equal descriptions give equal images), or leaves `image` as it
// was and says what in `d` no image may hold. What it writes passes
// ValidateUnboundedImage.
std::optional<UnboundedFault> WriteUnboundedImage(const UnboundedDescription& d,
                                                  std::vector<uint8_t>& image);

}  // namespace quire::manuscript

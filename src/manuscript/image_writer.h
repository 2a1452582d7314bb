#pragma once
// The one writer of the manuscript image (the header block followed by the
// text block, as a reader carries them) and the check of an image against
// what a reader relies on. quire-bind stores its manuscripts through the
// writer and checks the images it is given; the tests build theirs through
// it, so that every image in the project comes from the same bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "manuscript/manuscript.h"

namespace quire::manuscript {

// A manuscript as data: the header's fields by their names, grouped by what
// the reader does with them, and the lines as they are stored. Strings are
// code page 437 bytes; each count is its list's size.
struct ImageDescription {
  // The screen.
  std::string BarLabel;
  uint8_t LeftMargin = 0;
  uint8_t ColourScheme = 0;
  // The section menu. Title i names section i: the titled sections are the
  // first ones.
  uint8_t MenuStyle = 1;
  std::vector<std::string> MenuHeadings;
  std::vector<std::string> SectionTitles;
  std::vector<uint16_t> SectionStarts;  // each section's first line, from 1
  // The Info box, and what may be printed or sent to a file.
  std::vector<std::string> InfoLines;
  uint8_t OutputOptions = 3;
  // The lines: each one's stored bytes (characters, tokens, tabs, style
  // codes, the literal mark), without its carriage return.
  uint8_t DictionaryPacked = 1;
  std::vector<std::string> lines;
};

// The limit of the format that a description passes.
enum class ImageLimit : uint8_t {
  kNoLines,               // a manuscript has at least one line
  kLines,                 // LineCount, at most kMaxLines
  kText,                  // the stored lines and their carriage returns fill the text area
  kSections,              // StartCount, at most kMaxSections
  kTitles,                // TitleCount, at most kMaxTitles
  kTitlesBeyondSections,  // TitleCount above StartCount
  kHeadings,              // HeadingCount, at most kMaxHeadings
  kInfoLines,             // InfoCount, at most kMaxInfoLines
  kLeftMargin,            // at most kMaxLeftMargin
  kColourScheme,          // at most kMaxColourScheme
  kFieldLength,           // a string longer than its slot's capacity
  kSectionStarts,         // each inside the lines and above the one before
  kLineByte,              // a line holds a byte no stored line may hold
};

// Why no image was written.
struct ImageFault {
  ImageLimit limit;
  std::string message;  // the field or limit and the value at fault
  // The line concerned, from 1: for kLines the first beyond the index, for
  // kText the first that does not fit, for kLineByte the one holding the byte.
  int line = 0;
  std::size_t needed = 0;  // for kText: the bytes the lines take, carriage returns included
};

// Writes the image of `d` into `image` (kImageSize bytes, every byte no
// field or line uses 0, so equal descriptions give equal images), or leaves
// `image` as it was and says which limit `d` passes. Every limit that
// ValidateImage holds an image to is checked here on the description, so
// what it writes passes ValidateImage.
std::optional<ImageFault> WriteImage(const ImageDescription& d, std::vector<uint8_t>& image);

// Checks the invariants a reader relies on (counts, string lengths, section
// order, line offsets and carriage returns, the bytes of the lines); the
// message names the field and the value at fault.
std::optional<std::string> ValidateImage(std::span<const uint8_t> image);

// The store over an image held in memory, which must be kImageSize bytes
// and outlive it.
Manuscript ManuscriptOver(std::vector<uint8_t>& image);

}  // namespace quire::manuscript

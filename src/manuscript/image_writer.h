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

// A manuscript as data: the header's fields by their names, the lines as
// they are stored. Strings are code page 437 bytes.
struct ImageDescription {
  uint8_t LeftMargin = 0;
  uint8_t ColourScheme = 0;
  std::string BarLabel;
  std::vector<std::string> MenuHeadings;
  uint8_t MenuStyle = 1;
  // Title i names section i: the titled sections are the first ones.
  std::vector<std::string> SectionTitles;
  std::vector<uint16_t> SectionStarts;  // each section's first line, from 1
  uint8_t DictionaryPacked = 1;
  std::vector<std::string> InfoLines;
  uint8_t OutputOptions = 3;
  // Each line's stored bytes (characters, tokens, tabs, style codes, the
  // literal mark), without its carriage return.
  std::vector<std::string> lines;
};

// The limit of the format that a description passes.
enum class ImageLimit : uint8_t {
  NoLines,               // a manuscript has at least one line
  Lines,                 // LineCount, at most kMaxLines
  Text,                  // the stored lines and their carriage returns fill the text area
  Sections,              // StartCount, at most kMaxSections
  Titles,                // TitleCount, at most kMaxTitles
  TitlesBeyondSections,  // TitleCount above StartCount
  Headings,              // HeadingCount, at most kMaxHeadings
  InfoLines,             // InfoCount, at most kMaxInfoLines
  LeftMargin,            // at most kMaxLeftMargin
  ColourScheme,          // at most kMaxColourScheme
  FieldLength,           // a string longer than its slot's capacity
  SectionStarts,         // each inside the lines and above the one before
  LineByte,              // a line holds a byte no stored line may hold
};

// Why no image was written.
struct ImageFault {
  ImageLimit limit;
  std::string message;  // the field or limit and the value at fault
  // The line concerned, from 1: for Lines the first beyond the index, for
  // Text the first that does not fit, for LineByte the one holding the byte.
  int line = 0;
  std::size_t needed = 0;  // for Text: the bytes the lines take, carriage returns included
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

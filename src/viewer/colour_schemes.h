#pragma once
// The nineteen colour schemes and the rules for the prompt and search-hit
// colours.

#include <array>
#include <cstdint>

namespace quire::viewer {

inline constexpr uint8_t kSchemeCount = 19;  // schemes 0..18
inline constexpr uint8_t kLastScheme = 18;

struct Palette {
  uint8_t NormalColour = 0x07;
  uint8_t EmphasisColour = 0x0E;
  uint8_t BarColour = 0x70;
  uint8_t PromptColour = 0x1F;
  uint8_t FoundColour = 0x30;
  // The scheme ApplyScheme last set, 0..18: the styles' own colours follow
  // it (viewer/style_colours.h).
  uint8_t scheme = 0;
};

struct Scheme {
  uint8_t normal;
  uint8_t emphasis;
  uint8_t bar;
};

// Normal and emphasis share their background in every scheme, so emphasis
// changes only the colour of the letters.
inline constexpr std::array<Scheme, kSchemeCount> kSchemes = {{
    {0x07, 0x0E, 0x70},  // 0
    {0x07, 0x0C, 0x80},  // 1
    {0x07, 0x0C, 0x40},  // 2
    {0x07, 0x0E, 0x80},  // 3
    {0x07, 0x0F, 0x1E},  // 4
    {0x0F, 0x0E, 0x4F},  // 5
    {0x02, 0x03, 0x80},  // 6
    {0x0E, 0x0F, 0x1F},  // 7
    {0x03, 0x0F, 0x90},  // 8
    {0x03, 0x0F, 0x30},  // 9
    {0x1F, 0x1E, 0x90},  // 10
    {0x1F, 0x1E, 0x70},  // 11
    {0x1F, 0x1E, 0x30},  // 12
    {0x1E, 0x1F, 0x70},  // 13
    {0x1A, 0x1F, 0x90},  // 14
    {0x9F, 0x9E, 0x70},  // 15
    {0x5E, 0x5F, 0x40},  // 16
    {0x8F, 0x8E, 0x70},  // 17
    {0x6E, 0x6F, 0x40},  // 18
}};

// Sets the three main colours of scheme n; a number above 18 gives scheme 18.
void ApplyScheme(Palette& palette, uint8_t n);

// The prompt colour follows the scheme stored in the header, not the one a
// command-line argument applied: white on black for 4 and 7, where the bar
// itself is blue, white on blue otherwise.
uint8_t PromptColourFor(uint8_t header_scheme);

// The scheme that colour cycling steps to from the stored one.
constexpr uint8_t NextScheme(uint8_t scheme) { return scheme < kLastScheme ? scheme + 1 : 0; }

}  // namespace quire::viewer

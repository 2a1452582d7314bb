#pragma once
// The rule the styles' colours are chosen by (docs/colours.md), worked out
// from the colours themselves, and the table of contrast ratios that the
// document shows, so that the document, the table in the viewer and the
// rule cannot drift apart.

#include <array>
#include <cstdint>
#include <string>

namespace quire::testing {

// The standard VGA palette, as 0xRRGGBB, in PC colour order.
inline constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// What every style's letters need against their background.
inline constexpr double kMinimumContrast = 3.0;

const char* ColourName(int pc_colour);

// WCAG 2 relative luminance of a PC colour (0..15) in the VGA palette.
double RelativeLuminance(int pc_colour);

// WCAG 2 contrast ratio of two PC colours, 1 to 21.
double ContrastRatio(int pc_a, int pc_b);

// The foregrounds the rule gives the four styles the classic store lacks
// in scheme `scheme`.
struct RuleColours {
  int code = 0, heading = 0, strikethrough = 0, link = 0;
  friend bool operator==(const RuleColours&, const RuleColours&) = default;
};
RuleColours ChooseByRule(uint8_t scheme);

// The colours a style may take in a scheme before any style has taken
// one: those that pass kMinimumContrast, other than the normal and the
// emphasis colours.
int FreeColourCount(uint8_t scheme);

// The Markdown table of docs/colours.md: for each scheme, each style's
// colour and its contrast against the background.
std::string StyleColourTable();

}  // namespace quire::testing

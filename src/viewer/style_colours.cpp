#include "viewer/style_colours.h"

#include <algorithm>

namespace quire::viewer {
namespace {

// The letters' colour (0..15) of the styles the classic store lacks, on the
// scheme's own background. Chosen by the rule of docs/colours.md, which
// viewer_tests holds every entry to; where a scheme has too few colours
// that pass it, link takes the normal colour and its underline alone tells
// it apart.
struct NewStyleColours {
  uint8_t code, heading, strikethrough, link;
};
constexpr std::array<NewStyleColours, kSchemeCount> kNewStyleColours = {{
    {0xA, 0xF, 0x5, 0x9},  // 0
    {0xA, 0xF, 0x5, 0x9},  // 1
    {0xA, 0xF, 0x5, 0x9},  // 2
    {0xA, 0xF, 0x5, 0x9},  // 3
    {0xA, 0xE, 0x5, 0x9},  // 4
    {0xA, 0xB, 0x5, 0x9},  // 5
    {0xA, 0xF, 0x5, 0x9},  // 6
    {0xA, 0xB, 0x5, 0x9},  // 7
    {0xA, 0xE, 0x5, 0x9},  // 8
    {0xA, 0xE, 0x5, 0x9},  // 9
    {0xA, 0xB, 0xC, 0x3},  // 10
    {0xA, 0xB, 0xC, 0x3},  // 11
    {0xA, 0xB, 0xC, 0x3},  // 12
    {0xA, 0xB, 0xC, 0x3},  // 13
    {0x2, 0xE, 0xC, 0xB},  // 14
    {0xA, 0xB, 0x0, 0xF},  // 15: link in the normal colour
    {0xA, 0xB, 0x0, 0xE},  // 16: link in the normal colour
    {0xA, 0xB, 0x7, 0xF},  // 17: link in the normal colour
    {0xA, 0xB, 0x0, 0xE},  // 18: link in the normal colour
}};

// Indexed by TextStyle. A heading is bold as well as coloured, a link
// underlined, so that both still read as such where colours run short.
constexpr std::array<Renditions, kTextStyleCount> kStyleRenditions = {
    kBoldRendition,           // bold
    kItalicRendition,         // italic
    kUnderlineRendition,      // underline
    kPlain,                   // code
    kBoldRendition,           // heading
    kStrikethroughRendition,  // strikethrough
    kUnderlineRendition,      // link
};

uint8_t ForegroundFor(uint8_t scheme, TextStyle style) {
  const NewStyleColours& c = kNewStyleColours[scheme];
  switch (style) {
    case TextStyle::kBold:
    case TextStyle::kItalic:
    case TextStyle::kUnderline: return kSchemes[scheme].emphasis & 0x0F;
    case TextStyle::kCode: return c.code;
    case TextStyle::kHeading: return c.heading;
    case TextStyle::kStrikethrough: return c.strikethrough;
    case TextStyle::kLink: return c.link;
  }
  return kSchemes[scheme].normal & 0x0F;
}

}  // namespace

StyleLook StyleLookFor(uint8_t scheme, TextStyle style) {
  const uint8_t n = std::min(scheme, kLastScheme);
  // The background, bit 7 included, is the normal text's, which emphasis
  // shares in every scheme.
  const auto attr = static_cast<uint8_t>((kSchemes[n].normal & 0xF0) | ForegroundFor(n, style));
  return {attr, kStyleRenditions[static_cast<int>(style)]};
}

StyleLook StyleLookOf(const Palette& palette, TextStyle style) {
  return StyleLookFor(palette.scheme, style);
}

StyleLook CombinedLook(const Palette& palette, StyleSet styles) {
  constexpr TextStyle kColourOrder[] = {
      TextStyle::kLink, TextStyle::kCode,   TextStyle::kHeading,  TextStyle::kStrikethrough,
      TextStyle::kBold, TextStyle::kItalic, TextStyle::kUnderline};
  StyleLook look{palette.NormalColour, kPlain};
  bool coloured = false;
  for (TextStyle style : kColourOrder) {
    if ((styles & StyleBit(style)) == 0) continue;
    const StyleLook one = StyleLookOf(palette, style);
    if (!coloured) look.attr = one.attr;
    coloured = true;
    look.renditions |= one.renditions;
  }
  return look;
}

}  // namespace quire::viewer

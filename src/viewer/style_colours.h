#pragma once
// How each text style looks in each colour scheme: the attribute byte of its
// letters and the renditions it asks of the terminal. The rule the colours
// follow, and their contrast, are in docs/colours.md.

#include <array>
#include <cstdint>

#include "viewer/colour_schemes.h"

namespace quire::viewer {

// The classic store has the first three; the unbounded store all seven.
enum class TextStyle : uint8_t {
  kBold,
  kItalic,
  kUnderline,
  kCode,
  kHeading,
  kStrikethrough,
  kLink,
};
inline constexpr int kTextStyleCount = 7;
inline constexpr std::array<TextStyle, kTextStyleCount> kTextStyles = {
    TextStyle::kBold,    TextStyle::kItalic,        TextStyle::kUnderline, TextStyle::kCode,
    TextStyle::kHeading, TextStyle::kStrikethrough, TextStyle::kLink,
};

// The renditions a style asks for, as bits named after the terminfo
// capabilities that give them. The cell layer sets those its terminal entry
// has and drops the others, so every style is also told apart by its colour
// alone wherever a scheme has colours enough (docs/colours.md lists where
// it has not).
using Renditions = uint8_t;
inline constexpr Renditions kPlain = 0;
inline constexpr Renditions kBoldRendition = 1 << 0;           // bold
inline constexpr Renditions kItalicRendition = 1 << 1;         // sitm
inline constexpr Renditions kUnderlineRendition = 1 << 2;      // smul
inline constexpr Renditions kStrikethroughRendition = 1 << 3;  // smxx
inline constexpr Renditions kReverseRendition = 1 << 4;        // rev

struct StyleLook {
  uint8_t attr = 0x07;  // a PC attribute byte, on the scheme's own background
  Renditions renditions = kPlain;
  friend bool operator==(const StyleLook&, const StyleLook&) = default;
};

// The look of `style` in scheme `scheme`; a number above 18 gives scheme
// 18's, as ApplyScheme does. Bold, italic and underline keep the scheme's
// emphasis colour, so that no screen of the classic store changes colour.
StyleLook StyleLookFor(uint8_t scheme, TextStyle style);

// The look of `style` in the scheme the palette was last set to.
StyleLook StyleLookOf(const Palette& palette, TextStyle style);

// Styles switched on together, one bit per TextStyle.
using StyleSet = uint8_t;
constexpr StyleSet StyleBit(TextStyle style) {
  return static_cast<StyleSet>(1u << static_cast<unsigned>(style));
}

// The look of text under several styles at once (bold inside a link): the
// renditions of all of them, the colour of the one that says most about
// what the text is, in the order link, code, heading, strikethrough, then
// the emphasis colour that bold, italic and underline share. No style: the
// normal colour, plain.
StyleLook CombinedLook(const Palette& palette, StyleSet styles);

}  // namespace quire::viewer

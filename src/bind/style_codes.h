#pragma once
// The styles a RichText switches (rendered.h's StyleSwitch), one table for
// every step that writes or reads them: bold, italic and underline switch
// with the classic store's own codes; code, heading, strikethrough and link,
// which only the unbounded store keeps, and the section mark with codes of
// their own that no classic code takes. The classic storing step shows each
// of the four as what the classic store always gave it (a heading bold, a
// strikethrough underlined, code and links as plain text).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"

namespace quire::bind {

struct StyleCodes {
  uint8_t on, off;                      // the switches in a RichText
  uint8_t unbounded_on, unbounded_off;  // in a line of the unbounded image
  uint8_t classic_on, classic_off;      // what the classic store shows it as; 0: nothing
};

namespace style_codes {
namespace m = quire::manuscript;
namespace u = quire::manuscript::unbounded;
inline constexpr uint8_t kCodeOn = 20, kCodeOff = 21;
inline constexpr uint8_t kHeadingOn = 22, kHeadingOff = 23;
inline constexpr uint8_t kStrikeOn = 24, kStrikeOff = 25;
inline constexpr uint8_t kLinkOn = 26, kLinkOff = 27;
// The section mark: no style, but a code inside the line all the same.
inline constexpr uint8_t kSectionMark = 30;

// In the order of Markdown's style bits (markdown_cells.h), bold first.
inline constexpr std::array<StyleCodes, 7> kStyles = {{
    {m::kBoldOn, m::kBoldOff, u::kBoldOn, u::kBoldOff, m::kBoldOn, m::kBoldOff},
    {m::kItalicOn, m::kItalicOff, u::kItalicOn, u::kItalicOff, m::kItalicOn, m::kItalicOff},
    {m::kUnderlineOn, m::kUnderlineOff, u::kUnderlineOn, u::kUnderlineOff, m::kUnderlineOn,
     m::kUnderlineOff},
    {kCodeOn, kCodeOff, u::kCodeOn, u::kCodeOff, 0, 0},  // code: plain
    {kHeadingOn, kHeadingOff, u::kHeadingOn, u::kHeadingOff, m::kBoldOn,
     m::kBoldOff},  // heading: bold
    {kStrikeOn, kStrikeOff, u::kStrikeOn, u::kStrikeOff, m::kUnderlineOn,
     m::kUnderlineOff},                                  // strikethrough: underlined
    {kLinkOn, kLinkOff, u::kLinkOn, u::kLinkOff, 0, 0},  // link: plain
}};
static_assert(!m::IsStyleCode(kCodeOn) && !m::IsStyleCode(kCodeOff) &&
                  !m::IsStyleCode(kHeadingOn) && !m::IsStyleCode(kHeadingOff) &&
                  !m::IsStyleCode(kStrikeOn) && !m::IsStyleCode(kStrikeOff) &&
                  !m::IsStyleCode(kLinkOn) && !m::IsStyleCode(kLinkOff) &&
                  !m::IsStyleCode(kSectionMark) && kSectionMark < 32,
              "a switch of its own for each: the classic codes pass the classic store as they are");
}  // namespace style_codes

// The style a switch code of a RichText turns on or off (`on` says which);
// nullptr for a code that switches none.
const StyleCodes* StyleOfSwitch(uint8_t code, bool& on);

// The byte of the unbounded image for a switch code of a RichText.
std::optional<uint8_t> UnboundedCodeOf(uint8_t code);

// The switch code of a RichText for a byte of an unbounded line.
std::optional<uint8_t> SwitchOfUnboundedCode(uint8_t byte);

// The switches of one line onto the classic store's three styles. A classic
// code goes out as it came while none of the other styles shown the same
// way is on, so a line that switches only the classic three is stored
// exactly as written; the others switch their classic style only where
// that changes what shows.
class ClassicStyleFold {
 public:
  // The classic code to store for `code`, if any.
  std::optional<uint8_t> Next(uint8_t code);

 private:
  // Whether a style other than `but` shown as `classic_on` is on.
  bool Shown(uint8_t classic_on, std::size_t but = style_codes::kStyles.size()) const;
  std::array<bool, style_codes::kStyles.size()> set_{};
};

}  // namespace quire::bind

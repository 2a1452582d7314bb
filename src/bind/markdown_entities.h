#pragma once
// The character references of Markdown: &name; for every name of HTML's
// list (a table made at build time from the WHATWG list), &#233; and
// &#xE9; for any character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quire::bind::markdown {

struct DecodedEntity {
  enum class Fault : uint8_t {
    kNone,
    kNoCharacter,  // zero, a surrogate or past U+10FFFF
    kControl,      // a control character, which no stored line can hold
  };
  // What the reference stands for: one character, or two where the name
  // gives two (&NotEqualTilde;); U+FFFD where it has a fault. A tab stays
  // a tab, as it does in HTML.
  char32_t first = 0;
  char32_t second = 0;  // 0: only `first`
  Fault fault = Fault::kNone;
};

// The characters of an entity as md4c reports it ("&amp;", "&#233;",
// "&#xE9;"); nothing for a name HTML does not know.
std::optional<DecodedEntity> DecodeEntity(std::string_view entity);

// The length of the character reference that `text` starts with, as
// CommonMark reads one (&name; &#1234567; &#x10FFFF;), known or not; 0
// where it starts with none.
std::size_t EntityLength(std::string_view text);

}  // namespace quire::bind::markdown

#pragma once
// The character references of Markdown: &name; for the names people write
// in READMEs, &#233; and &#xE9; for any character.

#include <optional>
#include <string_view>

namespace quire::bind::markdown {

// The character of an entity as md4c reports it ("&amp;", "&#233;",
// "&#xE9;"); nothing for a name we do not know.
std::optional<char32_t> DecodeEntity(std::string_view entity);

}  // namespace quire::bind::markdown

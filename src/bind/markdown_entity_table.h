#pragma once
// HTML's named character references, the WHATWG list as Python keeps it
// (html.entities.html5): make_entity_table.py writes the table's source at
// build time.

#include <span>
#include <string_view>

namespace quire::bind::markdown {

struct NamedEntity {
  std::string_view name;  // without its '&' and ';'
  char32_t first;
  char32_t second;  // 0 for a name that gives one character
};

// Sorted by name, byte by byte, for a binary search.
extern const std::span<const NamedEntity> kNamedEntities;

}  // namespace quire::bind::markdown

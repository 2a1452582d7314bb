#pragma once
// A terminal type's entry in this machine's terminfo database as the key
// decoder takes it, read with unibilium so that the tests do not go
// through the curses that the terminal's input is leaving.

// unibilium's header declares C functions without saying so to C++.
extern "C" {
#include <unibilium.h>
}

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "console/curses/key_decoder.h"
#include "console/curses/terminfo_entry.h"

namespace quire::console::curses {

// Every string capability of an entry by its short name, the extended
// ones too, without padding.
using TerminfoStrings = std::map<std::string, std::string, std::less<>>;

inline TerminfoStrings StringsOf(const unibi_term& term) {
  TerminfoStrings strings;
  for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i) {
    const auto capability = static_cast<unibi_string>(i);
    if (const char* value = unibi_get_str(&term, capability)) {
      strings[unibi_short_name_str(capability)] = WithoutPadding(value);
    }
  }
  for (std::size_t i = 0; i < unibi_count_ext_str(&term); ++i) {
    if (const char* value = unibi_get_ext_str(&term, i)) {
      strings[unibi_get_ext_str_name(&term, i)] = WithoutPadding(value);
    }
  }
  return strings;
}

// `type`'s strings; empty when the database lacks the type.
inline TerminfoStrings TerminfoStringsOf(const std::string& type) {
  unibi_term* term = unibi_from_term(type.c_str());
  if (term == nullptr) return {};
  TerminfoStrings strings = StringsOf(*term);
  unibi_destroy(term);
  return strings;
}

inline CapabilityLookup LookupOf(TerminfoStrings strings) {
  return [strings = std::move(strings)](std::string_view name) {
    const auto it = strings.find(name);
    return it == strings.end() ? std::string() : it->second;
  };
}

}  // namespace quire::console::curses

/*
 * Wraps a unibilium terminal entry so that capabilities can be read by terminfo name. An entry
 * comes from the database or from compiled bytes, and the object owns the handle until its
 * destructor frees it. Each lookup tries the table of standard names first and then scans the
 * entry's extended capabilities. Strings leave here with their padding removed, ready for Expand
 * to fill in parameters.
 */
#include "console/curses/terminfo_entry.h"

// unibilium's header declares C functions without saying so to C++.
extern "C" {
#include <unibilium.h>
}

#include <cstring>
#include <map>

namespace quire::console::curses {
namespace {

// The standard capabilities by their short names, which unibilium looks
// up only by number.
struct Names {
  std::map<std::string, unibi_boolean, std::less<>> flags;
  std::map<std::string, unibi_numeric, std::less<>> numbers;
  std::map<std::string, unibi_string, std::less<>> strings;
  Names() {
    // The begin and end enumerators only mark the bounds and name no capability, so the loops run
    // strictly between them.
    for (int i = unibi_boolean_begin_ + 1; i < unibi_boolean_end_; ++i) {
      flags.emplace(unibi_short_name_bool(static_cast<unibi_boolean>(i)),
                    static_cast<unibi_boolean>(i));
    }
    for (int i = unibi_numeric_begin_ + 1; i < unibi_numeric_end_; ++i) {
      numbers.emplace(unibi_short_name_num(static_cast<unibi_numeric>(i)),
                      static_cast<unibi_numeric>(i));
    }
    for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i) {
      strings.emplace(unibi_short_name_str(static_cast<unibi_string>(i)),
                      static_cast<unibi_string>(i));
    }
  }
};

const Names& StandardNames() {
  // Built at the first lookup and shared by all entries, as the names do not depend on the
  // terminal type.
  static const Names names;
  return names;
}

}  // namespace

std::unique_ptr<TerminfoEntry> TerminfoEntry::FromDatabase(const std::string& type) {
  // A name with a slash would be read as a path inside the database.
  if (type.empty() || type.find('/') != std::string::npos) return nullptr;
  unibi_term* term = unibi_from_term(type.c_str());
  // The constructor is private, so std::make_unique could not call it.
  return term != nullptr ? std::unique_ptr<TerminfoEntry>(new TerminfoEntry(term)) : nullptr;
}

std::unique_ptr<TerminfoEntry> TerminfoEntry::FromMemory(std::span<const unsigned char> compiled) {
  unibi_term* term =
      unibi_from_mem(reinterpret_cast<const char*>(compiled.data()), compiled.size());
  return term != nullptr ? std::unique_ptr<TerminfoEntry>(new TerminfoEntry(term)) : nullptr;
}

TerminfoEntry::~TerminfoEntry() { unibi_destroy(term_); }

std::string TerminfoEntry::String(std::string_view name) const {
  const Names& names = StandardNames();
  // A standard name is settled here even when this entry lacks the capability: the null string
  // then becomes an empty one, and the extended names are not searched.
  if (const auto it = names.strings.find(name); it != names.strings.end()) {
    return WithoutPadding(unibi_get_str(term_, it->second));
  }
  for (std::size_t i = 0; i < unibi_count_ext_str(term_); ++i) {
    const char* ext = unibi_get_ext_str_name(term_, i);
    if (ext != nullptr && name == ext) return WithoutPadding(unibi_get_ext_str(term_, i));
  }
  return {};
}

bool TerminfoEntry::Flag(std::string_view name) const {
  const Names& names = StandardNames();
  if (const auto it = names.flags.find(name); it != names.flags.end()) {
    return unibi_get_bool(term_, it->second) > 0;
  }
  for (std::size_t i = 0; i < unibi_count_ext_bool(term_); ++i) {
    const char* ext = unibi_get_ext_bool_name(term_, i);
    if (ext != nullptr && name == ext) return unibi_get_ext_bool(term_, i) > 0;
  }
  return false;
}

int TerminfoEntry::Number(std::string_view name) const {
  const Names& names = StandardNames();
  if (const auto it = names.numbers.find(name); it != names.numbers.end()) {
    return unibi_get_num(term_, it->second);
  }
  for (std::size_t i = 0; i < unibi_count_ext_num(term_); ++i) {
    const char* ext = unibi_get_ext_num_name(term_, i);
    if (ext != nullptr && name == ext) return unibi_get_ext_num(term_, i);
  }
  return -1;
}

bool InTerminfoDatabase(const std::string& type) {
  // Loads the entry and frees it at once, so a caller that wants to use it has to load it again.
  return TerminfoEntry::FromDatabase(type) != nullptr;
}

std::string Expand(const std::string& capability, int a, int b) {
  if (capability.empty()) return {};
  // A capability may refer to nine parameters; those beyond a and b are zero. With cup as
  // "\033[%i%p1%d;%p2%dH", a=4 and b=9 give "\033[5;10H", because %i adds one to both: callers
  // pass positions counted from 0.
  unibi_var_t params[9] = {};
  params[0] = unibi_var_from_num(a);
  params[1] = unibi_var_from_num(b);
  char out[256];
  const std::size_t n = unibi_run(capability.c_str(), params, out, sizeof out);
  // unibi_run returns the length the full result needs, which can exceed the buffer; the minimum
  // keeps the copy inside it, cutting the result at 256 bytes.
  return std::string(out, std::min(n, sizeof out));
}

std::string WithoutPadding(const char* capability) {
  std::string out;
  if (capability == nullptr) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close != '\0' && *close != '>') ++close;
      // Leaves p on the '>' for the loop to step past, so "ab$<5>c" becomes "abc". Without a
      // closing '>' the "$<" is ordinary text and is kept.
      if (*close == '>') {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace quire::console::curses

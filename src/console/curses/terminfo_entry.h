#pragma once
// A terminal type's terminfo entry, read by unibilium: from the terminfo
// database (TERMINFO, ~/.terminfo, TERMINFO_DIRS and the system's
// directories), or from the compiled bytes of one of the reader's own
// entries in memory, so that no file is ever written to read one. Every
// capability is looked up by its terminfo name, the extended ones (kPRV5)
// as well.

#include <memory>
#include <span>
#include <string>
#include <string_view>

struct unibi_term;

namespace quire::console::curses {

class TerminfoEntry {
 public:
  // The database's entry for `type`; null when there is none.
  static std::unique_ptr<TerminfoEntry> FromDatabase(const std::string& type);
  // An entry compiled by tic; null when the bytes are no entry.
  static std::unique_ptr<TerminfoEntry> FromMemory(std::span<const unsigned char> compiled);
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // The string capability `name` without its padding; empty when the entry
  // lacks it.
  std::string String(std::string_view name) const;
  bool Flag(std::string_view name) const;
  int Number(std::string_view name) const;  // -1 when the entry lacks it

 private:
  explicit TerminfoEntry(unibi_term* term) : term_(term) {}
  unibi_term* term_;
};

// Whether the database has an entry for `type` (a hard-copy one counts:
// it is there, only unusable).
bool InTerminfoDatabase(const std::string& type);

// A parametrized capability (cup, csr, setaf, ...) with its parameters put
// in; empty for an empty capability.
std::string Expand(const std::string& capability, int a, int b = 0);

// A terminfo string as bytes to write: drops the $<..> padding delays,
// which only a padding routine understands.
std::string WithoutPadding(const char* capability);

}  // namespace quire::console::curses

#pragma once
// Finding a named section in an ELF file through its section header table.
// Only 64-bit little-endian files are accepted: the readers this tool binds.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quire::bind {

struct FileRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The section's place in the file, or a message saying why there is none.
// A section without bytes in the file (SHT_NOBITS) counts as none.
std::variant<FileRange, std::string> FindElfSection(std::span<const uint8_t> file, std::string_view name);

}  // namespace quire::bind

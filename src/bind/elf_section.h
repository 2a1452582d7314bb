#pragma once
// Finding a named section in an ELF file through its section header table.
// Only 64-bit little-endian files are accepted: the readers this tool binds.

#include <cstdint>
#include <optional>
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
std::variant<FileRange, std::string> FindElfSection(std::span<const uint8_t> file,
                                                    std::string_view name);

// Why bytes written at `range` would not reach the program once it runs
// (they lie outside every loaded segment) or would break its file (they
// overlap the ELF header or a header table); nothing when they are sound.
// `file` is one FindElfSection has read.
std::optional<std::string> UnloadedRangeProblem(std::span<const uint8_t> file, FileRange range);

}  // namespace quire::bind

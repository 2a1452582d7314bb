#pragma once
// Finding a named section in an ELF file through its section header table.
// Only 64-bit little-endian files are accepted: the readers this tool binds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// An unbounded image rides at the end of a copy of the reader, loaded as a
// read-only segment of its own that takes over the program header of the
// notes a running program never reads (the build ID, the ABI tag); the
// reader's locator (manuscript/image_locator.h) is filled in to point at it
// (docs/manuscript-format.md, "Where a reader carries an image of any
// size"). A reader that carries one already has it replaced, so the copy
// does not grow per bind.

// The image is also given a section of this name, so that strip keeps it.
inline constexpr std::string_view kImageSectionName = ".manuscript_image";

// The bytes of the bound reader that come before an image of `image_size`
// bytes: `reader` with its program headers and locator filled in, without
// any image it carried, padded to where the image starts. Writing these
// and then the image gives the bound reader, without holding the image
// twice. Or why `reader` cannot carry one.
std::variant<std::vector<uint8_t>, std::string> ReaderHeadForUnboundedImage(
    std::span<const uint8_t> reader, uint64_t image_size);

// The whole bound reader, for images held in memory anyway.
std::variant<std::vector<uint8_t>, std::string> WriteReaderWithUnboundedImage(
    std::span<const uint8_t> reader, std::span<const uint8_t> image);

// Where the unbounded image of a bound reader lies in its file, or why
// there is none.
std::variant<FileRange, std::string> FindUnboundedImage(std::span<const uint8_t> reader);

}  // namespace quire::bind

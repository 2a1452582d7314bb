#pragma once
// How a reader finds an unbounded image that quire-bind appended to a copy
// of it: a locator in the reader's own data, in a section of its own, which
// quire-bind fills in. The image's address is kept relative to the
// locator's own, so that it holds wherever a position-independent reader is
// loaded. The reader reads no file to find it (docs/manuscript-format.md,
// "Where a reader carries an image of any size").

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quire::manuscript {

inline constexpr std::string_view kLocatorSectionName = ".manuscript_locator";

// Sixteen bytes, no terminator: the locator of this layout.
inline constexpr std::string_view kLocatorSignature = "quire:image-at:1";
inline constexpr std::size_t kLocatorSignatureSize = 16;
static_assert(kLocatorSignature.size() == kLocatorSignatureSize);

// Little-endian, as the readers are.
struct UnboundedImageLocator {
  uint8_t signature[kLocatorSignatureSize];
  int64_t image_offset;  // the image's address less the locator's
  uint64_t image_size;   // 0: no image is bound
};
static_assert(sizeof(UnboundedImageLocator) == 32, "the locator is 32 bytes without padding");

// Far more than any text, and small enough that an address and a size can
// never wrap: a locator claiming more is damaged.
inline constexpr uint64_t kMaxUnboundedImageSize = uint64_t{1} << 40;

}  // namespace quire::manuscript

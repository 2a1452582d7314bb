#pragma once
// The raw image: the header block followed by the text block, 101 458 bytes,
// exactly as a reader carries it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

using Image = std::vector<uint8_t>;

// Stores the content. Fails (with messages naming the source line where the
// content has origins) when the lines do not fit the text area or a count
// exceeds its field; filler bytes are 0, so equal content gives equal images.
std::optional<Image> BuildImage(const ManuscriptContent& content, std::string_view file,
                                std::vector<Diagnostic>& diagnostics);

// Checks the invariants a reader relies on; the message names the field and
// the value at fault.
std::optional<std::string> ValidateImage(std::span<const uint8_t> image);

// The store over an image held in memory (which must stay alive and be
// kImageSize bytes).
manuscript::Manuscript ManuscriptOver(Image& image);

// What a valid image says: lines decoded (tokens expanded, tabs as blanks,
// style codes kept, section marks left out, since they show nothing).
ManuscriptContent ReadContent(const manuscript::Manuscript& m);

}  // namespace quire::bind

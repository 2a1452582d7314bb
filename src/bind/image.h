#pragma once
// The raw image: the header block followed by the text block, 101 458 bytes,
// exactly as a reader carries it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "manuscript/image_writer.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

using Image = std::vector<uint8_t>;

// Stores the content: its lines packed, then the image written by the
// manuscript's writer. Fails (with messages naming the source line where the
// content has origins) when the lines do not fit the text area or a count
// exceeds its field; filler bytes are 0, so equal content gives equal images.
std::optional<Image> BuildImage(const ManuscriptContent& content, std::string_view file,
                                std::vector<Diagnostic>& diagnostics);

// The check of an image a reader is to carry, and the store over one held
// in memory, are the manuscript's own.
using manuscript::ManuscriptOver;
using manuscript::ValidateImage;

// What a valid image says: lines decoded (tokens expanded, tabs as blanks,
// style codes kept, section marks left out, since they show nothing).
ManuscriptContent ReadContent(const manuscript::Manuscript& m);

}  // namespace quire::bind

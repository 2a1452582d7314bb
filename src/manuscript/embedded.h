#pragma once
// The manuscript carried inside a reader executable: both blocks as one
// object in an ELF section of its own, ".manuscript", which quire-bind finds
// through the section table and overwrites in the finished file. Only
// reader executables link this (the quire_embedded library), so only they
// carry the section.

#include <cstdint>

#include "manuscript/manuscript.h"

namespace quire::manuscript {

struct ManuscriptBlocks {
  uint8_t header[kHeaderSize];
  uint8_t text[kTextSize];
};
static_assert(sizeof(ManuscriptBlocks) == kImageSize,
              "the blocks must follow each other without padding");

// The store over the blocks inside this executable.
Manuscript EmbeddedManuscript();

}  // namespace quire::manuscript

#pragma once
// The manuscript carried inside a reader executable: both blocks as one
// object in an ELF section of its own, ".manuscript", which quire-bind finds
// through the section table and overwrites in the finished file. Only
// reader executables link this (the quire_embedded library), so only they
// carry the section.
//
// An unbounded image, which may be far larger than any section quire-bind
// could overwrite, is appended by quire-bind to the copy's file and loaded
// as a segment of its own; the locator in ".manuscript_locator"
// (image_locator.h) says where it lies.

#include <cstdint>
#include <span>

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

// The unbounded image loaded with this executable, as opaque bytes; empty
// when none is bound or the locator is damaged. Reads neither a file nor
// the image's bytes.
std::span<const uint8_t> EmbeddedUnboundedImage();

}  // namespace quire::manuscript

#pragma once
// Readers that carry an unbounded image, bound at test time into a copy of
// the build's quire-unbound by quire-bind's own ELF writer.

#include <cstdint>
#include <string>
#include <vector>

#include "manuscript/unbounded_writer.h"
#include "temp_dir.h"

namespace quire::e2e {

// The image of `d`, written by the store's own writer.
std::vector<uint8_t> ImageOf(const manuscript::UnboundedDescription& d);

// A copy of quire-unbound in `dir` with `image` bound into it, as its path.
std::string BindImage(const TempDir& dir, const std::vector<uint8_t>& image);

}  // namespace quire::e2e

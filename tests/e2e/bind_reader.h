#pragma once
// A reader for a manuscript that a test writes, bound at test time by the
// build's quire-bind into the build's unbound reader.

#include <string>
#include <string_view>

#include "temp_dir.h"

namespace quire::e2e {

// Binds `source` into a reader in `dir` and gives the reader's path, and
// what quire-bind said (its warnings) in `messages`.
std::string BindReader(const TempDir& dir, std::string_view source,
                       std::string* messages = nullptr);

}  // namespace quire::e2e

#pragma once
// A reader for a manuscript that a test writes, bound at test time by the
// build's quire-bind into the build's unbound reader.

#include <string>
#include <string_view>

#include "temp_dir.h"

namespace quire::e2e {

// Binds `source` into a reader in `dir` and gives the reader's path, and
// what quire-bind said (its warnings) in `messages`. The file bound is
// named `file_name`, which tells quire-bind its format.
std::string BindReader(const TempDir& dir, std::string_view source, std::string* messages = nullptr,
                       std::string_view file_name = "manuscript.txt");

}  // namespace quire::e2e

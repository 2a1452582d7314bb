#pragma once
// A reader for a manuscript that a test writes, bound at test time by the
// build's quire-bind into the build's unbound reader.

#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace quire::e2e {

// Binds `source` into a reader in `dir` and gives the reader's path, and
// what quire-bind said (its warnings) in `messages`. The file bound is
// named `file_name`, which tells quire-bind its format.
std::string BindReader(const TempDir& dir, std::string_view source, std::string* messages = nullptr,
                       std::string_view file_name = "manuscript.txt");

// Runs the build's quire-bind on the file `source` with `options` (such as
// --store) to make `reader`, what it says going to the file `said`:
// whether it ended with status 0. For a text too big to hold twice in
// memory, and for the benchmarks, which have no test to fail.
bool BindFile(const std::string& source, const std::string& reader,
              const std::vector<std::string>& options, const std::string& said);

}  // namespace quire::e2e

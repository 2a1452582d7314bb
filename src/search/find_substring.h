#pragma once

#include <string_view>

namespace quire::search {

// Position (from 1) of the leftmost occurrence of pattern in text, byte for
// byte; 0 when there is none or either is empty. A skip-table scan: it moves
// up to the pattern's length at a time.
int FindSubstring(std::string_view pattern, std::string_view text);

}  // namespace quire::search

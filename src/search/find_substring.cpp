#include "search/find_substring.h"

#include <cstddef>

namespace quire::search {

SubstringFinder::SubstringFinder(std::string_view pattern) : pattern_(pattern.substr(0, 255)) {
  const std::size_t m = pattern_.size();
  if (m < 2) return;
  // A byte keeps the shift of its rightmost occurrence; the last byte's 0
  // means "compare here".
  shift_.fill(static_cast<uint8_t>(m));
  for (std::size_t j = 0; j + 1 < m; ++j) {
    shift_[static_cast<unsigned char>(pattern_[j])] = static_cast<uint8_t>(m - 1 - j);
  }
  shift_[static_cast<unsigned char>(pattern_[m - 1])] = 0;
}

int SubstringFinder::Find(std::string_view text) const {
  const std::size_t m = pattern_.size();
  const std::size_t n = text.size();
  if (m == 0 || n == 0) return 0;
  if (m == 1) {
    const std::size_t at = text.find(pattern_[0]);
    return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
  }
  std::size_t e = m - 1;  // text index under the pattern's last byte
  while (e < n) {
    const std::size_t s = shift_[static_cast<unsigned char>(text[e])];
    if (s > 0) {
      e += s;
      continue;
    }
    if (text.compare(e + 1 - m, m, pattern_) == 0) return static_cast<int>(e + 2 - m);
    ++e;
  }
  return 0;
}

int FindSubstring(std::string_view pattern, std::string_view text) {
  return SubstringFinder(pattern).Find(text);
}

}  // namespace quire::search

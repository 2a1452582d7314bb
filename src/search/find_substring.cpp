#include "search/find_substring.h"

#include <array>
#include <cstddef>

namespace quire::search {

int FindSubstring(std::string_view pattern, std::string_view text) {
  const std::size_t m = pattern.size();
  const std::size_t n = text.size();
  if (m == 0 || n == 0) return 0;
  if (m == 1) {
    const std::size_t at = text.find(pattern[0]);
    return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
  }
  // shift[b]: how far the text may move on when byte b stands under the
  // pattern's last byte. A byte keeps the shift of its rightmost occurrence;
  // the last byte's 0 means "compare here".
  std::array<std::size_t, 256> shift;
  shift.fill(m);
  for (std::size_t j = 0; j + 1 < m; ++j) shift[static_cast<unsigned char>(pattern[j])] = m - 1 - j;
  shift[static_cast<unsigned char>(pattern[m - 1])] = 0;

  std::size_t e = m - 1;  // text index under the pattern's last byte
  while (e < n) {
    const std::size_t s = shift[static_cast<unsigned char>(text[e])];
    if (s > 0) {
      e += s;
      continue;
    }
    if (text.compare(e + 1 - m, m, pattern) == 0) return static_cast<int>(e + 2 - m);
    ++e;
  }
  return 0;
}

}  // namespace quire::search

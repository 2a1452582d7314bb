#include "search/find_substring.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

namespace {

// `readable`: how many bytes from the text's start may be read, the text
// and the zero bytes after it.
std::size_t FindBytesIn(std::string_view text, std::string_view pattern, std::size_t readable) {
  const std::size_t m = pattern.size(), n = text.size();
  if (m == 0 || m > n) return std::string_view::npos;
  if (m == 1) return text.find(pattern[0]);
  const char* h = text.data();
  const auto matches = [&](std::size_t at) { return std::memcmp(h + at, pattern.data(), m) == 0; };
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // A byte of `x ^ spread` is 0 where the text has the byte spread; the
    // test below sets the top bit of every such byte (and may set it of a
    // byte above one, which the comparison then turns down).
    constexpr uint64_t kOnes = 0x0101010101010101, kTops = kOnes * 0x80;
    const uint64_t first = kOnes * static_cast<uint8_t>(pattern.front());
    const uint64_t last = kOnes * static_cast<uint8_t>(pattern.back());
    const auto zeros = [&](uint64_t x) { return (x - kOnes) & ~x & kTops; };
    // Past the text the last byte is a zero, which no pattern byte is: a
    // place found there is no candidate, and the loop may run to the end.
    for (; at + m - 1 + 8 <= readable && at + m <= n; at += 8) {
      uint64_t a = 0, b = 0;
      std::memcpy(&a, h + at, 8);
      std::memcpy(&b, h + at + m - 1, 8);
      for (uint64_t both = zeros(a ^ first) & zeros(b ^ last); both != 0; both &= both - 1) {
        const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(both)) / 8;
        if (candidate + m <= n && matches(candidate)) return candidate;
      }
    }
  }
  for (; at + m <= n; ++at) {
    if (h[at] == pattern.front() && matches(at)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindBytes(std::string_view text, std::string_view pattern) {
  return FindBytesIn(text, pattern, text.size());
}

std::size_t FindBytesInPadded(std::string_view text, std::string_view pattern) {
  return FindBytesIn(text, pattern, text.size() + FindBytesSlack(pattern));
}

}  // namespace quire::search

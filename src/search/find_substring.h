#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire::search {

// A skip-table scan for one pattern: it moves up to the pattern's length at
// a time. The table is built once, so a search over many lines pays for it
// once.
class SubstringFinder {
 public:
  explicit SubstringFinder(std::string_view pattern);

  // Position (from 1) of the leftmost occurrence of the pattern in text,
  // byte for byte; 0 when there is none or either is empty.
  int Find(std::string_view text) const;

 private:
  std::string pattern_;
  // shift[b]: how far the text may move on when byte b stands under the
  // pattern's last byte. Patterns are at most 255 bytes, so a byte holds it.
  std::array<uint8_t, 256> shift_{};
};

// The same for a single search.
int FindSubstring(std::string_view pattern, std::string_view text);

// Where `pattern` first occurs in `text`, byte for byte, from 0; npos when
// it does not or is empty. Of any length, and with nothing to build per
// pattern: it looks at eight places at a time for the pattern's first and
// last bytes, so that a scan of many short lines costs little per line.
std::size_t FindBytes(std::string_view text, std::string_view pattern);

// The same, where `text` is followed in memory by at least
// FindBytesSlack(pattern) zero bytes, which no pattern byte is: the eight
// places at a time then go on to the end, with no byte-by-byte tail.
std::size_t FindBytesInPadded(std::string_view text, std::string_view pattern);
constexpr std::size_t FindBytesSlack(std::string_view pattern) { return pattern.size() + 8; }

}  // namespace quire::search

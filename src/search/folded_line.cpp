#include "search/folded_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/unicode.h"
#include "base/utf8.h"
#include "manuscript/unbounded.h"

namespace quire::search {

namespace {

namespace ub = manuscript::unbounded;

constexpr std::size_t kTabBlanks = 8;  // as PlainLine gives a tab

bool IsPrintableAscii(char c) {
  return static_cast<uint8_t>(static_cast<uint8_t>(c) - 0x20) < 0x5F;
}

// Lower-cases ASCII letters in place; written without a branch so that the
// compiler does it many bytes at a time, since most text is such runs.
void LowerAscii(char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    const bool upper = static_cast<uint8_t>(b - 'A') < 26;
    s[i] = static_cast<char>(b | (upper ? 0x20 : 0));
  }
}

}  // namespace

void FoldedLineMatcher::SetText(std::string_view text) { text_ = base::CaseFold(text); }

const std::string& FoldedLineMatcher::Fold(std::string_view line) {
  folded_.clear();
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t run = at;
    while (at < line.size() && IsPrintableAscii(line[at])) ++at;
    if (at > run) {
      const std::size_t old = folded_.size();
      folded_.append(line, run, at - run);
      LowerAscii(folded_.data() + old, at - run);
      continue;
    }
    const auto b = static_cast<uint8_t>(line[at]);
    if (b == ub::kTabByte) {
      folded_.append(kTabBlanks, ' ');
      ++at;
    } else if (b < 0x20) {
      ++at;  // a style code or the section mark: no character
    } else {
      base::AppendCaseFold(folded_, base::DecodeUtf8At(line, at));
    }
  }
  return folded_;
}

std::optional<PlainRange> FoldedLineMatcher::Find(std::string_view line) {
  if (text_.empty()) return std::nullopt;
  Fold(line);
  const void* hit = memmem(folded_.data(), folded_.size(), text_.data(), text_.size());
  if (hit == nullptr) return std::nullopt;
  const auto from = static_cast<std::size_t>(static_cast<const char*>(hit) - folded_.data());
  return PlainRangeOf(line, from, from + text_.size());
}

// Walks the line again, beside its fold: each character's plain bytes and
// the bytes of its fold, until the fold passes `to`.
PlainRange FoldedLineMatcher::PlainRangeOf(std::string_view line, std::size_t from,
                                           std::size_t to) {
  std::size_t plain = 0, folded = 0;  // where the piece at `at` starts in each
  std::optional<std::size_t> first;
  std::size_t end = 0;
  const auto cover = [&](std::size_t plain_from, std::size_t plain_to) {
    if (!first) first = plain_from;
    end = plain_to;
  };
  for (std::size_t at = 0; at < line.size() && folded < to;) {
    const auto b = static_cast<uint8_t>(line[at]);
    if (b == ub::kTabByte) {
      // Each blank folds to itself: the ones inside the match are covered.
      const std::size_t lo = std::max(from, folded), hi = std::min(to, folded + kTabBlanks);
      if (lo < hi) cover(plain + (lo - folded), plain + (hi - folded));
      plain += kTabBlanks;
      folded += kTabBlanks;
      ++at;
      continue;
    }
    if (b < 0x20) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    character_.clear();
    base::AppendCaseFold(character_, base::DecodeUtf8At(line, at));
    const std::size_t length = at - start;
    if (folded + character_.size() > from) cover(plain, plain + length);
    plain += length;
    folded += character_.size();
  }
  return PlainRange{first.value_or(0), end - first.value_or(0)};
}

}  // namespace quire::search

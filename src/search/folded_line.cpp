#include "search/folded_line.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/unicode.h"
#include "base/utf8.h"
#include "manuscript/unbounded.h"
#include "search/find_substring.h"

namespace quire::search {

namespace {

namespace ub = manuscript::unbounded;

constexpr std::size_t kTabBlanks = 8;  // as PlainLine gives a tab

// ASCII from the blank on: none of it is a code of a line, and it folds
// byte for byte.
bool IsPlainAscii(char c) { return static_cast<uint8_t>(static_cast<uint8_t>(c) - 0x20) < 0x60; }

// Eight bytes lower-cased, and in `other` and `del` the top bit of each
// byte that is no plain ASCII or is 0x7F. The sums stay inside each byte,
// whose top bit then tells the test of its low seven.
uint64_t LowerWord(uint64_t word, uint64_t& other, uint64_t& del) {
  constexpr uint64_t kOnes = 0x0101010101010101, kTops = kOnes * 0x80;
  const uint64_t low = word & ~kTops;
  const uint64_t ascii = ~word & kTops;
  other |= (ascii & (low + kOnes * (0x80 - 0x20))) ^ kTops;
  del |= ascii & (low + kOnes) & kTops;
  const uint64_t from_a = low + kOnes * (0x80 - 'A');
  const uint64_t past_z = low + kOnes * (0x80 - 'Z' - 1);
  return word | (ascii & from_a & ~past_z & kTops) >> 2;
}

char LowerByte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return static_cast<char>(b | (static_cast<uint8_t>(b - 'A') < 26 ? 0x20 : 0));
}

// `in` lower-cased into `out` (as long), and whether every byte was
// plain ASCII, which folds so and no other way; `printable` also says
// whether none was 0x7F, which no line holds. Most lines of most texts are
// such and a search reads every line, so eight bytes are taken at a time.
bool LowerPlainAscii(const char* in, char* out, std::size_t n, bool* printable = nullptr) {
  constexpr uint64_t kTops = 0x8080808080808080;
  uint64_t other = 0, del = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, in + i, 8);
    word = LowerWord(word, other, del);
    std::memcpy(out + i, &word, 8);
  }
  for (; i < n; ++i) {
    other |= IsPlainAscii(in[i]) ? 0 : kTops;
    del |= static_cast<uint8_t>(in[i]) == 0x7F ? kTops : 0;
    out[i] = LowerByte(in[i]);
  }
  if (printable != nullptr) *printable = other == 0 && del == 0;
  return other == 0;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

}  // namespace

void FoldedLineMatcher::SetText(std::string_view text) {
  text_ = base::CaseFold(text);
  ascii_text_ = text_.size() >= 2 && IsAscii(text_);
}

// A line of printable ASCII folds byte for byte to its lower case, so the
// text is looked for in the line itself, eight places at a time, with no
// fold written: the search of a Latin text reads each byte once. Gives
// nothing when the line is not all printable ASCII; then Fold takes it.
std::optional<std::size_t> FoldedLineMatcher::FindInPrintable(std::string_view line) {
  constexpr uint64_t kOnes = 0x0101010101010101, kTops = kOnes * 0x80;
  const std::size_t m = text_.size(), n = line.size();
  const char* h = line.data();
  const uint64_t first = kOnes * static_cast<uint8_t>(text_.front());
  const uint64_t last = kOnes * static_cast<uint8_t>(text_.back());
  const auto zeros = [&](uint64_t x) { return (x - kOnes) & ~x & kTops; };
  const auto matches = [&](std::size_t at) {
    for (std::size_t i = 0; i < m; ++i) {
      if (LowerByte(h[at + i]) != text_[i]) return false;
    }
    return true;
  };
  uint64_t other = 0, del = 0;
  std::size_t found = std::string_view::npos;
  std::size_t sought = 0;  // the places before it have been looked at
  std::size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t a = 0;
    std::memcpy(&a, h + at, 8);
    a = LowerWord(a, other, del);
    if ((other | del) != 0) return std::nullopt;  // Fold takes the line
    if (found != std::string_view::npos || at + m - 1 + 8 > n) continue;
    uint64_t b = 0, unused = 0;
    std::memcpy(&b, h + at + m - 1, 8);
    b = LowerWord(b, unused, unused);
    for (uint64_t both = zeros(a ^ first) & zeros(b ^ last); both != 0; both &= both - 1) {
      const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(both)) / 8;
      if (matches(candidate)) {
        found = candidate;
        break;
      }
    }
    sought = at + 8;
  }
  for (; at < n; ++at) {
    other |= IsPlainAscii(h[at]) ? 0 : kTops;
    del |= static_cast<uint8_t>(h[at]) == 0x7F ? kTops : 0;
  }
  if ((other | del) != 0) return std::nullopt;
  for (std::size_t c = sought; found == std::string_view::npos && c + m <= n; ++c) {
    if (LowerByte(h[c]) == text_.front() && matches(c)) found = c;
  }
  return found;
}

void FoldedLineMatcher::ReleaseRoom() {
  if (folded_.capacity() > kKeptRoom) std::string().swap(folded_);
}

std::string_view FoldedLineMatcher::Fold(std::string_view line) {
  // Most lines are plain ASCII through and through: folded in one go.
  Reserve(0, line.size());
  if (LowerPlainAscii(line.data(), folded_.data(), line.size(), &last_printable_))
    return {folded_.data(), line.size()};
  std::size_t end = 0;  // of the fold so far
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t run = at;
    while (at < line.size() && IsPlainAscii(line[at])) ++at;
    if (at > run) {
      Reserve(end, at - run);
      LowerPlainAscii(line.data() + run, folded_.data() + end, at - run);
      end += at - run;
      continue;
    }
    const auto b = static_cast<uint8_t>(line[at]);
    if (b == ub::kTabByte) {
      Reserve(end, kTabBlanks);
      std::memset(folded_.data() + end, ' ', kTabBlanks);
      end += kTabBlanks;
      ++at;
    } else if (b < 0x20) {
      ++at;  // a style code or the section mark: no character
    } else {
      end = FoldCharacter(line, at, end);
    }
  }
  return {folded_.data(), end};
}

void FoldedLineMatcher::Reserve(std::size_t end, std::size_t more) {
  // A known fold is copied whole, KnownFold::folded and all.
  const std::size_t wanted = end + std::max(more, sizeof(KnownFold::folded));
  if (folded_.size() < wanted) folded_.resize(std::max(wanted, 2 * folded_.size()));
}

std::size_t FoldedLineMatcher::FoldCharacter(std::string_view line, std::size_t& at,
                                             std::size_t end) {
  // The bytes a lead byte begins: a key to the folds met before, which a
  // checked line's characters always fill.
  const auto lead = static_cast<uint8_t>(line[at]);
  const std::size_t length = std::min<std::size_t>(lead >= 0xF0   ? 4
                                                   : lead >= 0xE0 ? 3
                                                                  : 2,
                                                   line.size() - at);
  uint32_t bytes = 0;
  for (std::size_t i = 0; i < length; ++i) {
    bytes |= uint32_t{static_cast<uint8_t>(line[at + i])} << (8 * i);
  }
  Reserve(end, 0);
  KnownFold& fold = folds_[(bytes * 2654435761u) >> 20 & (kFolds - 1)];
  if (fold.bytes == bytes) {
    std::memcpy(folded_.data() + end, fold.folded.data(), fold.folded.size());
    at += length;
    return end + fold.length;
  }
  const std::size_t start = at;
  character_.clear();
  base::AppendCaseFold(character_, base::DecodeUtf8At(line, at));
  Reserve(end, character_.size());
  std::memcpy(folded_.data() + end, character_.data(), character_.size());
  // Only a whole character is kept, never a byte that began none.
  if (at - start == length && character_.size() <= fold.folded.size()) {
    fold.bytes = bytes;
    fold.length = static_cast<uint8_t>(character_.size());
    std::memcpy(fold.folded.data(), character_.data(), character_.size());
  }
  return end + character_.size();
}

std::optional<PlainRange> FoldedLineMatcher::Find(std::string_view line) {
  if (text_.empty()) {
    last_printable_ = false;
    return std::nullopt;
  }
  if (ascii_text_) {
    if (const std::optional<std::size_t> from = FindInPrintable(line)) {
      last_printable_ = true;
      if (*from == std::string_view::npos) return std::nullopt;
      return PlainRange{*from, text_.size()};
    }
  }
  // Zeros after the fold let the search take eight places at a time to
  // the end of the line.
  const std::size_t length = Fold(line).size();
  const std::size_t slack = FindBytesSlack(text_);
  Reserve(length, slack);
  std::memset(folded_.data() + length, 0, slack);
  const std::size_t from = FindBytesInPadded({folded_.data(), length}, text_);
  if (from == std::string_view::npos) return std::nullopt;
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

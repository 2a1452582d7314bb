#include "bind/packer.h"

#include <array>
#include <cstdint>
#include <vector>

#include "manuscript/line_decoder.h"

namespace quire::bind {

namespace {

using manuscript::kFirstToken;
using manuscript::kLiteralLineMark;
using manuscript::kTabByte;
using manuscript::TokenDictionary;

constexpr std::string_view kEightBlanks = "        ";

// The tokens by their first character, so that each place of a text is
// held against the few that can start there rather than all 128.
struct TokensByFirst {
  std::array<std::vector<uint8_t>, 256> tokens;  // indices into TokenDictionary
  TokensByFirst() {
    for (std::size_t k = 0; k < TokenDictionary.size(); ++k) {
      tokens[static_cast<uint8_t>(TokenDictionary[k][0])].push_back(static_cast<uint8_t>(k));
    }
  }
};

const TokensByFirst& TokenIndex() {
  static const TokensByFirst index;
  return index;
}

struct Step {
  std::size_t length = 1;  // characters of the text it covers
  uint8_t byte = 0;        // what is stored for them
};

// Fewest stored bytes for every suffix of the text, choosing among all
// matches at each position. A longest match is not optimal: " all " is
// " " + "all " (2 bytes), but the longest first match " a" leaves "ll " (4).
std::string Pack(std::string_view text, bool tokens) {
  const TokensByFirst& index = TokenIndex();
  const std::size_t n = text.size();
  std::vector<std::size_t> cost(n + 1, 0);
  std::vector<Step> step(n + 1);
  for (std::size_t i = n; i-- > 0;) {
    Step best{1, static_cast<uint8_t>(text[i])};
    std::size_t best_cost = 1 + cost[i + 1];
    const auto consider = [&](std::size_t length, uint8_t byte) {
      if (1 + cost[i + length] < best_cost) {
        best_cost = 1 + cost[i + length];
        best = {length, byte};
      }
    };
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(kEightBlanks)) consider(kEightBlanks.size(), kTabByte);
    if (tokens) {
      for (const uint8_t k : index.tokens[static_cast<uint8_t>(text[i])]) {
        if (rest.starts_with(TokenDictionary[k]))
          consider(TokenDictionary[k].size(), static_cast<uint8_t>(kFirstToken + k));
      }
    }
    cost[i] = best_cost;
    step[i] = best;
  }
  std::string out;
  out.reserve(cost[0]);
  for (std::size_t i = 0; i < n; i += step[i].length)
    out.push_back(static_cast<char>(step[i].byte));
  return out;
}

}  // namespace

bool NeedsLiteralLine(std::string_view text) {
  if (!text.empty() && static_cast<uint8_t>(text[0]) == kLiteralLineMark) return true;
  for (char c : text)
    if (static_cast<uint8_t>(c) >= kFirstToken) return true;
  return false;
}

std::string PackLine(std::string_view text, bool packed) {
  if (!packed) return Pack(text, false);
  if (NeedsLiteralLine(text)) return static_cast<char>(kLiteralLineMark) + Pack(text, false);
  return Pack(text, true);
}

}  // namespace quire::bind

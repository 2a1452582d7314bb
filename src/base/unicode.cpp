#include "base/unicode.h"

#include <utf8proc.h>

#include <array>

#include "base/utf8.h"

namespace quire::base {

namespace {

constexpr char32_t kZeroWidthJoiner = U'\u200D';

bool IsRegionalIndicator(char32_t ch) { return ch >= 0x1F1E6 && ch <= 0x1F1FF; }

// Unicode's Emoji_Modifier characters, the five skin tones: a block that
// the standard fixes, not a table of ours.
bool IsEmojiModifier(char32_t ch) { return ch >= 0x1F3FB && ch <= 0x1F3FF; }

bool IsVariationSelector(char32_t ch) {
  return (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF);
}

utf8proc_category_t CategoryOf(char32_t ch) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(ch));
}

bool IsMark(char32_t ch) { return IsNonspacingMark(ch) || IsSpacingMark(ch); }

// Whether a terminal that places characters one by one starts a new cell
// at `text[at]`, inside a grapheme cluster.
bool StartsOwnCell(std::u32string_view text, std::size_t at) {
  const char32_t ch = text[at];
  if (ch < 0x300) return false;
  if (IsEmojiModifier(ch) || IsSpacingMark(ch)) return true;
  return text[at - 1] == kZeroWidthJoiner && CharWidth(ch) == 2;
}

}  // namespace

bool IsControlOrInvalid(char32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return true;
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

int CharWidth(char32_t ch) {
  if (IsControlOrInvalid(ch)) return -1;
  // The common case without a look-up: ASCII and Latin-1 take one column.
  if (ch < 0x300) return 1;
  const auto code = static_cast<utf8proc_int32_t>(ch);
  // utf8proc gives regional indicators 1 each; a lone one is shown so.
  return utf8proc_charwidth(code);
}

bool IsGraphemeBreak(GraphemeState& state, char32_t before, char32_t after) {
  return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(before),
                                          static_cast<utf8proc_int32_t>(after), &state.state);
}

std::size_t GraphemeEnd(std::u32string_view text, std::size_t at) {
  GraphemeState state;
  std::size_t end = at + 1;
  while (end < text.size() && !IsGraphemeBreak(state, text[end - 1], text[end])) ++end;
  return end;
}

std::size_t CellClusterEnd(std::u32string_view text, std::size_t at) {
  const std::size_t end = GraphemeEnd(text, at);
  for (std::size_t k = at + 1; k < end; ++k) {
    if (StartsOwnCell(text, k)) return k;
  }
  return end;
}

bool IsSpacingMark(char32_t ch) { return ch >= 0x300 && CategoryOf(ch) == UTF8PROC_CATEGORY_MC; }

bool IsNonspacingMark(char32_t ch) {
  if (ch < 0x300) return false;
  const utf8proc_category_t category = CategoryOf(ch);
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
}

int ClusterWidth(std::u32string_view cluster) {
  if (cluster.empty()) return 0;
  const char32_t first = cluster.front();
  if (IsControlOrInvalid(first)) return -1;
  if (IsMark(first)) return 1;
  if (cluster.size() >= 2 && IsRegionalIndicator(first) && IsRegionalIndicator(cluster[1])) {
    return 2;
  }
  const int width = CharWidth(first);
  return width == 0 ? 1 : width;
}

bool WidthVaries(std::u32string_view cluster) {
  for (const char32_t ch : cluster) {
    if (ch < 0x300) continue;
    if (ch == kZeroWidthJoiner || IsVariationSelector(ch) || IsEmojiModifier(ch) ||
        IsRegionalIndicator(ch) || IsSpacingMark(ch)) {
      return true;
    }
  }
  return false;
}

std::string CaseFold(std::string_view text) {
  // Through the one decoder, so that bad bytes read as they do elsewhere
  // and utf8proc sees valid characters only.
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) AppendCaseFold(folded, DecodeUtf8At(text, at));
  return folded;
}

void AppendCaseFold(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch);
    return;
  }
  // Full case folding gives at most three characters; utf8proc writes
  // nothing beyond the buffer and says how many it would need.
  std::array<utf8proc_int32_t, 8> folded{};
  int boundclass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(ch), folded.data(),
      static_cast<utf8proc_ssize_t>(folded.size()), UTF8PROC_CASEFOLD, &boundclass);
  if (n < 1 || n > static_cast<utf8proc_ssize_t>(folded.size())) {
    AppendUtf8(out, ch);
    return;
  }
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    AppendUtf8(out, static_cast<char32_t>(folded[static_cast<std::size_t>(i)]));
  }
}

}  // namespace quire::base

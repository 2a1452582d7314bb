#include "base/unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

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
  // and utf8proc sees valid UTF-8 only.
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) AppendUtf8(valid, DecodeUtf8At(text, at));
  utf8proc_uint8_t* folded = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                   static_cast<utf8proc_ssize_t>(valid.size()), &folded,
                   static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  if (n < 0) return valid;  // out of memory: the text unfolded
  return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
}

}  // namespace quire::base

#include "base/unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "base/utf8.h"

namespace quire::base {

namespace {

constexpr char32_t kEmojiPresentation = U'\uFE0F';

bool IsRegionalIndicator(char32_t ch) { return ch >= 0x1F1E6 && ch <= 0x1F1FF; }

bool IsMark(utf8proc_category_t category) {
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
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

int ClusterWidth(std::u32string_view cluster) {
  if (cluster.empty()) return 0;
  const char32_t first = cluster.front();
  if (IsControlOrInvalid(first)) return -1;
  if (IsMark(utf8proc_category(static_cast<utf8proc_int32_t>(first)))) return 1;
  if (cluster.size() >= 2 && IsRegionalIndicator(first) && IsRegionalIndicator(cluster[1])) {
    return 2;
  }
  const int width = CharWidth(first);
  if (width == 1 && cluster.size() >= 2 && cluster[1] == kEmojiPresentation && first >= 0x80) {
    return 2;
  }
  return width == 0 ? 1 : width;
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

#include "manuscript/line_decoder.h"

#include <algorithm>
#include <cstring>

namespace quire::manuscript {

namespace {

using namespace std::string_view_literals;

// Blanks at either end belong to the entries: " the " and " the" are
// different tokens.
// Laid out by hand: eight tokens a line, under the code of the first.
// clang-format off
constexpr std::array<std::string_view, 128> kDictionary = {
    // 127
    " will "sv, " your "sv, " have "sv, " that "sv, ", and "sv, " the "sv, " you "sv, " and "sv,
    // 135
    " are "sv, "thing"sv, " with"sv, ".  Th"sv, "ation"sv, " not "sv, " for "sv, "s of "sv,
    // 143
    " life"sv, " from"sv, "e of "sv, "e to "sv, " this"sv, "here "sv, "other"sv, "they "sv,
    // 151
    " the"sv, " to "sv, "    "sv, " is "sv, "ing "sv, " of "sv, "tion"sv, " it "sv,
    // 159
    " you"sv, " in "sv, "ever"sv, " can"sv, " con"sv, "ough"sv, ".  I"sv, "come"sv,
    // 167
    "ment"sv, "ence"sv, "can "sv, "all "sv, "time"sv, "ther"sv, " wor"sv, " but"sv,
    // 175
    ".  "sv, " be"sv, "   "sv, "ing"sv, "ly "sv, " a "sv, " wh"sv, "rea"sv,
    // 183
    " in"sv, "ent"sv, "ter"sv, "ind"sv, "he "sv, " re"sv, "and"sv, "for"sv,
    // 191
    "re "sv, " ma"sv, " an"sv, " we"sv, "ed "sv, " th"sv, "ist"sv, " of"sv,
    // 199
    " is"sv, "en "sv, "our"sv, "ess"sv, "ear"sv, "one"sv, " to"sv, " on"sv,
    // 207
    "all"sv, "ity"sv, "ust"sv, "ive"sv, " it"sv, "se "sv, "s "sv, "re"sv,
    // 215
    "at"sv, "in"sv, "es"sv, "er"sv, "se"sv, " a"sv, "an"sv, "e "sv,
    // 223
    "ou"sv, "th"sv, "on"sv, " s"sv, "de"sv, "ch"sv, "t "sv, "en"sv,
    // 231
    "is"sv, "ar"sv, "or"sv, "al"sv, "ow"sv, "no"sv, "  "sv, ", "sv,
    // 239
    "le"sv, "il"sv, "li"sv, "ay"sv, "om"sv, "tr"sv, "y "sv, "ld"sv,
    // 247
    "as"sv, "ir"sv, "it"sv, "ce"sv, " m"sv, "ed"sv, "to"sv, "us"sv,
};
// clang-format on

// The entry lengths fall in fixed bands of token bytes; a slip in the table
// above would shift every later token.
constexpr bool DictionaryLengthsHold() {
  for (int k = 0; k < 128; ++k) {
    const int token = 127 + k;
    const std::size_t want = token <= 131   ? 6
                             : token <= 150 ? 5
                             : token <= 174 ? 4
                             : token <= 212 ? 3
                                            : 2;
    if (kDictionary[static_cast<std::size_t>(k)].size() != want) return false;
  }
  return true;
}
static_assert(DictionaryLengthsHold());

constexpr std::string_view kTabText = "        ";

}  // namespace

const std::array<std::string_view, 128> TokenDictionary = kDictionary;

LineWalker::LineWalker(const Manuscript& m, int n) : bytes_(m.LineBytes(n)) {
  const bool packed = m.DictionaryPacked() != 0;
  literal_ = packed && !bytes_.empty() && bytes_[0] == kLiteralLineMark;
  expand_ = packed && !literal_;
  pos_ = literal_ ? 1 : 0;
}

bool LineWalker::Next(Element& e) {
  if (pos_ >= bytes_.size()) return false;
  const uint8_t b = bytes_[pos_++];
  e.byte = b;
  e.text = {};
  if (b == kTabByte) {
    e.kind = ElementKind::Tab;
    e.width = 8;
  } else if (expand_ && b >= kFirstToken && b <= kLastToken) {
    e.kind = ElementKind::Token;
    e.text = kDictionary[b - kFirstToken];
    e.width = static_cast<int>(e.text.size());
  } else if (IsStyleCode(b)) {
    e.kind = ElementKind::Style;
    e.width = 0;
  } else if (b == kSectionMark) {
    e.kind = ElementKind::SectionMark;
    e.width = 0;
  } else {
    e.kind = ElementKind::Character;
    e.width = 1;
  }
  return true;
}

// Each entry in eight bytes, blank-padded, so a token is copied with one
// fixed-size move; the length says how many of them count.
struct PaddedEntry {
  char text[8];
  uint8_t length;
};

constexpr std::array<PaddedEntry, 128> PadEntries() {
  std::array<PaddedEntry, 128> padded{};
  for (std::size_t k = 0; k < padded.size(); ++k) {
    for (char& c : padded[k].text) c = ' ';
    for (std::size_t i = 0; i < kDictionary[k].size(); ++i) padded[k].text[i] = kDictionary[k][i];
    padded[k].length = static_cast<uint8_t>(kDictionary[k].size());
  }
  return padded;
}

constexpr std::array<PaddedEntry, 128> kPaddedDictionary = PadEntries();

// One pass from the line's first byte to its carriage return (or the end of
// the text area): the search decodes every line of the manuscript this way.
std::size_t PlainLine(const Manuscript& m, int n, bool keep_styles,
                      std::array<char, kPlainLineBuffer>& buffer) {
  if (n < 1 || n > m.LineCount() || n > kMaxLines) return 0;
  const std::span<const uint8_t, kTextSize> text = m.text();
  std::size_t pos = m.LineIndex(n);
  if (pos >= kTextSize) return 0;
  const bool packed = m.DictionaryPacked() != 0;
  const bool literal = packed && text[pos] == kLiteralLineMark;
  const bool expand = packed && !literal;
  if (literal) ++pos;

  char* out = buffer.data();
  std::size_t length = 0;
  while (pos < kTextSize && length < kMaxPlainLine) {
    const uint8_t b = text[pos++];
    if (b == kCarriageReturn) break;
    if (b == kTabByte) {
      std::memcpy(out + length, kTabText.data(), 8);
      length += 8;
    } else if (expand && b >= kFirstToken && b <= kLastToken) {
      const PaddedEntry& entry = kPaddedDictionary[b - kFirstToken];
      std::memcpy(out + length, entry.text, 8);
      length += entry.length;
    } else if (!IsStyleCode(b) || keep_styles) {
      out[length++] = static_cast<char>(b);
    }
  }
  return std::min<std::size_t>(length, kMaxPlainLine);
}

void PlainLine(const Manuscript& m, int n, bool keep_styles, std::string& out) {
  std::array<char, kPlainLineBuffer> buffer;
  out.assign(buffer.data(), PlainLine(m, n, keep_styles, buffer));
}

std::string PlainLine(const Manuscript& m, int n, bool keep_styles) {
  std::string out;
  PlainLine(m, n, keep_styles, out);
  return out;
}

}  // namespace quire::manuscript

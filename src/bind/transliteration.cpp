#include "bind/transliteration.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

namespace m = quire::manuscript;

namespace {

// Our own stand-ins, checked before ICU: for the glyphs whose codes a stored
// line reads as control codes, and where ICU has no answer or one that
// reads worse than this. Sorted by character.
constexpr std::pair<char32_t, std::u32string_view> kStandIns[] = {
    {U'\u00D7', U"x"},       // × multiplication sign
    {U'\u03BC', U"\u00B5"},  // μ Greek mu: the micro sign that code page 437 has
    {U'\u2014', U"--"},      // — em dash
    {U'\u2015', U"--"},      // ― horizontal bar
    {U'\u20AC', U"EUR"},     // €
    {U'\u2122', U"TM"},      // ™
    {U'\u2126', U"\u03A9"},  // Ω ohm sign
    {U'\u21D0', U"<="},      // ⇐
    {U'\u21D2', U"=>"},      // ⇒
    {U'\u21D4', U"<=>"},     // ⇔
    {U'\u2211', U"\u03A3"},  // ∑ n-ary sum
    {U'\u2260', U"!="},      // ≠
    {U'\u22C5', U"\u00B7"},  // ⋅ dot operator
    {U'\u2501', U"\u2550"},  // ━ heavy lines as double ones
    {U'\u2503', U"\u2551"},  // ┃
    {U'\u2504', U"\u2500"},  // ┄ dashed lines as whole ones
    {U'\u2506', U"\u2502"},  // ┆
    {U'\u2508', U"\u2500"},  // ┈
    {U'\u250A', U"\u2502"},  // ┊
    {U'\u250F', U"\u2554"},  // ┏
    {U'\u2513', U"\u2557"},  // ┓
    {U'\u2517', U"\u255A"},  // ┗
    {U'\u251B', U"\u255D"},  // ┛
    {U'\u2523', U"\u2560"},  // ┣
    {U'\u252B', U"\u2563"},  // ┫
    {U'\u2533', U"\u2566"},  // ┳
    {U'\u253B', U"\u2569"},  // ┻
    {U'\u254B', U"\u256C"},  // ╋
    {U'\u254C', U"\u2500"},  // ╌
    {U'\u254E', U"\u2502"},  // ╎
    {U'\u256D', U"\u250C"},  // ╭ rounded corners as square ones
    {U'\u256E', U"\u2510"},  // ╮
    {U'\u256F', U"\u2518"},  // ╯
    {U'\u2570', U"\u2514"},  // ╰
    {U'\u25AA', U"\u25A0"},  // ▪ small black square
    {U'\u25B6', U"\u2192"},  // ▶ as ► would be
    {U'\u25BA', U"\u2192"},  // ► code 16, italic on in a line
    {U'\u25C0', U"\u2190"},  // ◀ as ◄ would be
    {U'\u25C4', U"\u2190"},  // ◄ code 17, italic off
    {U'\u25CB', U"o"},       // ○ code 9, the tab in a line
    {U'\u25CF', U"\u2022"},  // ● black circle as the bullet
    {U'\u25E6', U"o"},       // ◦ white bullet
    {U'\u2605', U"*"},       // ★
    {U'\u2606', U"*"},       // ☆
    {U'\u2660', U"S"},       // ♠ code 6, bold on: the suits ASCII cannot draw
    {U'\u2663', U"C"},       // ♣ code 5, bold off:  by their letters in card notation
    {U'\u2665', U"<3"},      // ♥ code 3, underline on: the heart as ASCII draws it
    {U'\u2666', U"<>"},      // ♦ code 4, underline off: the diamond likewise
    {U'\u266A', U"\u266B"},  // ♪ code 13, the line end: the double note
    {U'\u2705', U"\u221A"},  // ✅ ticks as the root sign
    {U'\u2713', U"\u221A"},  // ✓
    {U'\u2714', U"\u221A"},  // ✔
    {U'\u2717', U"x"},       // ✗
    {U'\u2718', U"x"},       // ✘
    {U'\u274C', U"x"},       // ❌
};

constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kStandIns); ++i)
    if (kStandIns[i - 1].first >= kStandIns[i].first) return false;
  return true;
}
static_assert(Sorted(), "kStandIns must be sorted by character, without repeats");

const std::u32string_view* StandIn(char32_t ch) {
  const auto it =
      std::lower_bound(std::begin(kStandIns), std::end(kStandIns), ch,
                       [](const auto& entry, char32_t value) { return entry.first < value; });
  return it != std::end(kStandIns) && it->first == ch ? &it->second : nullptr;
}

// Latin first: Cyrillic by the BGN system (Zh, Shch, as English texts write
// Russian names), everything else by ICU's default for its script, then
// accents dropped and ligatures split. (A filter that opened the chain
// would filter all of it: Null goes first.)
constexpr const char* kIcuRules = "Null; [:Cyrillic:] Russian-Latin/BGN; Any-Latin; Latin-ASCII";

std::u32string Utf32(const icu::UnicodeString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length();) {
    const UChar32 ch = s.char32At(i);
    out.push_back(static_cast<char32_t>(ch));
    i += U16_LENGTH(ch);
  }
  return out;
}

// A character ICU gave, as the reader can show it; empty when it cannot.
std::u32string Showable(char32_t ch) {
  if (ShownAsItIs(ch)) return std::u32string(1, ch);
  if (ch == U'~') return std::u32string(1, kTildeStandIn);
  if (const std::u32string_view* s = StandIn(ch)) return std::u32string(*s);
  return {};
}

}  // namespace

struct Transliterator::Icu {
  std::unique_ptr<icu::Transliterator> rules;
};

bool IsReservedCode(uint8_t code) {
  return code == 0 || code == m::kTabByte || code == m::kCarriageReturn ||
         code == m::kSectionMark || m::IsStyleCode(code);
}

bool ShownAsItIs(char32_t ch) {
  const std::optional<uint8_t> code = base::UnicodeToCp437(ch);
  return code && !IsReservedCode(*code);
}

bool IsGreekLetter(char32_t ch) {
  UErrorCode status = U_ZERO_ERROR;
  return u_isalpha(static_cast<UChar32>(ch)) &&
         uscript_getScript(static_cast<UChar32>(ch), &status) == USCRIPT_GREEK;
}

bool IsCombiningMark(char32_t ch) {
  const int8_t type = u_charType(static_cast<UChar32>(ch));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

char32_t Compose(char32_t base, char32_t mark) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return 0;
  const UChar32 composed = nfc->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

bool IsLowercaseLetter(char32_t ch) { return u_islower(static_cast<UChar32>(ch)); }

std::string CharacterName(char32_t ch) {
  char name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_charName(static_cast<UChar32>(ch), U_EXTENDED_CHAR_NAME, name,
                                    static_cast<int32_t>(sizeof name), &status);
  if (U_FAILURE(status) || length <= 0) return "";
  return std::string(name, static_cast<std::size_t>(std::min<int32_t>(length, sizeof name - 1)));
}

std::size_t StoredColumns(char32_t ch, Transliterator& transliterator) {
  if (ch < 0xA0 || ShownAsItIs(ch) || IsGreekLetter(ch)) return 1;
  return std::max<std::size_t>(1, transliterator.Replace(ch).text.size());
}

Transliterator::Transliterator() = default;
Transliterator::~Transliterator() = default;

const Replacement& Transliterator::Replace(char32_t ch) {
  auto it = known_.find(ch);
  if (it == known_.end()) it = known_.emplace(ch, Find(ch)).first;
  return it->second;
}

Replacement Transliterator::Find(char32_t ch) {
  if (ch == U'~') return {std::u32string(1, kTildeStandIn), ReplacementKind::kShown};
  if (const std::u32string_view* s = StandIn(ch)) {
    return {std::u32string(*s), ReplacementKind::kShown};
  }
  const UChar32 c = static_cast<UChar32>(ch);
  switch (u_charType(c)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return {U" ", ReplacementKind::kBlank};
    case U_FORMAT_CHAR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK: return {U"", ReplacementKind::kLeftOut};
    default: break;
  }
  UErrorCode status = U_ZERO_ERROR;
  // A Latin letter with accents that code page 437 lacks becomes the
  // nearest one it has: its accents dropped from the last (ế to ê, ő to o).
  if (uscript_getScript(c, &status) == USCRIPT_LATIN) {
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString parts;
    if (U_SUCCESS(status) && nfd->getDecomposition(c, parts)) {
      for (int32_t keep = parts.length() - 1; keep > 0; --keep) {
        const icu::UnicodeString nearest =
            nfc->normalize(icu::UnicodeString(parts, 0, keep), status);
        if (U_FAILURE(status)) break;
        if (nearest.countChar32() == 1 && ShownAsItIs(static_cast<char32_t>(nearest.char32At(0))))
          return {std::u32string(1, static_cast<char32_t>(nearest.char32At(0))),
                  ReplacementKind::kShown};
      }
    }
  }
  return FromIcu(ch);
}

Replacement Transliterator::FromIcu(char32_t ch) {
  const Replacement none{U"?", ReplacementKind::kNoForm};
  if (!icu_tried_) {
    icu_tried_ = true;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> rules(
        icu::Transliterator::createInstance(kIcuRules, UTRANS_FORWARD, status));
    if (U_SUCCESS(status) && rules) icu_ = std::make_unique<Icu>(Icu{std::move(rules)});
  }
  if (!icu_) return none;
  icu::UnicodeString s(static_cast<UChar32>(ch));
  icu_->rules->transliterate(s);
  const std::u32string latin = Utf32(s);
  if (latin.empty() || latin == std::u32string(1, ch)) return none;
  std::u32string shown;
  for (char32_t c : latin) {
    const std::u32string part = Showable(c);
    if (part.empty()) return none;
    shown += part;
  }
  return {shown, ReplacementKind::kShown};
}

}  // namespace quire::bind

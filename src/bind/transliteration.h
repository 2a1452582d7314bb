#pragma once
// What the reader shows for a character it cannot show as it is: one that
// code page 437 lacks, or whose code a stored line reads as something else
// (a style switch, the tab, the line end, the section mark). A few stand-ins
// are our own choice (the table in transliteration.cpp,
// docs/manuscript-format.md lists them); everything else goes to ICU's
// transliterator, letters first to the nearest one code page 437 has.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace quire::bind {

// The stand-in for the tilde, which the reader cannot show in a line: its
// code marks sections inside the stored text. The double wave reads as a
// tilde in a path (~/notes), as "about" in prose (~5 minutes), and is in
// code page 437.
inline constexpr char32_t kTildeStandIn = U'\u2248';

enum class ReplacementKind {
  kShown,    // by the characters of `text`
  kBlank,    // a space of another width: by a blank
  kLeftOut,  // an invisible character: by nothing
  kNoForm,   // by "?"
};

struct Replacement {
  std::u32string text;  // characters code page 437 has, none of them reserved
  ReplacementKind kind = ReplacementKind::kShown;
};

// Codes that a stored line reads as something other than a character: the
// style switches, the tab, the line end, the section mark, and 0, which no
// author means.
bool IsReservedCode(uint8_t code);

// Whether the reader shows `ch` as it is in a stored line: code page 437
// has it and its code means only that character there.
bool ShownAsItIs(char32_t ch);

// Greek letters that code page 437 has (α π Σ ...) are kept standing alone,
// as the signs they are in formulas; in a word of Greek letters that code
// page 437 lacks they are transliterated with the rest.
bool IsGreekLetter(char32_t ch);

// An invisible character that belongs to the one before it (a combining
// accent): `Compose` tries to join them into one that code page 437 has.
bool IsCombiningMark(char32_t ch);
// `base` and `mark` as one character, if Unicode has one for the pair.
char32_t Compose(char32_t base, char32_t mark);

// Uppercase letters: a transliteration of a capital that begins a word
// ("ZH" for Ж) becomes "Zh" before a lowercase letter.
bool IsLowercaseLetter(char32_t ch);

// A name for messages about a character the terminal would not show
// visibly: "ZERO WIDTH SPACE".
std::string CharacterName(char32_t ch);

class Transliterator;

// How many columns `ch` takes in a stored line: one, or as many as the
// characters it is replaced by (at least one, so that a layout keeps a
// place for a character that is left out).
std::size_t StoredColumns(char32_t ch, Transliterator& transliterator);

class Transliterator {
 public:
  Transliterator();
  ~Transliterator();
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The stand-in for `ch`, which the reader cannot show as it is (or which
  // is a Greek letter in a Greek word); the same answer every time.
  const Replacement& Replace(char32_t ch);

 private:
  Replacement Find(char32_t ch);
  Replacement FromIcu(char32_t ch);

  // ICU's transliterator, made at the first character that needs it: most
  // texts need none, and loading its rules takes a noticeable moment.
  struct Icu;
  std::unique_ptr<Icu> icu_;
  bool icu_tried_ = false;
  std::unordered_map<char32_t, Replacement> known_;
};

}  // namespace quire::bind

#pragma once
// What the screen and the search need to know of Unicode characters beyond
// their encoding: the columns a character or a grapheme cluster takes on a
// terminal, where one cluster ends and the next begins, and case folding.
// All of it is utf8proc's data (Unicode's own tables), none made by hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire::base {

// The columns `ch` takes on a terminal: 2 for East Asian wide and full-width
// characters and for emoji shown as emoji, 0 for combining marks and other
// characters that join the one before (zero-width joiner, variation
// selectors), 1 for the rest. A control character (C0, DEL, C1), a
// surrogate or a value beyond U+10FFFF is refused: -1, for the caller to
// show a stand-in, since its bytes would drive the terminal.
int CharWidth(char32_t ch);

// Whether `ch` is refused by CharWidth.
bool IsControlOrInvalid(char32_t ch);

// The state of a walk over grapheme cluster boundaries, started fresh at
// the start of each text.
struct GraphemeState {
  int32_t state = 0;
};

// Whether a cluster boundary lies between `before` and `after`, the walk
// having seen every character up to `before` through `state` (emoji
// sequences and regional indicator pairs need more than the two).
bool IsGraphemeBreak(GraphemeState& state, char32_t before, char32_t after);

// The end of the cluster that starts at `text[at]` (at < text.size()).
std::size_t GraphemeEnd(std::u32string_view text, std::size_t at);

// The end of what one cell shows from `text[at]` (at < text.size()): the
// grapheme cluster, cut where terminals that place characters one by one
// (xterm, tmux, the Linux console, libvterm) give a character inside it
// columns of its own: before an emoji modifier (a skin tone), before an
// emoji that follows a zero-width joiner, and before a spacing mark. Laid
// out so, a line keeps its columns on those terminals; one that joins such
// a cluster draws it narrower, and the screen's writer places the cursor
// anew after it (WidthVaries).
std::size_t CellClusterEnd(std::u32string_view text, std::size_t at);

// The columns a cell's cluster takes: that of its first character, or 2
// where two regional indicators make a flag. An emoji presentation
// selector (U+FE0F) adds none, as those terminals give it none. A cluster
// that starts with a combining mark (nothing before it to join) takes 1: a
// nonspacing mark is drawn on a blank, a spacing one is a column of its
// own; one that starts with a refused character, -1.
int ClusterWidth(std::u32string_view cluster);

// Whether terminals disagree on the columns `cluster` takes, so that the
// cursor's place after it cannot be known: a zero-width joiner, a variation
// selector, an emoji modifier, a spacing mark or a regional indicator in
// it. Nearly every cell is none of these, and this is quick for them.
bool WidthVaries(std::u32string_view cluster);

// Whether `ch` is a nonspacing or enclosing mark: drawn over the character
// before it, it takes no column.
bool IsNonspacingMark(char32_t ch);

// Whether `ch` is a spacing mark (Devanagari's vowel signs among them):
// joined to its base by Unicode's clusters, a column of its own on the
// terminals above.
bool IsSpacingMark(char32_t ch);

// `text` (UTF-8) case-folded, for comparing without regard to case: "Straße"
// and "STRASSE" fold alike. A byte that begins no character becomes
// U+FFFD first, as everywhere else.
std::string CaseFold(std::string_view text);

}  // namespace quire::base

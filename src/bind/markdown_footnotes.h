#pragma once
// Footnotes as GitHub writes them, which md4c does not read: a reference
// "[^label]" in the text, and a definition "[^label]: text" at the start of
// a line, whose text goes on in the lines indented by four after it. md4c
// is given each definition at the top level in its place as a quote of its
// own, without the label and the indentation, so that it reads the note's
// blocks as any others and the text around it as if the definition were
// not there. Out of the tree, the quotes go to the end of the document,
// under a heading of their own, "Notes", as a list numbered [1], [2], ...
// in the order in which the text first refers to each; each reference
// becomes its note's number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bind/markdown_tree.h"

namespace quire::bind::markdown {

struct FootnoteDefinition {
  std::string label;  // as written
  uint32_t origin;    // where its "[^" stands in the input
  uint32_t end;       // past its last line in the input
};

struct Footnotes {
  bool any = false;  // whether the text holds a "[^" at all: else there is nothing to do
  std::vector<FootnoteDefinition> definitions;  // in the order written
  MadeText made;                                // what md4c reads, where there are definitions
};

// The definitions at the top level of input[from..], without those inside
// a fenced code block or an HTML block, which are text there.
Footnotes FindFootnotes(std::string_view input, std::size_t from);

// The notes of `document`, read from footnotes.made (or the input itself
// where there are no definitions), taken out of their places and put at
// its end under a heading "Notes" of `level`; each reference in the runs
// of text `written` as they stand in the input becomes its number. A
// reference to no definition stays as written, with a warning; a note
// never referred to follows the others, with a warning.
void GatherNotes(Node& document, std::string_view input, const Footnotes& footnotes, Spans written,
                 unsigned level, const Warn& warn);

}  // namespace quire::bind::markdown

#pragma once
// The one step from a text read in any format to what a manuscript holds:
// every character brought into code page 437 (kept, or replaced, each
// distinct replacement reported once with its count and first place), the
// header's strings cut to their fields, the reader's limits checked, and a
// default Info box for a text that brings none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "bind/input_text.h"
#include "bind/rendered.h"
#include "bind/transliteration.h"

namespace quire::bind {

struct StoreOptions {
  std::string file;         // names the input in messages
  std::string source_name;  // the input in the default Info box: a file name without directories
  bool strict = false;      // a replaced character is an error, not a warning
  // The format has laid the text out for the width and said itself which
  // lines stand out (Markdown): no warning here about wide lines.
  bool laid_out = false;
};

struct StoreResult {
  std::optional<ManuscriptContent> content;  // empty when there was an error
  // The text's own messages and the storing step's, in the order of the
  // lines they name.
  std::vector<Diagnostic> diagnostics;
  // Why the first character that was replaced could not be stored as it
  // is ("ξ (U+03BE) has no form in code page 437"); empty when none was.
  std::string replaced;
};

// "U+03BE": a character as messages name it.
std::string CodePoint(char32_t ch);

// The default Info box's line of counts: "1,234 lines in 5 sections".
std::string LineCountText(std::size_t lines, std::size_t sections);
inline constexpr std::string_view kInfoClosing = "Press any key to close this box.";

// UTF-8 that quire-bind was given or made up, with no place in the input
// (a --label, a file name): bytes that are no UTF-8 become U+FFFD.
RichText UnplacedText(std::string_view utf8);

// `input` is what the text was read from: the origins of its characters
// are offsets into input.text().
StoreResult Store(const RenderedText& text, const InputText& input, const StoreOptions& options,
                  Transliterator& transliterator);

}  // namespace quire::bind

#pragma once
// Finding a text in a line of the unbounded store whatever its case, over
// all of Unicode: the line's plain text (as manuscript::PlainLine gives it:
// a tab as eight blanks, no style code, no section mark) folded character
// by character (base::AppendCaseFold), against the text folded alike.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quire::search {

// Bytes first..first + length - 1 of a line's plain text, from 0.
struct PlainRange {
  std::size_t first = 0;
  std::size_t length = 0;
  friend bool operator==(const PlainRange&, const PlainRange&) = default;
};

class FoldedLineMatcher {
 public:
  // The text to find, UTF-8; the lines' buffer is kept.
  void SetText(std::string_view text);

  // The leftmost match in `line`, a line's stored bytes as the store's
  // check passed them: the plain bytes of every character that the match
  // covers some of the fold of ("s" in "Straße" covers the whole
  // "ß"), a tab's blanks one by one. Nothing for an empty text. The
  // folded line is kept in a buffer that is reused, so a scan allocates
  // only while lines grow longer than any before.
  std::optional<PlainRange> Find(std::string_view line);

  // The folded text, and `line` folded as Find folds it.
  const std::string& folded_text() const { return text_; }
  const std::string& Fold(std::string_view line);

 private:
  PlainRange PlainRangeOf(std::string_view line, std::size_t from, std::size_t to);

  std::string text_;
  std::string folded_;
  std::string character_;  // one character's fold, while mapping a match back
};

}  // namespace quire::search

#pragma once
// Finding a text in a line of the unbounded store whatever its case, over
// all of Unicode: the line's plain text (as manuscript::PlainLine gives it:
// a tab as eight blanks, no style code, no section mark) folded character
// by character (base::AppendCaseFold), against the text folded alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Gives back the room of the folded line when it has grown past
  // kKeptRoom: a scan keeps it from line to line, but a text of a few
  // long lines would otherwise hold its longest fold on the heap for as
  // long as the reader runs.
  void ReleaseRoom();
  static constexpr std::size_t kKeptRoom = std::size_t{1} << 20;
  std::size_t room() const { return folded_.capacity(); }

  // The folded text, and `line` folded as Find folds it (valid until the
  // next line is folded).
  const std::string& folded_text() const { return text_; }
  std::string_view Fold(std::string_view line);
  // Whether the line last folded was printable ASCII through and through:
  // bytes that need no other check to be a line's.
  bool LastWasPrintableAscii() const { return last_printable_; }

 private:
  PlainRange PlainRangeOf(std::string_view line, std::size_t from, std::size_t to);
  // Where the text first is in a line of printable ASCII (npos: nowhere);
  // nothing for a line that is not one.
  std::optional<std::size_t> FindInPrintable(std::string_view line);

  // Room in folded_ for `more` bytes from `end`, and for a known fold.
  void Reserve(std::size_t end, std::size_t more);
  // Writes the fold of the character at `line[at]`, whose first byte is
  // no ASCII, at folded_[end]; moves `at` past it and gives the fold's end.
  std::size_t FoldCharacter(std::string_view line, std::size_t& at, std::size_t end);

  // The folds of characters met before, by their UTF-8 bytes: a text in
  // any script uses a few characters over and over, and looking each up in
  // Unicode's tables again would cost more than the rest of the search.
  struct KnownFold {
    uint32_t bytes = 0;  // the character's, in memory order; 0 for none
    uint8_t length = 0;
    std::array<char, 15> folded{};  // full folding gives at most 3 characters
  };
  static constexpr std::size_t kFolds = 4096;

  std::string text_;
  bool ascii_text_ = false;  // text_ is ASCII of two bytes or more
  // The fold of the line being matched, from its start; the bytes past it
  // are room, kept from line to line.
  std::string folded_;
  bool last_printable_ = false;
  std::string character_;  // one character's fold
  std::vector<KnownFold> folds_ = std::vector<KnownFold>(kFolds);
};

}  // namespace quire::search

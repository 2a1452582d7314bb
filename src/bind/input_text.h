#pragma once
// The input as every format reads it: the bytes as written, without a byte
// order mark, each byte that is no UTF-8 read as Windows-1252, which such a
// text most often is, and each tab expanded to the next stop of eight
// columns, so that what lines up in the author's editor lines up in the
// reader (whose own tab is eight blanks wherever it stands). Markdown keeps
// its tabs: CommonMark reads them at stops of four where they build the
// blocks, and the layout places what is left of them. An offset into the
// text read leads back to the line and column as written, which messages
// name. The bytes as written are not copied: whoever makes an InputText
// keeps them for as long as it is used. What is read is copied only where
// it differs from them (a tab expanded, a guessed byte, a byte order mark),
// so that a text of a hundred megabytes is held once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/rendered.h"

namespace quire::bind {

inline constexpr int kTabStop = 8;

// A line and column of the input as written, both from 1; the column counts
// characters (a tab is one, and so is a byte that is no UTF-8). Line 0: no
// place.
struct Place {
  int line = 0;
  int column = 0;
};

// Calls `each(line, start)` for every line of `text`: its bytes without the
// line feed and a carriage return before it, and the offset it starts at.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    each(line, static_cast<uint32_t>(pos));
    pos = end + 1;
  }
}

// Whether a tab becomes the blanks to its stop or stays a tab.
enum class Tabs { kExpanded, kAsWritten };

class InputText {
 public:
  explicit InputText(std::string_view written, Tabs tabs = Tabs::kExpanded);

  // What the formats read.
  std::string_view text() const {
    return copied_ ? std::string_view(text_) : written_.substr(from_);
  }

  // Where the byte at `offset` of text() stands as written; a blank that a
  // tab became stands where the tab does. An offset at or past the end names
  // the end of the last line.
  Place PlaceOf(uint32_t offset) const;
  // Its line alone, without counting its column.
  int LineOf(uint32_t offset) const;

  // The first line of the input as written, 1 for an empty input.
  int LineCount() const { return static_cast<int>(line_starts_.size()); }

  // The bytes that were no UTF-8, on how many lines, and the offset in
  // text() of the first of them (kNoOrigin when there was none).
  struct Guessed {
    int bytes = 0;
    int lines = 0;
    uint32_t first = kNoOrigin;
  };
  const Guessed& guessed() const { return guessed_; }

 private:
  // A stretch of text() whose bytes follow those as written one to one, or
  // (whole) what one byte as written became: the blanks of a tab, the UTF-8
  // of a Windows-1252 character; all of them stand where that byte does.
  struct Run {
    uint32_t at;       // offset into text_
    uint32_t written;  // offset into written_
    bool whole;
  };

  // The first character of written_ at or after a multiple of kCheckpoint,
  // and how many characters come before it.
  struct Checkpoint {
    uint32_t at;
    uint32_t characters;
  };

  // Appends what the byte at `i` of written_ became, `read`, as a run of
  // its own.
  void AppendWhole(std::size_t i, std::string_view read);
  std::size_t WrittenOffset(uint32_t offset) const;
  // How many characters of written_ begin before `at`.
  std::size_t CharactersBefore(std::size_t at) const;

  // Characters are counted from checkpoints this far apart, so that a place
  // costs the same on a line of a megabyte as on one of eighty bytes.
  static constexpr std::size_t kCheckpoint = 256;

  // Appends `n` bytes as written, from `i` on.
  void AppendWritten(std::size_t i, std::size_t n);

  std::string_view written_;
  std::size_t from_ = 0;  // past the byte order mark
  // What was read, once it is no longer `written_` from `from_` on as it
  // stands; `read_` bytes of it so far either way.
  std::string text_;
  bool copied_ = false;
  std::size_t read_ = 0;
  std::vector<Run> runs_;
  std::vector<uint32_t> line_starts_;  // offsets into written_
  std::vector<Checkpoint> checkpoints_;
  Guessed guessed_;
};

// The one warning for all the bytes of `input` that were no UTF-8, at the
// first of them, naming `file`; every format gives it.
std::optional<Diagnostic> NoUtf8Warning(const InputText& input, std::string_view file);

// The file name of `path`, without its directories: "dir" for "a/dir/",
// "/" for "/" itself.
std::string BaseName(std::string_view path);

// The characters of `line`, a part of text() that begins at `offset`, each
// with its offset. A character in the block of the style switches becomes
// U+FFFD, so that no input can switch a style unasked. Stops at bytes that
// are no UTF-8 and sets `bad` to their offset (kNoOrigin when all is well).
RichText DecodeLine(std::string_view line, uint32_t offset, uint32_t& bad);

}  // namespace quire::bind

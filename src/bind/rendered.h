#pragma once
// A text made ready for the reader, before it is stored: lines of Unicode
// characters and style switches, the sections with their titles, the label,
// the Info lines and the header's settings. Each input format (Markdown,
// plain text, the manuscript source) is read into one; a single storing
// step then brings every character into code page 437, replacing and
// reporting what the reader cannot show, and checks the reader's limits.
// Each character carries the byte offset in the input it came from, so that
// a message can name its line and column.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"

namespace quire::bind {

// Style switches travel inside the text as code points of their own, in a
// private-use block: kStyleSwitch plus the stored byte (manuscript::kBoldOn
// and the others).
inline constexpr char32_t kStyleSwitch = 0xF700;
constexpr char32_t StyleSwitch(uint8_t code) { return kStyleSwitch + code; }
constexpr bool IsStyleSwitch(char32_t ch) { return ch >= kStyleSwitch && ch < kStyleSwitch + 32; }
constexpr uint8_t StyleCodeOf(char32_t ch) { return static_cast<uint8_t>(ch - kStyleSwitch); }

// A column taken up by the character before it, which the storing step
// shows as more than one (an em dash as "--"): a layout that counts
// characters counts it too, and the storing step leaves it out.
inline constexpr char32_t kWidening = kStyleSwitch + 32;

// Text the reader made itself (a bullet, a frame, an indent) comes from no
// place in the input.
inline constexpr uint32_t kNoOrigin = UINT32_MAX;

struct RichText {
  std::u32string text;
  std::vector<uint32_t> origin;  // one per character of text: its byte offset in the input

  void Append(char32_t ch, uint32_t from = kNoOrigin) {
    text.push_back(ch);
    origin.push_back(from);
  }
  bool empty() const { return text.empty(); }
};

// The lines of a text, held as compactly as a text of a hundred megabytes
// needs: the characters of every line as UTF-8 in one buffer (the style
// switches too, as the code points they are), and their origins in runs.
// Within a run each character stands as many bytes further on in the input
// as the character before it takes in the buffer, which is how the
// characters of a line read as written stand, so that such a line is one
// run; made text (kNoOrigin) is a run of its own, except for a style
// switch within a run, which takes no origin and no part of the count, so
// that a line styled where it is written is one run too. Any origins at all are
// kept exactly, at the cost of a run where they break the rule. A line
// comes back as the RichText it was, read out anew as a value on each
// call: `lines[i].text.begin()` and `lines[i].text.end()` are of two
// copies, so a line used more than once is held in a variable.
class RichLines {
 public:
  // The bytes are kept in blocks of `block_bytes` (a line longer than that
  // in one of its own), which never move once made: the text grows with
  // no copy, and the blocks of the lines stored already can be let go.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  explicit RichLines(std::size_t block_bytes = kBlockBytes) : block_bytes_(block_bytes) {}
  RichLines(std::initializer_list<RichText> lines) {
    for (const RichText& line : lines) push_back(line);
  }

  void push_back(const RichText& line);
  // Room for `lines` lines, as a format that knows them ahead gives.
  void reserve(std::size_t lines, std::size_t /*bytes*/) { lines_.reserve(lines); }
  // The bytes the lines take here: no fewer than they take stored.
  std::size_t ByteSize() const { return byte_size_; }
  // Lets go of the bytes of the lines before line `i`, whole blocks at a
  // time, for a reader of them that is done with them (the storing step);
  // those lines may not be read again, but their count and FirstOrigin
  // stay.
  void ReleaseBefore(std::size_t i);
  // The runs of origins kept beside the lines' first ones, eight bytes each.
  std::size_t RunCount() const { return runs_.size(); }
  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  RichText operator[](std::size_t i) const;
  RichText at(std::size_t i) const;  // throws std::out_of_range past the last line
  RichText back() const { return (*this)[size() - 1]; }
  // Characters of line `i` that are no style switch, without reading the
  // line out.
  std::size_t ShownLength(std::size_t i) const;
  // The origin of the first character of line `i` that has one; kNoOrigin
  // for none.
  uint32_t FirstOrigin(std::size_t i) const;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RichText;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RichText;
    Iterator(const RichLines* lines, std::size_t i) : lines_(lines), i_(i) {}
    RichText operator*() const { return (*lines_)[i_]; }
    Iterator& operator++() { return ++i_, *this; }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    const RichLines* lines_;
    std::size_t i_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  // A line's first run starts with it, at `origin`; only the runs after
  // it are kept in runs_, from `more` up to the next line's `more`, so
  // that a line as written takes no run at all.
  // `end`: the block in its top 32 bits, the end within it in the rest; a
  // line starts where the one before it ends, or at its block's start.
  struct Line {
    uint64_t end;
    uint32_t origin;
    uint32_t more;
  };
  static uint64_t BlockOf(uint64_t end) { return end >> 32; }
  struct Run {
    uint32_t at;  // bytes into the line
    uint32_t origin;
  };
  std::string_view Bytes(std::size_t i) const;
  // The runs of line `i` after its first: [first, last) of runs_.
  std::size_t MoreEnd(std::size_t i) const {
    return i + 1 < lines_.size() ? lines_[i + 1].more : runs_.size();
  }

  // The block that a line of up to `most` bytes goes on the end of.
  std::string& BlockFor(std::size_t most);

  std::size_t block_bytes_ = kBlockBytes;
  std::vector<std::string> blocks_;
  std::size_t byte_size_ = 0;
  std::vector<Line> lines_;
  std::vector<Run> runs_;
};

struct RenderedSection {
  RichText title;          // empty: an untitled section
  std::size_t first_line;  // index into RenderedText::lines, from 0
  uint8_t level = 1;       // 1..3: how deep the menu of the unbounded store shows it
};

// How many lines a format keeps for the classic store: one more than a
// reader holds, so that a message can name the first that does not fit.
inline constexpr std::size_t kClassicKeptLines = 16800 + 1;  // manuscript::kMaxLines + 1
// For the unbounded store, all of them.
inline constexpr std::size_t kAllLines = SIZE_MAX;

struct RenderedText {
  RichText label;                  // empty: none
  std::vector<RichText> headings;  // the section menu's headings
  std::vector<RichText> info_lines;
  // One character per display column; switches take none.
  RichLines lines;
  // Lines beyond the most a reader holds are counted here, not kept: the
  // reader keeps one more line than fits, so that a message can name it.
  std::size_t more_lines = 0;
  // Where each line begins in the input, for the lines whose characters
  // cannot say it (an empty line); kNoOrigin for none. May be left empty.
  std::vector<uint32_t> line_origins;
  std::vector<RenderedSection> sections;  // in order of first_line
  // How many of the first sections carry a title, empty titles included
  // (the source format can give one); -1: those up to the last section
  // whose title is not empty.
  int title_count = -1;
  uint8_t left_margin = 0;
  uint8_t colour_scheme = 0;
  uint8_t menu_style = 1;
  uint8_t output_options = 3;
  bool packed = true;
  std::vector<Diagnostic> diagnostics;  // what reading the input found, in order
  // What -v tells of the reading, a sentence each ("dropped 3 HTML comments").
  std::vector<std::string> notes;
  // What a text made for the classic store gave up to fit it, as -v tells
  // it ("the document has 60 headings ..."); empty when nothing.
  std::string lost_to_classic;
};

}  // namespace quire::bind

#pragma once
// Holding quire-bind's Markdown to an outside rendering of the same text:
// the words an HTML rendering shows (read by gumbo), brought into code page
// 437 by the storing step itself, looked for in order in the lines a
// reader shows. The lines may hold more than the HTML (a link's address, a
// bullet, "[image: alt]"), never less, and a word stays a word however the
// layout wraps it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bind/transliteration.h"

namespace quire::bind::corpus {

// Where a word of the HTML may be parted on the reader's lines: at the
// edges of a link and at an image, around which quire-bind shows more (the
// address after "[foo][bar]" parts "foobar"). It stays through StoredForm.
inline constexpr char kEdge = '\x1F';

// The text of an HTML rendering, in UTF-8: its text nodes with their
// entities decoded, a blank wherever a block element starts or ends, a
// kEdge at the edges of links and images, and nothing of comments,
// scripts and styles.
std::string TextOfHtml(std::string_view html);

// `utf8` as the storing step brings it into code page 437: kept,
// transliterated or replaced, character by character in its word. Other
// control characters become blanks; the line ends stay. Throws
// std::runtime_error, naming why, if the storing step refuses it.
std::string StoredForm(std::string_view utf8, Transliterator& transliterator);

// The runs of bytes whose code page 437 glyphs are letters or digits.
std::vector<std::string> Words(std::string_view cp437);

// A word of the expected text, and where it may be parted.
struct ExpectedWord {
  std::string text;                // code page 437
  std::vector<std::size_t> edges;  // offsets into text, in order
};

// The words of StoredForm's text: a word runs on across a kEdge.
std::vector<ExpectedWord> ExpectedWords(std::string_view stored);

// Stored lines as the reader shows them, for messages: UTF-8, without the
// style codes, one line after another.
std::string ShownText(const std::vector<std::string>& lines);

struct ShownWord {
  std::string text;  // code page 437
  // Where a word too long for its line is cut, its last piece on a line
  // goes on as the first word of the next one.
  bool first_on_line = false;
  bool last_on_line = false;
};

// How to read the lines of a table whose one rule is under its heading:
// quire-bind draws rules between the rows once a row takes more than one
// line, so those lines are single-line rows, or else the one row there is.
enum class TableReading { kLinesAsRows, kOneRow };

// The words of stored lines, the style codes between their letters left
// out, each table's cells one after another (a cell's words wrapped over
// its column read in order, as a row's cells do).
std::vector<ShownWord> ShownWords(const std::vector<std::string>& lines,
                                  TableReading reading = TableReading::kLinesAsRows);

struct InOrder {
  std::vector<std::string> missing;  // the expected words not found in their place
  std::size_t end = 0;               // the shown word after the last one found
};

// Looks for each expected word after the one found before it, from
// shown[from]: as one shown word, or as the pieces of one cut at the ends
// of consecutive lines, or parted at its edges into words shown in order,
// whichever comes first. A word not found is missing, and the next is
// looked for from the same place. The words that stand once in each text
// and keep their order hold the search between them, so that a common
// word found at another place cannot take the search past the words
// after it.
InOrder FindInOrder(const std::vector<ExpectedWord>& expected, const std::vector<ShownWord>& shown,
                    std::size_t from = 0);

// UTF-8 of code page 437 words, a blank between each two.
std::string Joined(const std::vector<std::string>& words);

}  // namespace quire::bind::corpus

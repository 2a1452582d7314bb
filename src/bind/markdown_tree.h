#pragma once
// A Markdown document as a tree of blocks (quotes, lists, paragraphs,
// headings, code, tables), each holding its inline text as styled
// characters, built from md4c's callbacks. The tree keeps what the layout
// needs and no more: a link's address, an image's alt text, a heading's
// level, a list's numbering and a cell's alignment.

#include <md4c.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bind/markdown_cells.h"

namespace quire::bind::markdown {

enum class Kind {
  kDocument,
  kQuote,
  kBulletList,
  kOrderedList,
  kItem,
  kParagraph,
  kHeading,
  kCode,
  kHtml,
  kRule,
  kTable,
  kRow,
  kCell,
};

struct Node {
  Kind kind = Kind::kDocument;
  std::vector<Node> children;
  // A paragraph's, heading's or cell's inline text (kHardBreak for a hard
  // break); a code or HTML block's text with its '\n's.
  Cells text;
  unsigned level = 0;                 // headings: 1..6
  bool tight = false;                 // lists
  unsigned start = 1;                 // ordered lists: the first number
  char delimiter = '.';               // ordered lists: '.' or ')'; ']' numbers "[1]"
  char task = 0;                      // items: 0 no task box, ' ' open, 'x' done
  MD_ALIGN align = MD_ALIGN_DEFAULT;  // cells
  bool header = false;                // rows: the table's header row
  // Headings: where the alt text of each image stands in `text` while the
  // heading is read; once it is closed, its title for the menu (`text`
  // without its images, which `text` then shows as "[image: alt]").
  std::vector<std::pair<std::size_t, std::size_t>> images;
  Cells title;
  // Items of a tight list get their text without a paragraph around it;
  // true while such text goes into the item's last child.
  bool loose_text_open = false;
};

// The origin of the first character in the node or its children.
uint32_t FirstOrigin(const Node& n);

// A warning about the character at `origin` in the input.
using Warn = std::function<void(uint32_t origin, std::string message)>;

struct HtmlDropped;

// A text made from the input for md4c to read in its place: pieces of the
// input with text made between them. A piece runs from `at` in the text to
// the next one and stands at `origin` in the input, kNoOrigin for made
// text.
struct MadeText {
  struct Piece {
    uint32_t at;
    uint32_t origin;
  };
  std::string text;
  std::vector<Piece> pieces;  // by `at`, the first at 0

  // Where the byte at `at` of the text stands in the input.
  uint32_t OriginOf(std::size_t at) const;
};

// Runs of the input, [first, second) each, in no set order.
using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

// What a parse reads besides the input, and what more it tells.
struct Reading {
  const MadeText* made = nullptr;  // read in place of the input from `from` on
  // Gets the runs of text that md4c passed as they are written (no code, no
  // character reference, no HTML, no autolink): only there can characters
  // mean what md4c does not read.
  Spans* written = nullptr;
  // Counts what the document's HTML held that shows nothing.
  HtmlDropped* dropped = nullptr;
  // Gets each block of the document as soon as it is read whole (once
  // another starts beside it, or the document ends), to be done with
  // before the next one is read: the document is then never held whole,
  // and the tree returned has no blocks.
  const std::function<void(Node& block)>* each_block = nullptr;
};

// The document of `input` from the byte `from` on (past a byte order mark
// and the front matter); every origin is an offset into `input`. A
// character reference that stands for no character a line can hold gets
// a warning, once for each way it is written.
Node ParseMarkdown(std::string_view input, std::size_t from, const Warn& warn,
                   const Reading& reading = {});

// A heading read whole: its title taken without its images (their alt
// text at `images`), which its line then shows as "[image: alt]".
void CloseHeading(Node& heading);

// Whether a link's address, shown after its text (`text` from `from` on),
// tells the reader more than the text does.
bool ShowsAddress(const Cells& text, std::size_t from, const Cells& address);

}  // namespace quire::bind::markdown

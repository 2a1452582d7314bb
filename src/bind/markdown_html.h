#pragma once
// The HTML in a Markdown document, read with gumbo for its text: an HTML
// block becomes blocks of the tree (paragraphs, headings, lists, quotes,
// code, tables), an inline tag styles, breaks or stands in for the text
// around it. Comments, anchors, scripts, style sheets, empty pictures and
// doctypes give nothing; what they were is counted for -v.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bind/markdown_cells.h"
#include "bind/markdown_tree.h"

namespace quire::bind::markdown {

// What the HTML of a document held that shows nothing.
struct HtmlDropped {
  std::size_t comments = 0;
  std::size_t anchors = 0;  // <a> without an href: a place to link to
  std::size_t scripts = 0;
  std::size_t styles = 0;
  std::size_t pictures = 0;  // <picture> without an <img> to show
  std::size_t doctypes = 0;
};

// "dropped 12 HTML comments, 26 anchors, 1 script"; empty when nothing was.
std::string DroppedNote(const HtmlDropped& dropped);

// HTML as gumbo reads it: its bytes, and for each the place in the input
// it came from (kNoOrigin for the line ends md4c makes up).
struct HtmlSource {
  std::string bytes;
  std::vector<uint32_t> origins;

  void Append(std::string_view text, uint32_t origin);
  void Append(const Cells& cells);
  bool empty() const { return bytes.empty(); }
};

// The blocks an HTML block (its characters with their places, a '\n'
// between its lines) stands for, read on its own: an element it leaves
// open ends with it.
std::vector<Node> HtmlBlocks(const Cells& html, HtmlDropped& dropped);

// The inline HTML of one document's Markdown text, as md4c hands it: one
// tag or comment at a time, a tag that runs over lines in a piece per line
// with "\n" pieces of md4c's own between them. A tag is read once the
// pieces that follow it show that it is whole (StartsAnother, or any other
// event of md4c: the caller then calls Apply). The tags left open style
// the text that follows, or hide it (a script's), until they close or the
// block of text they opened in ends.
class InlineHtml {
 public:
  explicit InlineHtml(HtmlDropped& dropped) : dropped_(dropped) {}

  // Whether `piece` begins another tag, so that the one read so far is
  // whole.
  bool StartsAnother(std::string_view piece, uint32_t origin) const;
  void Add(std::string_view piece, uint32_t origin);
  bool Pending() const { return !source_.empty(); }
  // The tag read so far applied to the inline text `out`, whose styles are
  // `style`; `heading` is the heading `out` belongs to, if any, whose
  // images stay out of its title. md4c takes only <h1> for a block: the
  // level of a heading (<h2> to <h6>) whose tag opens the text, which is
  // that heading's; 0 for any other tag.
  unsigned Apply(Cells& out, Node* heading, uint8_t style);

  uint8_t Style() const;
  // Inside a script, a style sheet or a title: the text is none the page
  // shows.
  bool Skipping() const;
  // Whether `out` ends in a blank where an element vanished: a blank that
  // follows would be one too many.
  bool AtGap(const Cells& out) const;
  // The block of text ends: so do the tags still open in it.
  void EndBlock();

 private:
  struct OpenTag {
    std::string name;  // in lower case
    uint8_t style = 0;
    bool skips = false;                   // a script, a style sheet, a title
    bool picture = false, image = false;  // a picture, and whether an <img> came in it
    bool link = false;                    // an <a href>:
    Cells address;                        // its address,
    std::size_t from = 0;                 // where its text starts
  };
  // Each says whether the tag showed anything.
  bool Open(const HtmlSource& source, Cells& out, Node* heading, uint8_t style);
  bool Close(const HtmlSource& source, Cells& out, Node* heading, uint8_t style);
  bool Image(const Cells& alt, Cells& out, Node* heading, uint8_t style);
  // A tag closed; `out` is null where the block of text ended under it.
  void Finish(const OpenTag& tag, Cells* out, Node* heading, uint8_t style);

  HtmlDropped& dropped_;
  HtmlSource source_;       // the pieces of the tag being read
  bool continued_ = false;  // the last piece was md4c's "\n" inside a tag
  std::vector<OpenTag> open_;
  std::size_t gap_ = SIZE_MAX;  // where an element last vanished in the text
  unsigned heading_level_ = 0;  // set by Open: see Apply
};

}  // namespace quire::bind::markdown

#include "bind/markdown_html.h"

#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "base/utf8.h"
#include "bind/markdown_entities.h"
#include "bind/messages.h"

namespace quire::bind::markdown {

namespace {

// What an element stands for in the text.
enum class Role : uint8_t {
  kText,   // its text, as if the tags were not there: any element not named below
  kBlock,  // a paragraph, or blocks, of its own
  kHeading,
  kList,
  kOrderedList,
  kItem,
  kQuote,
  kPre,
  kTable,
  kRow,
  kCell,
  kRule,
  kBreak,
  kImage,
  kLink,
  kPicture,
  kScript,
  kStyleSheet,
  kHidden,  // what a browser shows nowhere in the page: a template, the title
};

struct TagRole {
  std::string_view name;
  Role role;
  uint8_t style;
};

// Strikethrough and code as Markdown's ~~ and backticks are (the classic
// store shows them underlined and plain).
constexpr TagRole kTagRoles[] = {
    {"a", Role::kLink, kLinkStyle},
    {"address", Role::kBlock, 0},
    {"article", Role::kBlock, 0},
    {"aside", Role::kBlock, 0},
    {"b", Role::kText, kBold},
    {"blockquote", Role::kQuote, 0},
    {"br", Role::kBreak, 0},
    {"caption", Role::kBlock, 0},
    {"center", Role::kBlock, 0},
    {"code", Role::kText, kCodeStyle},
    {"dd", Role::kBlock, 0},
    {"del", Role::kText, kStrikeStyle},
    {"details", Role::kBlock, 0},
    {"dialog", Role::kBlock, 0},
    {"dir", Role::kList, 0},
    {"div", Role::kBlock, 0},
    {"dl", Role::kBlock, 0},
    {"dt", Role::kBlock, 0},
    {"em", Role::kText, kItalic},
    {"fieldset", Role::kBlock, 0},
    {"figcaption", Role::kBlock, 0},
    {"figure", Role::kBlock, 0},
    {"footer", Role::kBlock, 0},
    {"form", Role::kBlock, 0},
    {"h1", Role::kHeading, kHeadingStyle},
    {"h2", Role::kHeading, kHeadingStyle},
    {"h3", Role::kHeading, kHeadingStyle},
    {"h4", Role::kHeading, kHeadingStyle},
    {"h5", Role::kHeading, kHeadingStyle},
    {"h6", Role::kHeading, kHeadingStyle},
    {"header", Role::kBlock, 0},
    {"hgroup", Role::kBlock, 0},
    {"hr", Role::kRule, 0},
    {"i", Role::kText, kItalic},
    {"image", Role::kImage, 0},
    {"img", Role::kImage, 0},
    {"ins", Role::kText, kUnderline},
    {"kbd", Role::kText, kCodeStyle},
    {"legend", Role::kBlock, 0},
    {"li", Role::kItem, 0},
    {"listing", Role::kPre, 0},
    {"main", Role::kBlock, 0},
    {"menu", Role::kList, 0},
    {"nav", Role::kBlock, 0},
    {"ol", Role::kOrderedList, 0},
    {"p", Role::kBlock, 0},
    {"picture", Role::kPicture, 0},
    {"plaintext", Role::kPre, 0},
    {"pre", Role::kPre, 0},
    {"s", Role::kText, kStrikeStyle},
    {"samp", Role::kText, kCodeStyle},
    {"script", Role::kScript, 0},
    {"section", Role::kBlock, 0},
    {"strike", Role::kText, kStrikeStyle},
    {"strong", Role::kText, kBold},
    {"style", Role::kStyleSheet, 0},
    {"summary", Role::kBlock, kBold},
    {"table", Role::kTable, 0},
    {"td", Role::kCell, 0},
    {"template", Role::kHidden, 0},
    {"th", Role::kCell, 0},
    {"title", Role::kHidden, 0},
    {"tr", Role::kRow, 0},
    {"tt", Role::kText, kCodeStyle},
    {"u", Role::kText, kUnderline},
    {"ul", Role::kList, 0},
    {"xmp", Role::kPre, 0},
};

// Elements that have no end tag, so that an inline one opens nothing.
constexpr std::string_view kVoidTags[] = {"area",  "base",   "br",    "col",    "embed", "hr",
                                          "image", "img",    "input", "keygen", "link",  "meta",
                                          "param", "source", "track", "wbr"};

TagRole RoleOf(std::string_view name) {
  for (const TagRole& r : kTagRoles) {
    if (r.name == name) return r;
  }
  return {name, Role::kText, 0};
}

bool IsVoid(std::string_view name) {
  return std::find(std::begin(kVoidTags), std::end(kVoidTags), name) != std::end(kVoidTags);
}

// The roles that end a paragraph: inside a heading or a table cell, which
// hold one run of text, they end a line instead.
bool EndsParagraph(Role role) {
  switch (role) {
    case Role::kBlock:
    case Role::kHeading:
    case Role::kList:
    case Role::kOrderedList:
    case Role::kItem:
    case Role::kQuote:
    case Role::kPre:
    case Role::kTable:
    case Role::kRow:
    case Role::kRule: return true;
    default: return false;
  }
}

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The tag's name as written in `tag` ("<IMG src=x>", "</b>"), in lower case.
std::string NameInTag(std::string_view tag) {
  GumboStringPiece piece{tag.data(), tag.size()};
  gumbo_tag_from_original_text(&piece);
  return Lowered({piece.data, piece.length});
}

std::string NameOf(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  if (e.original_tag.length == 0) return "";
  return NameInTag({e.original_tag.data, e.original_tag.length});
}

bool IsHtmlBlank(char32_t ch) {
  return ch == U' ' || ch == U'\t' || ch == U'\n' || ch == U'\r' || ch == U'\f';
}

// A gumbo parse, given back to gumbo however its reader ends. A document
// from its start, or what stands in one's body (where a blank at the start
// is text).
struct Parsed {
  explicit Parsed(std::string_view bytes, bool in_body = false) : options(kGumboDefaultOptions) {
    if (in_body) options.fragment_context = GUMBO_TAG_BODY;
    output = gumbo_parse_with_options(&options, bytes.data(), bytes.size());
  }
  ~Parsed() { gumbo_destroy_output(&options, output); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  GumboOptions options;
  GumboOutput* output;
};

const GumboVector* ChildrenOf(const GumboNode& n) {
  if (n.type == GUMBO_NODE_DOCUMENT) return &n.v.document.children;
  if (n.type == GUMBO_NODE_ELEMENT || n.type == GUMBO_NODE_TEMPLATE) {
    return &n.v.element.children;
  }
  return nullptr;
}

const GumboNode& Child(const GumboVector& children, std::size_t i) {
  return *static_cast<const GumboNode*>(children.data[i]);
}

// The first node under `n`, `n` itself included, that `wanted` picks; the
// tree is walked without recursion, so that no nesting runs the stack out.
const GumboNode* Find(const GumboNode& n, const std::function<bool(const GumboNode&)>& wanted) {
  std::vector<const GumboNode*> todo{&n};
  while (!todo.empty()) {
    const GumboNode* at = todo.back();
    todo.pop_back();
    if (wanted(*at)) return at;
    if (const GumboVector* children = ChildrenOf(*at)) {
      for (std::size_t i = children->length; i-- > 0;) todo.push_back(&Child(*children, i));
    }
  }
  return nullptr;
}

// How far a character that gumbo dropped from its text (an end tag it
// ignores inside text) may push the text along before its place is lost.
constexpr std::size_t kResync = 256;

// The characters of `decoded`, gumbo's reading of `original` (a piece of
// `source`), each with the place in the input it came from: a character
// as written stands where it was written, one that a character reference
// stands for at the reference's '&'.
Cells Decoded(std::string_view decoded, GumboStringPiece original, const HtmlSource& source) {
  const std::string_view o(original.data, original.data == nullptr ? 0 : original.length);
  const std::size_t base =
      original.data == nullptr ? 0 : static_cast<std::size_t>(original.data - source.bytes.data());
  const auto origin = [&](std::size_t i) {
    if (o.empty()) return kNoOrigin;
    const std::size_t at = base + std::min(i, o.size() - 1);
    return at < source.origins.size() ? source.origins[at] : kNoOrigin;
  };
  Cells out;
  std::size_t i = 0;
  bool second = false;  // the next character is the second of a reference's two
  for (std::size_t j = 0; j < decoded.size();) {
    const std::size_t start = j;
    const char32_t ch = base::DecodeUtf8At(decoded, j);
    const std::string_view bytes = decoded.substr(start, j - start);
    if (second) {
      out.push_back({ch, out.back().origin, 0});
      second = false;
      continue;
    }
    if (i < o.size() && o[i] == '&') {
      const std::size_t length = EntityLength(o.substr(i));
      const std::optional<DecodedEntity> entity =
          length > 0 ? DecodeEntity(o.substr(i, length)) : std::nullopt;
      if (entity || bytes != "&") {
        out.push_back({ch, origin(i), 0});
        second = entity && entity->second != 0;
        i += entity ? length : 1;  // without ';', gumbo reads the longest name it knows
        continue;
      }
    }
    const std::size_t found = o.substr(i, kResync + bytes.size()).find(bytes);
    if (found == std::string_view::npos) {
      out.push_back({ch, origin(i), 0});
      continue;
    }
    out.push_back({ch, origin(i + found), 0});
    i += found + bytes.size();
  }
  return out;
}

Cells AttributeText(const GumboElement& e, const char* name, const HtmlSource& source) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
  if (a == nullptr) return {};
  GumboStringPiece value = a->original_value;
  if (value.length >= 2 && (value.data[0] == '"' || value.data[0] == '\'')) {
    ++value.data;
    value.length -= 2;
  }
  return Decoded(a->value, value, source);
}

// Text as HTML shows it: each run of blanks and line ends one blank, none
// at either end.
Cells Collapsed(const Cells& text) {
  Cells out;
  for (const Cell& c : text) {
    if (!IsHtmlBlank(c.ch)) {
      out.push_back(c);
    } else if (!out.empty() && out.back().ch != U' ') {
      out.push_back({U' ', c.origin, c.style});
    }
  }
  if (!out.empty() && out.back().ch == U' ') out.pop_back();
  return out;
}

bool HasWords(const Cells& text) {
  return std::any_of(text.begin(), text.end(),
                     [](const Cell& c) { return c.ch != U' ' && c.ch != kHardBreak; });
}

MD_ALIGN AlignOf(const GumboElement& e) {
  const GumboAttribute* a = gumbo_get_attribute(&e.attributes, "align");
  if (a == nullptr) return MD_ALIGN_DEFAULT;
  const std::string value = Lowered(a->value);
  return value == "left"     ? MD_ALIGN_LEFT
         : value == "center" ? MD_ALIGN_CENTER
         : value == "right"  ? MD_ALIGN_RIGHT
                             : MD_ALIGN_DEFAULT;
}

// Elements nested deeper than this are read for their text alone, without
// recursion: no README nests so deep, and the stack must hold any input.
constexpr int kDeepestElement = 64;

// An HTML block's nodes, read into the blocks of the tree.
class BlockReader {
 public:
  BlockReader(const HtmlSource& source, HtmlDropped& dropped)
      : source_(source), dropped_(dropped) {}

  // One part of the block, parsed on its own.
  void Read(const GumboOutput& output);
  std::vector<Node> Blocks() {
    EndParagraph();
    return std::move(state_.blocks);
  }

 private:
  // What is being read: the finished blocks, and the text of the open
  // paragraph (or of the heading, cell or code the text goes into) with
  // what is due before its next character.
  struct State {
    std::vector<Node> blocks;
    Cells text;
    bool at_word = false;  // the text ends in a word, so that a blank may follow
    bool blank = false;    // a blank is due before the next character
    Cell blank_cell{U' ', kNoOrigin, 0};
  };

  void Children(const GumboNode& n);
  void Visit(const GumboNode& n);
  void Element(const GumboNode& n);
  void FlatText(const GumboNode& n);
  void Text(const GumboText& t);
  void Styled(const GumboNode& n, uint8_t style);
  void Heading(const GumboNode& n, unsigned level);
  void List(const GumboNode& n, bool ordered);
  void Pre(const GumboNode& n);
  void Table(const GumboNode& n);
  void Rows(const GumboNode& n, bool header, Node& table);
  void Image(const GumboElement& e);
  void Link(const GumboNode& n);
  // The blocks that `read` gives, apart from those read so far.
  std::vector<Node> BlocksOf(const std::function<void()>& read);
  // The text of `n` as one run (a heading's, a cell's, code's).
  Cells TextOf(const GumboNode& n, bool pre, Node* heading);

  void Put(Cell c);
  void PutMade(std::u32string_view text);
  void LineBreak();
  void EndLine();
  void EndParagraph();
  void Push(Node n);

  const HtmlSource& source_;
  HtmlDropped& dropped_;
  State state_;
  uint8_t style_ = 0;
  bool one_run_ = false;     // in a heading, a cell or code: blocks end lines
  bool pre_ = false;         // in code: blanks and line ends as written
  Node* heading_ = nullptr;  // the heading being read, for its images
  int depth_ = 0;
};

void BlockReader::Read(const GumboOutput& output) {
  if (output.document->v.document.has_doctype) ++dropped_.doctypes;
  Children(*output.document);
}

void BlockReader::Children(const GumboNode& n) {
  const GumboVector* children = ChildrenOf(n);
  if (children == nullptr) return;
  if (depth_ >= kDeepestElement) {
    for (std::size_t i = 0; i < children->length; ++i) FlatText(Child(*children, i));
    return;
  }
  ++depth_;
  for (std::size_t i = 0; i < children->length; ++i) Visit(Child(*children, i));
  --depth_;
}

void BlockReader::Visit(const GumboNode& n) {
  switch (n.type) {
    case GUMBO_NODE_DOCUMENT: Children(n); break;
    case GUMBO_NODE_ELEMENT: Element(n); break;
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: Text(n.v.text); break;
    case GUMBO_NODE_COMMENT: ++dropped_.comments; break;
    case GUMBO_NODE_TEMPLATE: break;
  }
}

void BlockReader::Element(const GumboNode& n) {
  const GumboElement& e = n.v.element;
  const std::string name = NameOf(e);
  const TagRole tag = RoleOf(name);
  if (one_run_ && EndsParagraph(tag.role)) {
    EndLine();
    Styled(n, tag.style);
    EndLine();
    return;
  }
  switch (tag.role) {
    case Role::kText: Styled(n, tag.style); break;
    case Role::kBlock:
    case Role::kItem:
    case Role::kRow:
      EndParagraph();
      Styled(n, tag.style);
      EndParagraph();
      break;
    case Role::kHeading: Heading(n, static_cast<unsigned>(name[1] - '0')); break;
    case Role::kList:
    case Role::kOrderedList: List(n, tag.role == Role::kOrderedList); break;
    case Role::kQuote: {
      Node quote;
      quote.kind = Kind::kQuote;
      quote.children = BlocksOf([&] { Children(n); });
      if (!quote.children.empty()) Push(std::move(quote));
      break;
    }
    case Role::kPre: Pre(n); break;
    case Role::kTable: Table(n); break;
    case Role::kCell:
      Put({U' ', kNoOrigin, 0});
      Styled(n, tag.style);
      Put({U' ', kNoOrigin, 0});
      break;
    case Role::kRule: {
      Node rule;
      rule.kind = Kind::kRule;
      Push(std::move(rule));
      break;
    }
    case Role::kBreak: LineBreak(); break;
    case Role::kImage: Image(e); break;
    case Role::kLink: Link(n); break;
    case Role::kPicture:
      if (!Find(n, [](const GumboNode& d) {
            return d.type == GUMBO_NODE_ELEMENT && RoleOf(NameOf(d.v.element)).role == Role::kImage;
          })) {
        ++dropped_.pictures;
      }
      Children(n);
      break;
    case Role::kScript: ++dropped_.scripts; break;
    case Role::kStyleSheet: ++dropped_.styles; break;
    case Role::kHidden: break;
  }
}

// Past the deepest element read for what it is: its text, its breaks and
// images, and still nothing of a script's or a style sheet's.
void BlockReader::FlatText(const GumboNode& n) {
  std::vector<const GumboNode*> todo{&n};
  while (!todo.empty()) {
    const GumboNode& at = *todo.back();
    todo.pop_back();
    if (at.type == GUMBO_NODE_COMMENT) {
      ++dropped_.comments;
    } else if (at.type == GUMBO_NODE_ELEMENT) {
      const Role role = RoleOf(NameOf(at.v.element)).role;
      if (role == Role::kScript) ++dropped_.scripts;
      if (role == Role::kStyleSheet) ++dropped_.styles;
      if (role == Role::kBreak) LineBreak();
      if (role == Role::kImage) Image(at.v.element);
      if (role == Role::kScript || role == Role::kStyleSheet || role == Role::kHidden) continue;
      const GumboVector& children = at.v.element.children;
      for (std::size_t i = children.length; i-- > 0;) todo.push_back(&Child(children, i));
    } else if (at.type != GUMBO_NODE_DOCUMENT && at.type != GUMBO_NODE_TEMPLATE) {
      Text(at.v.text);
    }
  }
}

void BlockReader::Text(const GumboText& t) {
  for (Cell c : Decoded(t.text, t.original_text, source_)) {
    c.style = style_;
    Put(c);
  }
}

void BlockReader::Styled(const GumboNode& n, uint8_t style) {
  const uint8_t was = style_;
  style_ |= style;
  Children(n);
  style_ = was;
}

void BlockReader::Heading(const GumboNode& n, unsigned level) {
  EndParagraph();
  Node heading;
  heading.kind = Kind::kHeading;
  heading.level = level;
  heading.text = TextOf(n, false, &heading);
  if (!HasWords(heading.text) && heading.images.empty()) return;
  CloseHeading(heading);
  Push(std::move(heading));
}

// HTML's lists show their items without blank lines between them: tight.
void BlockReader::List(const GumboNode& n, bool ordered) {
  Node list;
  list.kind = ordered ? Kind::kOrderedList : Kind::kBulletList;
  list.tight = true;
  const GumboAttribute* start = gumbo_get_attribute(&n.v.element.attributes, "start");
  if (ordered && start != nullptr) {
    const std::string_view value = start->value;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // At most nine digits, as md4c reads a Markdown list's first number.
    if (error == std::errc() && end == value.data() + value.size() && number < 1000000000) {
      list.start = number;
    }
  }
  const GumboVector& children = n.v.element.children;
  std::vector<Node> items = BlocksOf([&] {
    for (std::size_t i = 0; i < children.length; ++i) {
      const GumboNode& child = Child(children, i);
      const bool item =
          child.type == GUMBO_NODE_ELEMENT && RoleOf(NameOf(child.v.element)).role == Role::kItem;
      Node node;
      node.kind = Kind::kItem;
      // What stands in the list outside any item is an item of its own.
      node.children = BlocksOf([&] { item ? Children(child) : Visit(child); });
      if (!node.children.empty() || item) state_.blocks.push_back(std::move(node));
    }
  });
  if (items.empty()) return;
  list.children = std::move(items);
  Push(std::move(list));
}

void BlockReader::Pre(const GumboNode& n) {
  Node code;
  code.kind = Kind::kCode;
  code.text = TextOf(n, true, nullptr);
  while (!code.text.empty() && code.text.back().ch == U'\n') code.text.pop_back();
  if (HasWords(code.text)) Push(std::move(code));
}

void BlockReader::Table(const GumboNode& n) {
  Node table;
  table.kind = Kind::kTable;
  Rows(n, false, table);
  if (!table.children.empty()) Push(std::move(table));
}

// The rows under `n`, through its head, bodies and foot; a caption is a
// paragraph before the table.
void BlockReader::Rows(const GumboNode& n, bool header, Node& table) {
  const GumboVector& children = n.v.element.children;
  for (std::size_t i = 0; i < children.length; ++i) {
    const GumboNode& child = Child(children, i);
    if (child.type == GUMBO_NODE_COMMENT) ++dropped_.comments;
    if (child.type != GUMBO_NODE_ELEMENT) continue;
    const GumboTag tag = child.v.element.tag;
    if (tag == GUMBO_TAG_CAPTION) {
      Element(child);
    } else if (tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT) {
      Rows(child, tag == GUMBO_TAG_THEAD, table);
    } else if (tag == GUMBO_TAG_TR) {
      Node row;
      row.kind = Kind::kRow;
      row.header = true;
      const GumboVector& cells = child.v.element.children;
      for (std::size_t c = 0; c < cells.length; ++c) {
        const GumboNode& cell = Child(cells, c);
        if (cell.type == GUMBO_NODE_COMMENT) ++dropped_.comments;
        if (cell.type != GUMBO_NODE_ELEMENT) continue;
        Node out;
        out.kind = Kind::kCell;
        out.align = AlignOf(cell.v.element);
        out.text = TextOf(cell, false, nullptr);
        row.header = row.header && (header || cell.v.element.tag == GUMBO_TAG_TH);
        row.children.push_back(std::move(out));
      }
      if (!row.children.empty()) table.children.push_back(std::move(row));
    }
  }
}

void BlockReader::Image(const GumboElement& e) {
  const Cells alt = Collapsed(AttributeText(e, "alt", source_));
  if (heading_ == nullptr) {
    PutMade(alt.empty() ? U"[image]" : U"[image: ");
    for (const Cell& c : alt) Put({c.ch, c.origin, style_});
    if (!alt.empty()) PutMade(U"]");
    return;
  }
  // A heading's images stay out of its title: CloseHeading brackets them.
  if (state_.blank) state_.text.push_back(state_.blank_cell);
  state_.blank = false;
  const std::size_t from = state_.text.size();
  for (const Cell& c : alt) state_.text.push_back({c.ch, c.origin, style_});
  heading_->images.emplace_back(from, state_.text.size());
  state_.at_word = true;
}

void BlockReader::Link(const GumboNode& n) {
  const GumboElement& e = n.v.element;
  if (gumbo_get_attribute(&e.attributes, "href") == nullptr) {
    ++dropped_.anchors;
    Children(n);
    return;
  }
  const Cells address = AttributeText(e, "href", source_);
  const std::size_t from = state_.text.size();
  const uint8_t was = style_;
  style_ |= kLinkStyle;
  Children(n);
  std::size_t shown = from;
  while (shown < state_.text.size() && state_.text[shown].ch == U' ') ++shown;
  // A heading is a title: where its link leads is no part of it.
  if (heading_ == nullptr && ShowsAddress(state_.text, shown, address)) {
    PutMade(U" <");
    for (const Cell& c : address) Put({c.ch, c.origin, style_});
    PutMade(U">");
  }
  style_ = was;
}

std::vector<Node> BlockReader::BlocksOf(const std::function<void()>& read) {
  State outer = std::exchange(state_, State{});
  const bool one_run = std::exchange(one_run_, false);
  read();
  EndParagraph();
  std::vector<Node> blocks = std::move(state_.blocks);
  state_ = std::move(outer);
  one_run_ = one_run;
  return blocks;
}

Cells BlockReader::TextOf(const GumboNode& n, bool pre, Node* heading) {
  EndParagraph();
  State outer = std::exchange(state_, State{});
  const bool one_run = std::exchange(one_run_, true);
  const bool was_pre = std::exchange(pre_, pre_ || pre);
  Node* const was_heading = std::exchange(heading_, heading);
  Children(n);
  Cells text = std::move(state_.text);
  state_ = std::move(outer);
  one_run_ = one_run;
  pre_ = was_pre;
  heading_ = was_heading;
  return text;
}

void BlockReader::Put(Cell c) {
  State& s = state_;
  if (!pre_ && IsHtmlBlank(c.ch)) {
    if (s.blank) {
      s.blank_cell.style &= c.style;
    } else if (s.at_word) {
      s.blank = true;
      s.blank_cell = {U' ', c.origin, c.style};
    }
    return;
  }
  if (s.blank) {
    s.blank_cell.style &= c.style;
    s.text.push_back(s.blank_cell);
    s.blank = false;
  }
  s.text.push_back(c);
  s.at_word = true;
}

void BlockReader::PutMade(std::u32string_view text) {
  for (char32_t ch : text) Put({ch, kNoOrigin, style_});
}

void BlockReader::LineBreak() {
  state_.text.push_back({kHardBreak, kNoOrigin, 0});
  state_.blank = false;
  state_.at_word = false;
}

// The end of a line that a block inside one run of text gives: one, where
// the text has no line end yet.
void BlockReader::EndLine() {
  if (!state_.text.empty() && state_.text.back().ch != kHardBreak) LineBreak();
  state_.blank = false;
  state_.at_word = false;
}

void BlockReader::EndParagraph() {
  if (one_run_) {
    EndLine();
    return;
  }
  if (HasWords(state_.text)) {
    Node paragraph;
    paragraph.kind = Kind::kParagraph;
    paragraph.text = std::move(state_.text);
    state_.blocks.push_back(std::move(paragraph));
  }
  state_.text.clear();
  state_.blank = false;
  state_.at_word = false;
}

void BlockReader::Push(Node n) {
  EndParagraph();
  state_.blocks.push_back(std::move(n));
}

// gumbo's time grows with the square of how deep the elements it holds
// open nest: a block is parsed in parts of at most this many tags, cut at
// a line end where one comes, so that no input takes it long. What a part
// leaves open ends with it; its text goes on in the next part, read as
// more of the page's body.
constexpr std::size_t kTagsAtOnce = 2048;

// Where each part of `bytes` ends.
std::vector<std::size_t> PartEnds(std::string_view bytes) {
  std::vector<std::size_t> ends;
  std::size_t from = 0, tags = 0, line_end = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') line_end = i + 1;
    if (bytes[i] != '<' || ++tags <= kTagsAtOnce) continue;
    // A line with more tags than a part holds is cut before a tag.
    from = line_end > from ? line_end : i;
    ends.push_back(from);
    tags = 0;
    i = from - 1;
  }
  ends.push_back(bytes.size());
  return ends;
}

}  // namespace

std::string DroppedNote(const HtmlDropped& d) {
  const struct {
    std::size_t n;
    std::string_view one, many;
  } counts[] = {
      {d.comments, "HTML comment", "HTML comments"},
      {d.anchors, "anchor", "anchors"},
      {d.scripts, "script", "scripts"},
      {d.styles, "style sheet", "style sheets"},
      {d.doctypes, "doctype", "doctypes"},
      {d.pictures, "picture without an image", "pictures without an image"},
  };
  std::string out;
  for (const auto& c : counts) {
    if (c.n == 0) continue;
    out += out.empty() ? "dropped " : ", ";
    out += Grouped(static_cast<long long>(c.n)) + " " + std::string(c.n == 1 ? c.one : c.many);
  }
  return out;
}

void HtmlSource::Append(std::string_view text, uint32_t origin) {
  bytes.append(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    origins.push_back(origin == kNoOrigin ? kNoOrigin : origin + static_cast<uint32_t>(i));
  }
}

void HtmlSource::Append(const Cells& cells) {
  for (const Cell& c : cells) {
    base::AppendUtf8(bytes, c.ch);
    origins.resize(bytes.size(), c.origin);
  }
}

std::vector<Node> HtmlBlocks(const Cells& html, HtmlDropped& dropped) {
  HtmlSource source;
  source.Append(html);
  BlockReader reader(source, dropped);
  std::size_t from = 0;
  for (const std::size_t end : PartEnds(source.bytes)) {
    const Parsed parsed(std::string_view(source.bytes).substr(from, end - from), from > 0);
    reader.Read(*parsed.output);
    from = end;
  }
  return reader.Blocks();
}

namespace {

// Inline tags left open past this many give no style and close nothing:
// no text nests them so deep, and each tag looks through those open.
constexpr std::size_t kMostOpenTags = 64;

// `<a name="x" />`: HTML reads such a tag as open, but its author meant it
// empty, and what follows it is no part of it.
bool SelfClosed(const GumboElement& e) {
  const std::string_view tag(e.original_tag.data, e.original_tag.length);
  return tag.ends_with("/>");
}

bool IsMd4cLineEnd(std::string_view piece, uint32_t origin) {
  return piece == "\n" && origin == kNoOrigin;
}

}  // namespace

bool InlineHtml::StartsAnother(std::string_view piece, uint32_t origin) const {
  return Pending() && !continued_ && !IsMd4cLineEnd(piece, origin);
}

void InlineHtml::Add(std::string_view piece, uint32_t origin) {
  continued_ = IsMd4cLineEnd(piece, origin);
  source_.Append(piece, origin);
}

unsigned InlineHtml::Apply(Cells& out, Node* heading, uint8_t style) {
  const HtmlSource source = std::exchange(source_, HtmlSource{});
  continued_ = false;
  heading_level_ = 0;
  if (source.empty()) return 0;
  // md4c tells an end tag from the other kinds of raw HTML by its "</".
  const bool shown = source.bytes.starts_with("</") ? Close(source, out, heading, style)
                                                    : Open(source, out, heading, style);
  gap_ = shown ? SIZE_MAX : out.size();
  return heading_level_;
}

bool InlineHtml::Open(const HtmlSource& source, Cells& out, Node* heading, uint8_t style) {
  const Parsed parsed(source.bytes);
  const GumboNode& document = *parsed.output->document;
  if (document.v.document.has_doctype) {
    ++dropped_.doctypes;
    return false;
  }
  const char* const tag = source.bytes.data();
  const GumboNode* found = Find(document, [tag](const GumboNode& n) {
    return n.type == GUMBO_NODE_COMMENT ||
           (n.type == GUMBO_NODE_ELEMENT && n.v.element.original_tag.data == tag);
  });
  if (found == nullptr) return false;
  if (found->type == GUMBO_NODE_COMMENT) {
    ++dropped_.comments;
    return false;
  }
  const GumboElement& e = found->v.element;
  OpenTag open;
  open.name = NameOf(e);
  const TagRole role = RoleOf(open.name);
  open.style = role.style;
  switch (role.role) {
    case Role::kBreak: out.push_back({kHardBreak, source.origins.front(), 0}); return true;
    case Role::kImage:
      return Image(Collapsed(AttributeText(e, "alt", source)), out, heading, style);
    case Role::kLink:
      open.link = gumbo_get_attribute(&e.attributes, "href") != nullptr;
      if (open.link) open.address = AttributeText(e, "href", source);
      // An anchor leads nowhere: no link to style.
      if (!open.link) ++dropped_.anchors, open.style = 0;
      open.from = out.size();
      break;
    case Role::kScript:
      ++dropped_.scripts;
      open.skips = true;
      break;
    case Role::kStyleSheet:
      ++dropped_.styles;
      open.skips = true;
      break;
    case Role::kHidden: open.skips = true; break;
    case Role::kPicture: open.picture = true; break;
    case Role::kHeading:
      if (out.empty() && heading == nullptr)
        heading_level_ = static_cast<unsigned>(open.name[1] - '0');
      break;
    default: break;
  }
  if (IsVoid(open.name) || SelfClosed(e) || open_.size() >= kMostOpenTags) {
    if (open.picture) ++dropped_.pictures;
    return false;
  }
  open_.push_back(std::move(open));
  return false;
}

bool InlineHtml::Close(const HtmlSource& source, Cells& out, Node* heading, uint8_t style) {
  const std::string name = NameInTag(source.bytes);
  const auto it = std::find_if(open_.rbegin(), open_.rend(),
                               [&name](const OpenTag& t) { return t.name == name; });
  if (it == open_.rend()) return false;
  // An end tag closes what opened after its element too, as HTML's does.
  const std::size_t at = static_cast<std::size_t>(open_.rend() - it) - 1;
  const std::size_t before = out.size();
  while (open_.size() > at) {
    const OpenTag tag = std::move(open_.back());
    open_.pop_back();
    Finish(tag, &out, heading, style);
  }
  return out.size() > before;
}

void InlineHtml::Finish(const OpenTag& tag, Cells* out, Node* heading, uint8_t style) {
  if (tag.picture && !tag.image) ++dropped_.pictures;
  // A heading is a title: where its link leads is no part of it.
  if (!tag.link || out == nullptr || heading != nullptr) return;
  std::size_t from = std::min(tag.from, out->size());
  while (from < out->size() && (*out)[from].ch == U' ') ++from;
  if (!ShowsAddress(*out, from, tag.address)) return;
  const auto link = static_cast<uint8_t>(style | kLinkStyle);
  AppendMade(*out, U" <", link);
  for (const Cell& c : tag.address) out->push_back({c.ch, c.origin, link});
  AppendMade(*out, U">", link);
}

bool InlineHtml::Image(const Cells& alt, Cells& out, Node* heading, uint8_t style) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->picture) {
      it->image = true;
      break;
    }
  }
  const std::size_t from = out.size();
  if (heading != nullptr) {
    // CloseHeading brackets it, and keeps it out of the title.
    for (const Cell& c : alt) out.push_back({c.ch, c.origin, style});
    heading->images.emplace_back(from, out.size());
    return true;
  }
  AppendMade(out, alt.empty() ? U"[image]" : U"[image: ", style);
  if (alt.empty()) return true;
  for (const Cell& c : alt) out.push_back({c.ch, c.origin, style});
  AppendMade(out, U"]", style);
  return true;
}

uint8_t InlineHtml::Style() const {
  uint8_t style = 0;
  for (const OpenTag& t : open_) style |= t.style;
  return style;
}

bool InlineHtml::Skipping() const {
  return std::any_of(open_.begin(), open_.end(), [](const OpenTag& t) { return t.skips; });
}

bool InlineHtml::AtGap(const Cells& out) const {
  return gap_ == out.size() && !out.empty() && out.back().ch == U' ';
}

void InlineHtml::EndBlock() {
  while (!open_.empty()) {
    Finish(open_.back(), nullptr, nullptr, 0);
    open_.pop_back();
  }
  source_ = HtmlSource{};
  continued_ = false;
  gap_ = SIZE_MAX;
}

}  // namespace quire::bind::markdown

#include "bind/markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "manuscript/manuscript.h"

namespace quire::bind {

namespace {

namespace m = quire::manuscript;

// ---------------------------------------------------------------------------
// Characters with their style

// A character's styles, as bits; a line is stored with switches between
// them only where they change.
constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4;

struct Cell {
  char32_t ch;
  uint32_t origin;
  uint8_t style;
};
using Cells = std::vector<Cell>;

// A hard line break inside inline text; it never reaches a stored line.
constexpr char32_t kHardBreak = U'\n';

// What a line belongs to, for the message about lines wider than the width.
enum class From : uint8_t {
  kText,   // wrapped, so only too deep a nesting leaves it wider
  kCode,   // a code or HTML block's line, never wrapped
  kTable,  // a table's line: wider only when the columns cannot shrink enough
};

struct Line {
  Cells cells;
  From from = From::kText;
};
using Lines = std::vector<Line>;

bool IsBlank(const Line& line) {
  return std::all_of(line.cells.begin(), line.cells.end(), [](const Cell& c) { return c.ch == U' '; });
}

void AppendMade(Cells& out, std::u32string_view text, uint8_t style = 0) {
  for (char32_t ch : text) out.push_back({ch, kNoOrigin, style});
}

// Appends the characters of UTF-8 `bytes`, which stand at `origin` in the
// input (kNoOrigin: text the parser made itself). A byte that starts no
// valid character stands for U+FFFD, so the storing step can name it.
void AppendUtf8Text(Cells& out, std::string_view bytes, uint32_t origin, uint8_t style) {
  const auto at = [origin](std::size_t i) {
    return origin == kNoOrigin ? kNoOrigin : origin + static_cast<uint32_t>(i);
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    std::size_t extra = 0;
    char32_t ch = b;
    bool valid = true;
    if (b >= 0xF0 && b < 0xF8) {
      extra = 3, ch = b & 0x07u;
    } else if (b >= 0xE0 && b < 0xF0) {
      extra = 2, ch = b & 0x0Fu;
    } else if (b >= 0xC0 && b < 0xE0) {
      extra = 1, ch = b & 0x1Fu;
    } else if (b >= 0x80) {
      valid = false;  // a continuation byte, or 0xF8..0xFF
    }
    valid = valid && i + extra < bytes.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      ch = (ch << 6) | (c & 0x3Fu);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (ch < kLeast[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back({U'\uFFFD', at(i), style});
      ++i;
      continue;
    }
    // No input may switch a style or widen a character unasked.
    if (IsStyleSwitch(ch) || ch == kWidening) ch = U'\uFFFD';
    out.push_back({ch, at(i), style});
    i += 1 + extra;
  }
}

// ---------------------------------------------------------------------------
// Entities

struct NamedEntity {
  std::string_view name;
  char32_t ch;
};

// The names people write in READMEs; md4c reports any &name; and leaves the
// meaning to us, so a name not here stays as written.
constexpr NamedEntity kNamedEntities[] = {
    {"amp", U'&'},          {"lt", U'<'},           {"gt", U'>'},           {"quot", U'"'},
    {"apos", U'\''},        {"nbsp", U'\u00A0'},    {"copy", U'\u00A9'},    {"reg", U'\u00AE'},
    {"trade", U'\u2122'},   {"hellip", U'\u2026'},  {"mdash", U'\u2014'},   {"ndash", U'\u2013'},
    {"lsquo", U'\u2018'},   {"rsquo", U'\u2019'},   {"ldquo", U'\u201C'},   {"rdquo", U'\u201D'},
    {"laquo", U'\u00AB'},   {"raquo", U'\u00BB'},   {"bull", U'\u2022'},    {"middot", U'\u00B7'},
    {"deg", U'\u00B0'},     {"plusmn", U'\u00B1'},  {"times", U'\u00D7'},   {"divide", U'\u00F7'},
    {"euro", U'\u20AC'},    {"pound", U'\u00A3'},   {"yen", U'\u00A5'},     {"cent", U'\u00A2'},
    {"sect", U'\u00A7'},    {"para", U'\u00B6'},
};

// The character of an entity as md4c reports it ("&amp;", "&#233;",
// "&#xE9;"); nothing for a name we do not know.
std::optional<char32_t> DecodeEntity(std::string_view entity) {
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::nullopt;
  const std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] != '#') {
    for (const NamedEntity& e : kNamedEntities) {
      if (e.name == body) return e.ch;
    }
    return std::nullopt;
  }
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char d : digits) {
    uint32_t v;
    if (d >= '0' && d <= '9') {
      v = static_cast<uint32_t>(d - '0');
    } else if (hex && d >= 'a' && d <= 'f') {
      v = static_cast<uint32_t>(d - 'a' + 10);
    } else if (hex && d >= 'A' && d <= 'F') {
      v = static_cast<uint32_t>(d - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16u : 10u) + v;
  }
  // CommonMark's rule: what names no character is the replacement character.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return U'\uFFFD';
  return static_cast<char32_t>(value);
}

// ---------------------------------------------------------------------------
// The document as a tree of blocks, built from md4c's callbacks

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
  unsigned level = 0;      // headings: 1..6
  bool tight = false;      // lists
  unsigned start = 1;      // ordered lists: the first number
  char delimiter = '.';    // ordered lists: '.' or ')'
  char task = 0;           // items: 0 no task box, ' ' open, 'x' done
  MD_ALIGN align = MD_ALIGN_DEFAULT;  // cells
  bool header = false;     // rows: the table's header row
  // Headings: where the alt text of each image stands in `text`.
  std::vector<std::pair<std::size_t, std::size_t>> images;
  // Items of a tight list get their text without a paragraph around it;
  // true while such text goes into the item's last child.
  bool loose_text_open = false;
};

class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view input) : input_(input) {}

  Node& root() { return root_; }

  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int LeaveSpan(MD_SPANTYPE type);
  int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size);

 private:
  // md4c hands out pointers into the input, except for the few characters
  // it makes up (a blank for a line end inside a code span, indentation).
  uint32_t OriginOf(const MD_CHAR* p) const {
    const std::less_equal<const char*> le;
    if (le(input_.data(), p) && !le(input_.data() + input_.size(), p)) {
      return static_cast<uint32_t>(p - input_.data());
    }
    return kNoOrigin;
  }
  uint8_t Style() const {
    return static_cast<uint8_t>((strong_ > 0 ? kBold : 0) | (emphasis_ > 0 ? kItalic : 0) |
                                (struck_ > 0 ? kUnderline : 0));
  }
  void Open(Kind kind);
  // Where inline text goes now.
  Cells& Inline();
  void AppendEntity(Cells& out, std::string_view entity, uint32_t origin, uint8_t style) const;
  Cells Attribute(const MD_ATTRIBUTE& a) const;
  bool InHeading() const { return open_.back()->kind == Kind::kHeading; }

  std::string_view input_;
  Node root_;
  std::vector<Node*> open_{&root_};
  // For each block entered and not yet left: whether it got a node.
  std::vector<bool> entered_;
  bool in_header_ = false;
  int strong_ = 0, emphasis_ = 0, struck_ = 0;
  struct OpenLink {
    std::size_t from;  // where the link's text starts in Inline()
    Cells address;
  };
  std::vector<OpenLink> links_;
  std::vector<std::size_t> images_;  // where each open image's alt text starts
};

void TreeBuilder::Open(Kind kind) {
  Node& parent = *open_.back();
  parent.loose_text_open = false;
  parent.children.push_back(Node{});
  parent.children.back().kind = kind;
  open_.push_back(&parent.children.back());
}

Cells& TreeBuilder::Inline() {
  Node& top = *open_.back();
  switch (top.kind) {
    case Kind::kParagraph: case Kind::kHeading: case Kind::kCell: case Kind::kCode: case Kind::kHtml:
      return top.text;
    default:
      break;
  }
  if (!top.loose_text_open) {
    top.children.push_back(Node{});
    top.children.back().kind = Kind::kParagraph;
    top.loose_text_open = true;
  }
  return top.children.back().text;
}

// Quotes, lists and items nested deeper than this (a list level is two:
// the list and its item) are taken as part of the one around them: their
// text could not be shown in what the indents leave of the screen, and the
// layout recurses once per level.
constexpr std::size_t kDeepest = 32;

int TreeBuilder::EnterBlock(MD_BLOCKTYPE type, void* detail) {
  const bool container = type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL || type == MD_BLOCK_LI;
  const bool nodeless = type == MD_BLOCK_DOC || type == MD_BLOCK_THEAD || type == MD_BLOCK_TBODY;
  if (container && open_.size() > kDeepest) {
    open_.back()->loose_text_open = false;  // each item's text a paragraph of its own
    entered_.push_back(false);
    return 0;
  }
  entered_.push_back(!nodeless);
  switch (type) {
    case MD_BLOCK_DOC: break;
    case MD_BLOCK_QUOTE: Open(Kind::kQuote); break;
    case MD_BLOCK_UL: {
      Open(Kind::kBulletList);
      open_.back()->tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
      break;
    }
    case MD_BLOCK_OL: {
      const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
      Open(Kind::kOrderedList);
      open_.back()->tight = d->is_tight != 0;
      open_.back()->start = d->start;
      open_.back()->delimiter = d->mark_delimiter == ')' ? ')' : '.';
      break;
    }
    case MD_BLOCK_LI: {
      const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
      Open(Kind::kItem);
      if (d->is_task) open_.back()->task = d->task_mark == ' ' ? ' ' : 'x';
      break;
    }
    case MD_BLOCK_HR: Open(Kind::kRule); break;
    case MD_BLOCK_H: {
      Open(Kind::kHeading);
      open_.back()->level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
      break;
    }
    case MD_BLOCK_CODE: Open(Kind::kCode); break;
    case MD_BLOCK_HTML: Open(Kind::kHtml); break;
    case MD_BLOCK_P: Open(Kind::kParagraph); break;
    case MD_BLOCK_TABLE: Open(Kind::kTable); break;
    case MD_BLOCK_THEAD: in_header_ = true; break;
    case MD_BLOCK_TBODY: in_header_ = false; break;
    case MD_BLOCK_TR: {
      Open(Kind::kRow);
      open_.back()->header = in_header_;
      break;
    }
    case MD_BLOCK_TH: case MD_BLOCK_TD: {
      Open(Kind::kCell);
      open_.back()->align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
      break;
    }
  }
  return 0;
}

// A heading's images are its logo or its badges: a title has no room for
// them, unless they are all there is, and then their alt text is the title.
void DropImages(Node& heading) {
  std::vector<bool> image(heading.text.size(), false);
  for (auto [from, to] : heading.images) {
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(from), image.begin() + static_cast<std::ptrdiff_t>(to), true);
  }
  bool words = false;
  for (std::size_t i = 0; i < heading.text.size(); ++i) words |= !image[i] && heading.text[i].ch != U' ';
  if (!words) return;
  Cells kept;
  for (std::size_t i = 0; i < heading.text.size(); ++i) {
    const bool doubled_blank = heading.text[i].ch == U' ' && !kept.empty() && kept.back().ch == U' ';
    if (!image[i] && !doubled_blank) kept.push_back(heading.text[i]);
  }
  heading.text = std::move(kept);
}

int TreeBuilder::LeaveBlock(MD_BLOCKTYPE type) {
  if (entered_.empty()) return 0;
  const bool node = entered_.back();
  entered_.pop_back();
  if (!node || open_.size() <= 1) return 0;
  if (type == MD_BLOCK_H) DropImages(*open_.back());
  open_.pop_back();
  return 0;
}

int TreeBuilder::EnterSpan(MD_SPANTYPE type, void* detail) {
  switch (type) {
    case MD_SPAN_EM: ++emphasis_; break;
    case MD_SPAN_STRONG: ++strong_; break;
    case MD_SPAN_DEL: case MD_SPAN_U: ++struck_; break;
    case MD_SPAN_A:
      links_.push_back({Inline().size(), Attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href)});
      break;
    case MD_SPAN_IMG: images_.push_back(Inline().size()); break;
    default: break;
  }
  return 0;
}

// Whether a link's address tells the reader more than its text: an
// autolink's text is its address, give or take the scheme that md4c adds.
bool ShowsAddress(const Cells& text, std::size_t from, const Cells& address) {
  if (address.empty()) return false;
  std::u32string shown, target;
  for (std::size_t i = from; i < text.size(); ++i) shown.push_back(text[i].ch);
  for (const Cell& c : address) target.push_back(c.ch);
  for (std::u32string_view scheme : {U"", U"mailto:", U"http://", U"https://"}) {
    if (target == std::u32string(scheme) + shown) return false;
  }
  return true;
}

int TreeBuilder::LeaveSpan(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_EM: --emphasis_; break;
    case MD_SPAN_STRONG: --strong_; break;
    case MD_SPAN_DEL: case MD_SPAN_U: --struck_; break;
    case MD_SPAN_A: {
      if (links_.empty()) break;
      const OpenLink link = std::move(links_.back());
      links_.pop_back();
      Cells& text = Inline();
      // A heading is a title: where its link leads is no part of it.
      if (!InHeading() && ShowsAddress(text, link.from, link.address)) {
        const uint8_t style = Style();
        AppendMade(text, U" <", style);
        for (Cell c : link.address) text.push_back({c.ch, c.origin, style});
        AppendMade(text, U">", style);
      }
      break;
    }
    case MD_SPAN_IMG: {
      if (images_.empty()) break;
      const std::size_t from = images_.back();
      images_.pop_back();
      Cells& text = Inline();
      if (InHeading()) {
        open_.back()->images.emplace_back(from, text.size());
        break;
      }
      const uint8_t style = Style();
      if (from >= text.size()) {
        AppendMade(text, U"[image]", style);
      } else {
        Cells open;
        AppendMade(open, U"[image: ", style);
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(from), open.begin(), open.end());
        AppendMade(text, U"]", style);
      }
      break;
    }
    default: break;
  }
  return 0;
}

void TreeBuilder::AppendEntity(Cells& out, std::string_view entity, uint32_t origin, uint8_t style) const {
  if (const std::optional<char32_t> ch = DecodeEntity(entity)) {
    out.push_back({*ch, origin, style});
  } else {
    AppendUtf8Text(out, entity, origin, style);
  }
}

Cells TreeBuilder::Attribute(const MD_ATTRIBUTE& a) const {
  Cells out;
  if (a.substr_offsets == nullptr) return out;
  for (std::size_t i = 0; a.substr_offsets[i] < a.size; ++i) {
    const MD_OFFSET from = a.substr_offsets[i], to = a.substr_offsets[i + 1];
    const std::string_view part(a.text + from, to - from);
    const uint32_t origin = OriginOf(a.text + from);
    switch (a.substr_types[i]) {
      case MD_TEXT_ENTITY: AppendEntity(out, part, origin, 0); break;
      case MD_TEXT_NULLCHAR: out.push_back({U'\uFFFD', origin, 0}); break;
      default: AppendUtf8Text(out, part, origin, 0); break;
    }
  }
  return out;
}

// An inline tag that breaks the line, as READMEs write in table cells.
bool IsBreakTag(std::string_view tag) {
  std::string t;
  for (char c : tag) {
    if (c != ' ' && c != '/') t.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return t == "<br>";
}

int TreeBuilder::Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
  const std::string_view s(text, size);
  const uint32_t origin = OriginOf(text);
  const Kind kind = open_.back()->kind;
  switch (type) {
    case MD_TEXT_NULLCHAR: Inline().push_back({U'\uFFFD', origin, Style()}); break;
    case MD_TEXT_BR: Inline().push_back({kHardBreak, origin, 0}); break;
    case MD_TEXT_SOFTBR: Inline().push_back({U' ', origin, Style()}); break;
    case MD_TEXT_ENTITY: AppendEntity(Inline(), s, origin, Style()); break;
    case MD_TEXT_CODE:
      if (kind == Kind::kCode) {
        AppendUtf8Text(open_.back()->text, s, origin, 0);
      } else {
        // A code span's line end is a blank (md4c passes it as "\n" or " ").
        Cells& out = Inline();
        const std::size_t first = out.size();
        AppendUtf8Text(out, s, origin, Style());
        for (std::size_t i = first; i < out.size(); ++i) {
          if (out[i].ch == U'\n') out[i].ch = U' ';
        }
      }
      break;
    case MD_TEXT_HTML:
      if (kind == Kind::kHtml) {
        AppendUtf8Text(open_.back()->text, s, origin, 0);
      } else if (IsBreakTag(s)) {
        Inline().push_back({kHardBreak, origin, 0});
      }
      break;
    default: AppendUtf8Text(Inline(), s, origin, Style()); break;
  }
  return 0;
}

Node ParseMarkdown(std::string_view input, std::size_t from) {
  TreeBuilder builder(input);
  MD_PARSER parser{};
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEURLAUTOLINKS |
                 MD_FLAG_PERMISSIVEWWWAUTOLINKS | MD_FLAG_PERMISSIVEEMAILAUTOLINKS;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<TreeBuilder*>(self)->EnterBlock(type, detail);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
    return static_cast<TreeBuilder*>(self)->LeaveBlock(type);
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
    return static_cast<TreeBuilder*>(self)->EnterSpan(type, detail);
  };
  parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
    return static_cast<TreeBuilder*>(self)->LeaveSpan(type);
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    return static_cast<TreeBuilder*>(self)->Text(type, text, size);
  };
  const std::string_view body = input.substr(from);
  md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &builder);
  return std::move(builder.root());
}

// ---------------------------------------------------------------------------
// Laying blocks out in columns

// However deep lists and quotes nest, their text keeps this many columns
// (or half the width, on a narrow screen).
constexpr std::size_t kNarrowest = 20;
// A table column keeps this many (or its content's width, if less) before
// every column has to give up more.
constexpr std::size_t kNarrowestColumn = 8;

// Drops blank lines at the start and the end and all but one of a run.
void TidyBlankLines(Lines& lines) {
  Lines out;
  for (Line& line : lines) {
    if (IsBlank(line) && (out.empty() || IsBlank(out.back()))) continue;
    out.push_back(std::move(line));
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  lines = std::move(out);
}

// One run of inline text without a hard break, wrapped at its blanks.
void WrapRun(const Cells& text, std::size_t from, std::size_t to, std::size_t width, Lines& out) {
  Cells line;
  std::size_t pos = from;
  while (pos < to) {
    const std::size_t blanks = pos;
    while (pos < to && text[pos].ch == U' ') ++pos;
    const std::size_t word = pos;
    while (pos < to && text[pos].ch != U' ') ++pos;
    if (word == pos) break;
    if (!line.empty() && line.size() + (pos - blanks) <= width) {
      line.insert(line.end(), text.begin() + static_cast<std::ptrdiff_t>(blanks),
                  text.begin() + static_cast<std::ptrdiff_t>(pos));
      continue;
    }
    if (!line.empty()) out.push_back({std::move(line)});
    line.clear();
    // A word longer than the width is cut: the reader has no other way to
    // show it whole than scrolling sideways, which prose should not need.
    std::size_t piece = word;
    for (; pos - piece > width; piece += width) {
      out.push_back({Cells(text.begin() + static_cast<std::ptrdiff_t>(piece),
                           text.begin() + static_cast<std::ptrdiff_t>(piece + width))});
    }
    line.assign(text.begin() + static_cast<std::ptrdiff_t>(piece), text.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  out.push_back({std::move(line)});
}

Lines Wrap(const Cells& text, std::size_t width) {
  Lines out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i].ch == kHardBreak) {
      WrapRun(text, from, i, width, out);
      from = i + 1;
    }
  }
  TidyBlankLines(out);
  return out;
}

// The longest run between hard breaks: the width text needs to stand
// unwrapped.
std::size_t NaturalWidth(const Cells& text) {
  std::size_t widest = 0, run = 0;
  for (const Cell& c : text) {
    run = c.ch == kHardBreak ? 0 : run + 1;
    widest = std::max(widest, run);
  }
  return widest;
}

Cells WithStyle(Cells text, uint8_t style) {
  for (Cell& c : text) c.style |= style;
  return text;
}

Line Prefixed(std::u32string_view prefix, const Line& line) {
  Line out;
  out.from = line.from;
  AppendMade(out.cells, prefix);
  out.cells.insert(out.cells.end(), line.cells.begin(), line.cells.end());
  return out;
}

// What laying out finds worth telling the author.
struct LayoutNotes {
  std::size_t too_wide_tables = 0;
  uint32_t first_too_wide_table = kNoOrigin;
};

uint32_t FirstOrigin(const Cells& cells) {
  for (const Cell& c : cells) {
    if (c.origin != kNoOrigin) return c.origin;
  }
  return kNoOrigin;
}

uint32_t FirstOrigin(const Node& n) {
  uint32_t o = FirstOrigin(n.text);
  for (std::size_t i = 0; o == kNoOrigin && i < n.children.size(); ++i) o = FirstOrigin(n.children[i]);
  return o;
}

class Layout {
 public:
  Layout(std::size_t width, LayoutNotes& notes) : narrowest_(std::min(kNarrowest, width / 2)), notes_(notes) {}

  Lines Block(const Node& n, std::size_t width);

 private:
  Lines Blocks(const std::vector<Node>& blocks, std::size_t width, bool blank_between);
  Lines Literal(const Node& n);
  Lines Quote(const Node& n, std::size_t width);
  Lines List(const Node& n, std::size_t width);
  Lines Table(const Node& n, std::size_t width);
  // The width inside a quote's bar or a list's marker.
  std::size_t Inner(std::size_t width, std::size_t indent) const {
    return std::max(width > indent ? width - indent : 0, std::max<std::size_t>(narrowest_, 1));
  }

  std::size_t narrowest_;
  LayoutNotes& notes_;
};

Lines Layout::Block(const Node& n, std::size_t width) {
  switch (n.kind) {
    case Kind::kParagraph: return Wrap(n.text, width);
    case Kind::kHeading: return Wrap(WithStyle(n.text, kBold), width);
    case Kind::kCode: case Kind::kHtml: return Literal(n);
    case Kind::kRule: {
      Line rule;
      AppendMade(rule.cells, std::u32string(width, U'─'));
      return {rule};
    }
    case Kind::kQuote: return Quote(n, width);
    case Kind::kBulletList: case Kind::kOrderedList: return List(n, width);
    case Kind::kTable: return Table(n, width);
    case Kind::kDocument: case Kind::kItem: return Blocks(n.children, width, true);
    case Kind::kRow: case Kind::kCell: break;
  }
  return {};
}

Lines Layout::Blocks(const std::vector<Node>& blocks, std::size_t width, bool blank_between) {
  Lines out;
  for (const Node& child : blocks) {
    Lines lines = Block(child, width);
    if (lines.empty()) continue;
    if (blank_between && !out.empty()) out.push_back({});
    for (Line& line : lines) out.push_back(std::move(line));
  }
  return out;
}

// A code or HTML block: each line as written, two columns in.
Lines Layout::Literal(const Node& n) {
  Lines out;
  Line line{{}, From::kCode};
  AppendMade(line.cells, U"  ");
  for (const Cell& c : n.text) {
    if (c.ch == U'\n') {
      out.push_back(std::move(line));
      line = Line{{}, From::kCode};
      AppendMade(line.cells, U"  ");
    } else if (c.ch != U'\r') {
      line.cells.push_back(c);
    }
  }
  out.push_back(std::move(line));
  TidyBlankLines(out);
  return out;
}

Lines Layout::Quote(const Node& n, std::size_t width) {
  Lines out;
  for (const Line& line : Blocks(n.children, Inner(width, 2), true)) out.push_back(Prefixed(U"│ ", line));
  return out;
}

Lines Layout::List(const Node& n, std::size_t width) {
  // Numbers stand right-aligned, so that the text of every item starts in
  // one column.
  std::size_t number_width = 0;
  if (n.kind == Kind::kOrderedList) {
    const std::size_t last = n.start + (n.children.empty() ? 0 : n.children.size() - 1);
    number_width = std::to_string(last).size();
  }
  Lines out;
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    const Node& item = n.children[i];
    std::u32string marker;
    if (n.kind == Kind::kOrderedList) {
      const std::string number = std::to_string(n.start + i);
      marker.append(number_width - number.size(), U' ');
      for (char d : number) marker.push_back(static_cast<char32_t>(d));
      marker.push_back(static_cast<char32_t>(n.delimiter));
      marker.push_back(U' ');
    } else {
      marker = U"• ";
    }
    if (item.task != 0) marker += item.task == ' ' ? U"[ ] " : U"[x] ";
    const std::u32string indent(marker.size(), U' ');

    Lines lines = Blocks(item.children, Inner(width, marker.size()), !n.tight);
    if (lines.empty()) lines.push_back({});
    if (!n.tight && !out.empty()) out.push_back({});
    for (std::size_t k = 0; k < lines.size(); ++k) {
      out.push_back(k == 0 ? Prefixed(marker, lines[k]) : IsBlank(lines[k]) ? Line{} : Prefixed(indent, lines[k]));
    }
  }
  return out;
}

// Column widths for a table that must fit `room` columns of content: the
// widest columns give up columns first, down to kNarrowestColumn, then all
// of them down to one.
std::vector<std::size_t> FitColumns(const std::vector<std::size_t>& natural, std::size_t room) {
  const auto sum_for = [&natural](std::size_t cap, std::size_t floor) {
    std::size_t sum = 0;
    for (std::size_t w : natural) sum += std::min(w, std::max(cap, std::min(w, floor)));
    return sum;
  };
  std::size_t floor = kNarrowestColumn;
  if (sum_for(0, floor) > room) floor = 1;
  if (sum_for(0, floor) > room) {
    std::vector<std::size_t> widths;
    for (std::size_t w : natural) widths.push_back(std::min(w, floor));
    return widths;
  }
  // The largest cap on every column's width that fits, then what room is
  // left handed out to the capped columns from the left.
  std::size_t low = 0, high = *std::max_element(natural.begin(), natural.end());
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (sum_for(mid, floor) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  std::vector<std::size_t> widths;
  for (std::size_t w : natural) widths.push_back(std::min(w, std::max(low, std::min(w, floor))));
  std::size_t left = room - sum_for(low, floor);
  for (std::size_t c = 0; c < widths.size() && left > 0; ++c) {
    if (widths[c] < natural[c]) ++widths[c], --left;
  }
  return widths;
}

Lines Layout::Table(const Node& n, std::size_t width) {
  std::size_t columns = 0;
  for (const Node& row : n.children) columns = std::max(columns, row.children.size());
  if (columns == 0) return {};
  std::vector<std::size_t> natural(columns, 1);
  std::vector<MD_ALIGN> align(columns, MD_ALIGN_DEFAULT);
  for (const Node& row : n.children) {
    for (std::size_t c = 0; c < row.children.size(); ++c) {
      natural[c] = std::max(natural[c], NaturalWidth(row.children[c].text));
      if (row.header) align[c] = row.children[c].align;
    }
  }
  // Each column takes its content and a blank either side, and one more
  // column for the frame on the left of each and on the right of the last.
  const std::size_t frame = 3 * columns + 1;
  std::vector<std::size_t> widths = natural;
  std::size_t total = frame;
  for (std::size_t w : natural) total += w;
  if (total > width) {
    widths = FitColumns(natural, width > frame ? width - frame : 0);
    std::size_t fitted = frame;
    for (std::size_t w : widths) fitted += w;
    if (fitted > width) {
      if (notes_.too_wide_tables++ == 0) notes_.first_too_wide_table = FirstOrigin(n);
    }
  }

  const auto rule = [&widths](char32_t left, char32_t middle, char32_t right) {
    Line line{{}, From::kTable};
    for (std::size_t c = 0; c < widths.size(); ++c) {
      line.cells.push_back({c == 0 ? left : middle, kNoOrigin, 0});
      AppendMade(line.cells, std::u32string(widths[c] + 2, U'─'));
    }
    line.cells.push_back({right, kNoOrigin, 0});
    return line;
  };

  // Once a row takes more than one line, a rule between the rows shows
  // where each one ends.
  std::vector<Lines> rows;
  bool tall_rows = false;
  for (const Node& row : n.children) {
    std::vector<Lines> cells(columns);
    std::size_t height = 1;
    for (std::size_t c = 0; c < row.children.size(); ++c) {
      cells[c] = Wrap(row.header ? WithStyle(row.children[c].text, kBold) : row.children[c].text, widths[c]);
      height = std::max(height, cells[c].size());
    }
    tall_rows = tall_rows || (height > 1 && !row.header);
    Lines lines(height, Line{{}, From::kTable});
    for (std::size_t k = 0; k < height; ++k) {
      Cells& out = lines[k].cells;
      for (std::size_t c = 0; c < columns; ++c) {
        AppendMade(out, U"│ ");
        const Cells empty;
        const Cells& text = k < cells[c].size() ? cells[c][k].cells : empty;
        const std::size_t pad = widths[c] > text.size() ? widths[c] - text.size() : 0;
        const std::size_t before = align[c] == MD_ALIGN_RIGHT ? pad : align[c] == MD_ALIGN_CENTER ? pad / 2 : 0;
        AppendMade(out, std::u32string(before, U' '));
        out.insert(out.end(), text.begin(), text.end());
        AppendMade(out, std::u32string(pad - before + 1, U' '));
      }
      AppendMade(out, U"│");
    }
    rows.push_back(std::move(lines));
  }

  Lines out{rule(U'┌', U'┬', U'┐')};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0 && (n.children[r - 1].header || tall_rows)) out.push_back(rule(U'├', U'┼', U'┤'));
    for (Line& line : rows[r]) out.push_back(std::move(line));
  }
  out.push_back(rule(U'└', U'┴', U'┘'));
  return out;
}

// ---------------------------------------------------------------------------
// Front matter

struct FrontMatter {
  std::size_t end = 0;  // where the Markdown starts
  RichText title;
  RichText description, author, date;
};

RichText RichOf(const Cells& cells) {
  RichText out;
  for (const Cell& c : cells) out.Append(c.ch, c.origin);
  return out;
}

// A value as written after "key:", without the quotes around it.
Cells ScalarValue(std::string_view input, std::size_t from, std::size_t to) {
  while (from < to && input[from] == ' ') ++from;
  while (to > from && (input[to - 1] == ' ' || input[to - 1] == '\r')) --to;
  if (to - from >= 2 && (input[from] == '"' || input[from] == '\'') && input[to - 1] == input[from]) ++from, --to;
  Cells out;
  AppendUtf8Text(out, input.substr(from, to - from), static_cast<uint32_t>(from), 0);
  return out;
}

// A block of YAML between a first line "---" and a line "---" or "...";
// only a few plain keys are read, each "key: value" on one line, or the
// value on the indented lines that follow ("- " items of a list are joined
// with commas, other lines with blanks).
FrontMatter ReadFrontMatter(std::string_view input, std::size_t from) {
  FrontMatter fm;
  struct Span {
    std::size_t from, to;  // without the line end
  };
  std::vector<Span> lines;
  std::size_t pos = from;
  std::optional<std::size_t> end;
  while (pos < input.size()) {
    std::size_t eol = input.find('\n', pos);
    const std::size_t next = eol == std::string_view::npos ? input.size() : eol + 1;
    if (eol == std::string_view::npos) eol = input.size();
    std::size_t to = eol;
    while (to > pos && (input[to - 1] == '\r' || input[to - 1] == ' ')) --to;
    const std::string_view text = input.substr(pos, to - pos);
    if (lines.empty() && pos == from) {
      if (text != "---") return fm;
    } else if (text == "---" || text == "...") {
      end = next;
      break;
    }
    lines.push_back({pos, to});
    pos = next;
  }
  if (!end) return fm;
  // A rule, a paragraph and a setext underline also start with "---": only
  // what reads as YAML is taken for front matter, and hidden.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = input.substr(lines[i].from, lines[i].to - lines[i].from);
    if (line.empty() || line[0] == ' ' || line[0] == '#') continue;
    const std::size_t key =
        line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    if (key == 0 || key == std::string_view::npos || line[key] != ':' ||
        (key + 1 < line.size() && line[key + 1] != ' ')) {
      return fm;
    }
  }
  fm.end = *end;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = input.substr(lines[i].from, lines[i].to - lines[i].from);
    const std::size_t colon = line.find(':');
    if (line.empty() || line[0] == ' ' || line[0] == '#' || colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    RichText* field = key == "title"         ? &fm.title
                      : key == "description" ? &fm.description
                      : key == "author"      ? &fm.author
                      : key == "date"        ? &fm.date
                                             : nullptr;
    if (field == nullptr) continue;
    Cells value = ScalarValue(input, lines[i].from + colon + 1, lines[i].to);
    const bool block = value.empty() || (value.size() <= 2 && (value[0].ch == U'>' || value[0].ch == U'|'));
    if (block) {
      value.clear();
      for (; i + 1 < lines.size() && input[lines[i + 1].from] == ' '; ++i) {
        std::size_t f = lines[i + 1].from;
        while (f < lines[i + 1].to && input[f] == ' ') ++f;
        const bool item = f + 1 < lines[i + 1].to && input[f] == '-' && input[f + 1] == ' ';
        if (item) f += 2;
        if (!value.empty()) AppendMade(value, item ? U", " : U" ");
        const Cells part = ScalarValue(input, f, lines[i + 1].to);
        value.insert(value.end(), part.begin(), part.end());
      }
    }
    *field = RichOf(value);
  }
  return fm;
}

// ---------------------------------------------------------------------------
// The whole

// Where a byte of the input stands, for a message.
void Place(std::string_view input, uint32_t origin, Diagnostic& d) {
  if (origin == kNoOrigin || origin > input.size()) return;
  d.line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < origin; ++i) {
    if (input[i] == '\n') ++d.line, line_start = i + 1;
  }
  d.column = 1;
  for (std::size_t i = line_start; i < origin; ++i) {
    if ((static_cast<uint8_t>(input[i]) & 0xC0) != 0x80) ++d.column;
  }
}

// A line as it is stored: its trailing blanks dropped, a switch wherever
// the style changes, and every style closed at its end. `order` is the
// order in which the styles open, so that what runs over from one line to
// the next reopens nested as it was.
RichText StoredLine(const Line& line, std::vector<uint8_t>& order) {
  std::size_t end = line.cells.size();
  while (end > 0 && line.cells[end - 1].ch == U' ') --end;
  RichText out;
  std::vector<uint8_t> open;
  const auto on = [](uint8_t bit) {
    return bit == kBold ? m::kBoldOn : bit == kItalic ? m::kItalicOn : m::kUnderlineOn;
  };
  const auto off = [](uint8_t bit) {
    return bit == kBold ? m::kBoldOff : bit == kItalic ? m::kItalicOff : m::kUnderlineOff;
  };
  const auto switch_to = [&](uint8_t want) {
    for (std::size_t i = open.size(); i-- > 0;) {
      if ((want & open[i]) == 0) {
        out.Append(StyleSwitch(off(open[i])));
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    std::vector<uint8_t> preference = order;
    for (uint8_t bit : {kBold, kItalic, kUnderline}) preference.push_back(bit);
    for (uint8_t bit : preference) {
      if ((want & bit) != 0 && std::find(open.begin(), open.end(), bit) == open.end()) {
        out.Append(StyleSwitch(on(bit)));
        open.push_back(bit);
      }
    }
  };
  for (std::size_t i = 0; i < end; ++i) {
    if (line.cells[i].style != 0 || !open.empty()) switch_to(line.cells[i].style);
    out.Append(line.cells[i].ch, line.cells[i].origin);
  }
  order = open;
  switch_to(0);
  return out;
}

// A heading's text without its styles, as the menu and the bar show it.
RichText PlainTitle(const Cells& text) {
  std::size_t from = 0, to = text.size();
  const auto blank = [](char32_t ch) { return ch == U' ' || ch == kHardBreak; };
  while (from < to && blank(text[from].ch)) ++from;
  while (to > from && blank(text[to - 1].ch)) --to;
  RichText out;
  for (std::size_t i = from; i < to; ++i) out.Append(text[i].ch == kHardBreak ? U' ' : text[i].ch, text[i].origin);
  return out;
}

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::size_t Columns(const RichText& line) {
  return static_cast<std::size_t>(
      std::count_if(line.text.begin(), line.text.end(), [](char32_t ch) { return !IsStyleSwitch(ch); }));
}

using Warn = std::function<void(uint32_t origin, std::string message)>;

// The headings that start sections: those of the first two levels, while
// the menu holds them all; past that the second level gives way first.
std::vector<const Node*> SectionHeadings(const Node& document, const Warn& warn) {
  std::vector<const Node*> first, second, both;
  for (const Node& n : document.children) {
    if (n.kind != Kind::kHeading || n.level > 2 || PlainTitle(n.text).empty()) continue;
    (n.level == 1 ? first : second).push_back(&n);
    both.push_back(&n);
  }
  const std::size_t menu = m::kMaxTitles;
  if (both.size() <= menu) return both;

  const std::vector<const Node*>& kept = first.empty() ? second : first;
  const std::string why = "the document has " + Count(both.size(), "heading", "headings") +
                          " of levels 1 and 2, and a reader's menu holds " + std::to_string(menu) + " sections";
  const auto shown_bold = [](std::size_t n) {
    return n == 1 ? " is shown as a bold line, not as a section" : " are shown as bold lines, not as sections";
  };
  if (!first.empty() && !second.empty()) {
    warn(FirstOrigin(second.front()->text),
         why + ": the " + Count(second.size(), "level-2 heading", "level-2 headings") + shown_bold(second.size()));
  }
  if (kept.size() > menu) {
    const std::size_t over = kept.size() - menu;
    warn(FirstOrigin(kept[menu]->text), why + ": the " + Count(over, "heading", "headings") + " of level " +
                                            (first.empty() ? "2" : "1") + " after the first " +
                                            std::to_string(menu) + shown_bold(over));
  }
  return {kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.size(), menu))};
}

// The Info lines the front matter gives: the description over as many
// lines as it needs, then the author and the date.
std::vector<RichText> InfoLines(const FrontMatter& fm, const Warn& warn) {
  std::vector<RichText> out;
  if (!fm.description.empty()) {
    Cells text;
    for (std::size_t i = 0; i < fm.description.text.size(); ++i) {
      text.push_back({fm.description.text[i], fm.description.origin[i], 0});
    }
    Lines wrapped = Wrap(text, static_cast<std::size_t>(m::kInfoCapacity));
    const std::size_t room =
        static_cast<std::size_t>(m::kMaxInfoLines) - (fm.author.empty() ? 0 : 1) - (fm.date.empty() ? 0 : 1);
    if (wrapped.size() > room) {
      warn(FirstOrigin(wrapped[room].cells), "the description takes " + std::to_string(wrapped.size()) +
                                                 " lines of the Info box, which holds " +
                                                 std::to_string(m::kMaxInfoLines) + ": it is cut after " +
                                                 std::to_string(room));
      wrapped.resize(room);
    }
    std::vector<uint8_t> order;
    for (const Line& line : wrapped) out.push_back(StoredLine(line, order));
  }
  if (!fm.author.empty()) out.push_back(fm.author);
  if (!fm.date.empty()) out.push_back(fm.date);
  return out;
}

// Each character followed by a kWidening for every column it takes once
// stored beyond its first, so that the layout counts what the reader shows.
void Widen(Node& n, const std::function<std::size_t(char32_t)>& columns) {
  Cells widened;
  widened.reserve(n.text.size());
  for (const Cell& cell : n.text) {
    widened.push_back(cell);
    for (std::size_t k = columns(cell.ch); k > 1; --k) widened.push_back({kWidening, cell.origin, cell.style});
  }
  n.text = std::move(widened);
  for (Node& child : n.children) Widen(child, columns);
}

}  // namespace

RenderedText RenderMarkdown(std::string_view input, std::string_view file_name, const MarkdownOptions& options) {
  RenderedText out;
  const std::size_t width = static_cast<std::size_t>(std::max(options.width, 1));
  const Warn warn = [&](uint32_t origin, std::string message) {
    Diagnostic d{std::string(file_name), 0, 0, std::move(message), true};
    Place(input, origin, d);
    out.diagnostics.push_back(std::move(d));
  };

  std::size_t start = input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const FrontMatter fm = ReadFrontMatter(input, start);
  if (fm.end > 0) start = fm.end;
  Node document = ParseMarkdown(input, start);
  if (options.stored_columns) Widen(document, options.stored_columns);
  const std::vector<const Node*> sections = SectionHeadings(document, warn);

  LayoutNotes notes;
  Layout layout(width, notes);
  Lines lines;
  for (const Node& n : document.children) {
    Lines block = layout.Block(n, width);
    if (block.empty()) continue;
    if (!lines.empty()) lines.push_back({});
    if (std::find(sections.begin(), sections.end(), &n) != sections.end()) {
      out.sections.push_back({PlainTitle(n.text), lines.size()});
    }
    for (Line& line : block) lines.push_back(std::move(line));
  }
  if (out.sections.empty() && !lines.empty()) {
    const std::size_t slash = file_name.find_last_of('/');
    Cells base;
    AppendUtf8Text(base, file_name.substr(slash == std::string_view::npos ? 0 : slash + 1), kNoOrigin, 0);
    out.sections.push_back({RichOf(base), 0});
  }

  // Lines wider than the width, by what they belong to, and the first
  // place of each kind. Those too long for the reader to reach at all are
  // no matter for a warning that says it scrolls to them: the storing step
  // refuses them.
  const std::size_t reach = width + static_cast<std::size_t>(manuscript::kMaxPlainLine - manuscript::kScreenColumns);
  std::size_t wide[3] = {};
  uint32_t first_wide[3] = {kNoOrigin, kNoOrigin, kNoOrigin};
  std::vector<uint8_t> order;
  for (const Line& line : lines) {
    RichText stored = StoredLine(line, order);
    const auto kind = static_cast<std::size_t>(line.from);
    const std::size_t columns = Columns(stored);
    if (columns > width && columns <= reach && wide[kind]++ == 0) first_wide[kind] = FirstOrigin(line.cells);
    out.lines.push_back(std::move(stored));
  }
  const auto them = [](std::size_t n) { return n == 1 ? "it" : "them"; };
  if (const std::size_t n = wide[static_cast<std::size_t>(From::kCode)]; n > 0) {
    warn(first_wide[static_cast<std::size_t>(From::kCode)],
         Count(n, "line of a code block is", "lines of code blocks are") + " wider than " + std::to_string(width) +
             " columns; the reader scrolls sideways to show " + them(n));
  }
  if (const std::size_t n = wide[static_cast<std::size_t>(From::kText)]; n > 0) {
    warn(first_wide[static_cast<std::size_t>(From::kText)],
         Count(n, "line is", "lines are") + " nested too deep to fit " + std::to_string(width) +
             " columns; the reader scrolls sideways to show " + them(n));
  }
  if (notes.too_wide_tables > 0) {
    const bool one = notes.too_wide_tables == 1;
    warn(notes.first_too_wide_table,
         Count(notes.too_wide_tables, "table has", "tables have") + " too many columns to fit " +
             std::to_string(width) + " columns even with " + (one ? "its" : "their") +
             " cells wrapped; the reader scrolls sideways to show " + (one ? "it" : "them"));
  }

  for (const Node* n : sections) {
    if (n->level != 1) continue;
    out.label = PlainTitle(n->text);
    break;
  }
  if (!fm.title.empty()) out.label = fm.title;
  out.info_lines = InfoLines(fm, warn);
  return out;
}

}  // namespace quire::bind

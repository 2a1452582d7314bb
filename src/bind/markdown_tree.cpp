#include "bind/markdown_tree.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bind/markdown_entities.h"
#include "bind/markdown_html.h"
#include "bind/messages.h"

namespace quire::bind::markdown {

namespace {

class TreeBuilder {
 public:
  // md4c reads `read`: input[from..], or the text `made` stands for.
  TreeBuilder(std::string_view input, std::size_t from, const Reading& reading,
              HtmlDropped& dropped)
      : input_(input),
        read_(reading.made != nullptr ? std::string_view(reading.made->text) : input.substr(from)),
        from_(from),
        made_(reading.made),
        written_(reading.written),
        each_block_(reading.each_block),
        dropped_(dropped),
        html_(dropped) {}

  Node& root() { return root_; }
  // The document's blocks read whole so far, handed to `each_block` and let
  // go; only between blocks at the top level, where no pointer into them is
  // open.
  void HandOver() {
    if (each_block_ == nullptr || open_.size() > 1) return;
    for (Node& n : root_.children) (*each_block_)(n);
    root_.children.clear();
    root_.loose_text_open = false;
  }
  std::string_view read() const { return read_; }
  // A warning for each way of writing a reference that names no character
  // a line can hold, at its first place, in the order of those places.
  void WarnFaultyEntities(const Warn& warn) const;

  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int LeaveSpan(MD_SPANTYPE type);
  int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size);

 private:
  // md4c hands out pointers into what it reads, except for the few characters
  // it makes up (a blank for a line end inside a code span, indentation).
  uint32_t OriginOf(const MD_CHAR* p) const {
    const std::less_equal<const char*> le;
    if (!le(read_.data(), p) || le(read_.data() + read_.size(), p)) return kNoOrigin;
    const auto at = static_cast<std::size_t>(p - read_.data());
    return made_ != nullptr ? made_->OriginOf(at) : static_cast<uint32_t>(from_ + at);
  }
  uint8_t Style() const {
    return static_cast<uint8_t>((strong_ > 0 ? kBold : 0) | (emphasis_ > 0 ? kItalic : 0) |
                                (struck_ > 0 ? kStrikeStyle : 0) |
                                (underlined_ > 0 ? kUnderline : 0) | (code_ > 0 ? kCodeStyle : 0) |
                                (links_.empty() ? 0 : kLinkStyle) | html_.Style());
  }
  void Open(Kind kind);
  // A quote, list or item nested deeper than the tree goes.
  void EnterTooDeep(MD_BLOCKTYPE type, void* detail);
  // Where inline text goes now.
  Cells& Inline();
  void AppendEntity(Cells& out, std::string_view entity, uint32_t origin, uint8_t style);
  // Text that md4c passed with its character references as written.
  void AppendDecoded(Cells& out, std::string_view text, uint32_t origin, uint8_t style);
  // Whether `text` is the whole of an autolink's text (<https://...>).
  bool IsAutolinkText(std::string_view text, uint32_t origin, const Cells& out) const;
  void CountFault(std::string_view entity, DecodedEntity::Fault fault, uint32_t origin);
  Cells Attribute(const MD_ATTRIBUTE& a);
  bool InHeading() const { return open_.back()->kind == Kind::kHeading; }
  // The inline tag read so far, once md4c has moved past it.
  void ApplyHtml() {
    if (!html_.Pending()) return;
    Node& top = *open_.back();
    const unsigned level = html_.Apply(Inline(), InHeading() ? &top : nullptr, Style());
    if (level > 0 && top.kind == Kind::kParagraph) {
      top.kind = Kind::kHeading;
      top.level = level;
    }
  }
  // An inline tag lasts no longer than the block of text it opens in.
  void AtBlockEdge() {
    ApplyHtml();
    html_.EndBlock();
  }
  // The blocks an HTML block gives, in its place.
  void CloseHtmlBlock();

  std::string_view input_;
  std::string_view read_;
  std::size_t from_;
  const MadeText* made_;
  Spans* written_;
  const std::function<void(Node&)>* each_block_;
  Node root_;
  std::vector<Node*> open_{&root_};
  // For each block entered and not yet left: whether it got a node.
  std::vector<bool> entered_;
  // Items entered past kDeepest and not yet left, and whether the list
  // they are in is tight.
  int deep_items_ = 0;
  bool deep_tight_ = true;
  bool in_header_ = false;
  int strong_ = 0, emphasis_ = 0, struck_ = 0, underlined_ = 0, code_ = 0;
  struct OpenLink {
    std::size_t from;  // where the link's text starts in Inline()
    Cells address;
    // The faulty references of an address that md4c copied, so that they
    // have no place in the input: they are placed at the link's text.
    std::vector<std::pair<std::string, DecodedEntity::Fault>> unplaced;
  };
  std::vector<OpenLink> links_;
  std::vector<std::size_t> images_;  // where each open image's alt text starts
  struct FaultyEntity {
    DecodedEntity::Fault fault;
    int count = 0;
    uint32_t first = kNoOrigin;
  };
  std::map<std::string, FaultyEntity, std::less<>> faulty_entities_;  // by the reference as written
  // While an address is read: where its faulty references with no place go.
  std::vector<std::pair<std::string, DecodedEntity::Fault>>* unplaced_ = nullptr;
  HtmlDropped& dropped_;
  InlineHtml html_;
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
    case Kind::kParagraph:
    case Kind::kHeading:
    case Kind::kCell:
    case Kind::kCode:
    case Kind::kHtml: return top.text;
    default: break;
  }
  if (!top.loose_text_open) {
    top.children.push_back(Node{});
    top.children.back().kind = Kind::kParagraph;
    top.loose_text_open = true;
  }
  return top.children.back().text;
}

// Quotes, lists and items nested deeper than this (a list level is two:
// the list and its item) add no level to the tree, since the layout
// recurses once per level; the indents stop growing long before (in
// markdown_layout), so nothing shows the difference. Each item past it is
// one more item of a single list at this depth, so that it keeps its
// bullet; a quote past it adds nothing.
constexpr std::size_t kDeepest = 96;

bool IsList(const Node& n) { return n.kind == Kind::kBulletList || n.kind == Kind::kOrderedList; }

char TaskOf(const MD_BLOCK_LI_DETAIL& d) {
  return d.is_task ? (d.task_mark == ' ' ? ' ' : 'x') : 0;
}

void TreeBuilder::EnterTooDeep(MD_BLOCKTYPE type, void* detail) {
  open_.back()->loose_text_open = false;  // each item's text a paragraph of its own
  entered_.push_back(false);
  if (type == MD_BLOCK_UL) deep_tight_ = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
  if (type == MD_BLOCK_OL) deep_tight_ = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->is_tight != 0;
  if (type != MD_BLOCK_LI) return;
  // The item before it, if still open, gives way: whatever follows goes
  // into this one. So the one list only ever grows at its end, and no
  // pointer into it is left behind.
  if (deep_items_++ > 0) open_.pop_back();
  Node& top = *open_.back();
  if (!IsList(top) && (top.children.empty() || !IsList(top.children.back()))) {
    top.children.push_back(Node{});
    top.children.back().kind = Kind::kBulletList;
    top.children.back().tight = deep_tight_;
  }
  Node& list = IsList(top) ? top : top.children.back();
  list.children.push_back(Node{});
  list.children.back().kind = Kind::kItem;
  list.children.back().task = TaskOf(*static_cast<MD_BLOCK_LI_DETAIL*>(detail));
  open_.push_back(&list.children.back());
}

int TreeBuilder::EnterBlock(MD_BLOCKTYPE type, void* detail) {
  AtBlockEdge();
  HandOver();
  const bool container =
      type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL || type == MD_BLOCK_LI;
  const bool nodeless = type == MD_BLOCK_DOC || type == MD_BLOCK_THEAD || type == MD_BLOCK_TBODY;
  if (container && open_.size() > kDeepest) {
    EnterTooDeep(type, detail);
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
      Open(Kind::kItem);
      open_.back()->task = TaskOf(*static_cast<MD_BLOCK_LI_DETAIL*>(detail));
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
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
      Open(Kind::kCell);
      open_.back()->align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
      break;
    }
  }
  return 0;
}

// A heading's images are its logo or its badges: a title has no room for
// them, unless they are all there is, and then their alt text is the title.
Cells TitleWithoutImages(const Node& heading) {
  std::vector<bool> image(heading.text.size(), false);
  for (auto [from, to] : heading.images) {
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(from),
              image.begin() + static_cast<std::ptrdiff_t>(to), true);
  }
  bool words = false;
  for (std::size_t i = 0; i < heading.text.size(); ++i) {
    words |= !image[i] && heading.text[i].ch != U' ';
  }
  if (!words) return heading.text;
  Cells kept;
  for (std::size_t i = 0; i < heading.text.size(); ++i) {
    const bool doubled_blank =
        heading.text[i].ch == U' ' && !kept.empty() && kept.back().ch == U' ';
    if (!image[i] && !doubled_blank) kept.push_back(heading.text[i]);
  }
  while (!kept.empty() && kept.back().ch == U' ') kept.pop_back();
  while (!kept.empty() && kept.front().ch == U' ') kept.erase(kept.begin());
  return kept;
}

}  // namespace

void CloseHeading(Node& heading) {
  heading.title = TitleWithoutImages(heading);
  Cells& text = heading.text;
  for (auto it = heading.images.rbegin(); it != heading.images.rend(); ++it) {
    const auto [from, to] = *it;
    const uint8_t style = from < text.size() ? text[from].style : 0;
    Cells close, open;
    AppendMade(close, U"]", style);
    AppendMade(open, from == to ? U"[image" : U"[image: ", style);
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(to), close.begin(), close.end());
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(from), open.begin(), open.end());
  }
  heading.images.clear();
}

namespace {

int TreeBuilder::LeaveBlock(MD_BLOCKTYPE type) {
  AtBlockEdge();
  if (entered_.empty()) return 0;
  const bool node = entered_.back();
  entered_.pop_back();
  if (!node && type == MD_BLOCK_LI && deep_items_ > 0 && --deep_items_ == 0) open_.pop_back();
  if (!node || open_.size() <= 1) return 0;
  if (open_.back()->kind == Kind::kHeading) CloseHeading(*open_.back());
  if (type == MD_BLOCK_HTML) {
    CloseHtmlBlock();
    return 0;
  }
  open_.pop_back();
  return 0;
}

void TreeBuilder::CloseHtmlBlock() {
  const Cells html = std::move(open_.back()->text);
  open_.pop_back();
  std::vector<Node>& siblings = open_.back()->children;
  siblings.pop_back();
  for (Node& n : HtmlBlocks(html, dropped_)) siblings.push_back(std::move(n));
}

int TreeBuilder::EnterSpan(MD_SPANTYPE type, void* detail) {
  ApplyHtml();
  switch (type) {
    case MD_SPAN_EM: ++emphasis_; break;
    case MD_SPAN_STRONG: ++strong_; break;
    case MD_SPAN_DEL: ++struck_; break;
    case MD_SPAN_U: ++underlined_; break;
    case MD_SPAN_CODE: ++code_; break;
    case MD_SPAN_A: {
      OpenLink link{Inline().size(), {}, {}};
      unplaced_ = &link.unplaced;
      link.address = Attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
      unplaced_ = nullptr;
      links_.push_back(std::move(link));
      break;
    }
    case MD_SPAN_IMG: images_.push_back(Inline().size()); break;
    default: break;
  }
  return 0;
}

}  // namespace

// An autolink's text is its address, give or take the scheme that md4c
// adds, and an anchor in the same text (#input) names nothing a reader can
// open.
bool ShowsAddress(const Cells& text, std::size_t from, const Cells& address) {
  if (address.empty() || address.front().ch == U'#') return false;
  std::u32string shown, target;
  for (std::size_t i = from; i < text.size(); ++i) shown.push_back(text[i].ch);
  for (const Cell& c : address) target.push_back(c.ch);
  for (std::u32string_view scheme : {U"", U"mailto:", U"http://", U"https://"}) {
    if (target == std::u32string(scheme) + shown) return false;
  }
  return true;
}

namespace {

int TreeBuilder::LeaveSpan(MD_SPANTYPE type) {
  ApplyHtml();
  switch (type) {
    case MD_SPAN_EM: --emphasis_; break;
    case MD_SPAN_STRONG: --strong_; break;
    case MD_SPAN_DEL: --struck_; break;
    case MD_SPAN_U: --underlined_; break;
    case MD_SPAN_CODE: --code_; break;
    case MD_SPAN_A: {
      if (links_.empty()) break;
      const OpenLink link = std::move(links_.back());
      links_.pop_back();
      Cells& text = Inline();
      uint32_t at = kNoOrigin;
      for (std::size_t i = link.from; at == kNoOrigin && i < text.size(); ++i) at = text[i].origin;
      for (const auto& [entity, fault] : link.unplaced) CountFault(entity, fault, at);
      // A heading is a title: where its link leads is no part of it.
      if (!InHeading() && ShowsAddress(text, link.from, link.address)) {
        const auto style = static_cast<uint8_t>(Style() | kLinkStyle);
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

void TreeBuilder::AppendEntity(Cells& out, std::string_view entity, uint32_t origin,
                               uint8_t style) {
  const std::optional<DecodedEntity> e = DecodeEntity(entity);
  if (!e) {
    AppendUtf8Text(out, entity, origin, style);
    return;
  }
  if (e->fault != DecodedEntity::Fault::kNone) {
    if (origin == kNoOrigin && unplaced_ != nullptr) {
      unplaced_->emplace_back(entity, e->fault);
    } else {
      CountFault(entity, e->fault, origin);
    }
  }
  // A tab in running text is blank space, as a browser shows it; the lines
  // are laid out later, so no tab stop is known here.
  out.push_back({e->first == U'\t' ? U' ' : e->first, origin, style});
  if (e->second != 0) out.push_back({e->second, origin, style});
}

void TreeBuilder::CountFault(std::string_view entity, DecodedEntity::Fault fault, uint32_t origin) {
  auto [it, added] = faulty_entities_.try_emplace(std::string(entity));
  FaultyEntity& f = it->second;
  if (added) f.fault = fault;
  ++f.count;
  if (f.first == kNoOrigin || (origin != kNoOrigin && origin < f.first)) f.first = origin;
}

void TreeBuilder::AppendDecoded(Cells& out, std::string_view text, uint32_t origin, uint8_t style) {
  const auto at = [&](std::size_t i) {
    return origin == kNoOrigin ? kNoOrigin : origin + static_cast<uint32_t>(i);
  };
  std::size_t done = 0;
  for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
    const std::size_t length = EntityLength(text.substr(i));
    if (length == 0) continue;
    AppendUtf8Text(out, text.substr(done, i - done), at(done), style);
    AppendEntity(out, text.substr(i, length), at(i), style);
    done = i + length;
    i = done - 1;
  }
  AppendUtf8Text(out, text.substr(done), at(done), style);
}

// md4c reads the references of an autolink's address but passes its text
// as written. That text stands alone between the link's '<' and '>'.
bool TreeBuilder::IsAutolinkText(std::string_view text, uint32_t origin, const Cells& out) const {
  if (links_.empty() || links_.back().from != out.size()) return false;
  if (origin == kNoOrigin || origin == 0 || input_[origin - 1] != '<') return false;
  const std::size_t end = origin + text.size();
  return end < input_.size() && input_[end] == '>';
}

void TreeBuilder::WarnFaultyEntities(const Warn& warn) const {
  std::vector<std::pair<uint32_t, std::string>> found;
  for (const auto& [entity, f] : faulty_entities_) {
    const std::string why = f.fault == DecodedEntity::Fault::kNoCharacter
                                ? " names no character"
                                : " is a control character, which a manuscript cannot hold";
    found.emplace_back(
        f.first, entity + why + ": shown as U+FFFD, the replacement character" + Times(f.count));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [origin, message] : found) warn(origin, std::move(message));
}

Cells TreeBuilder::Attribute(const MD_ATTRIBUTE& a) {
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

int TreeBuilder::Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
  std::string_view s(text, size);
  uint32_t origin = OriginOf(text);
  const Kind kind = open_.back()->kind;
  if (type == MD_TEXT_HTML && kind != Kind::kHtml) {
    if (html_.StartsAnother(s, origin)) ApplyHtml();
    html_.Add(s, origin);
    return 0;
  }
  ApplyHtml();
  if (html_.Skipping()) return 0;
  // Where an element vanished between two blanks, one of them is enough.
  if ((type == MD_TEXT_SOFTBR || (type == MD_TEXT_NORMAL && s.starts_with(' '))) &&
      html_.AtGap(Inline())) {
    if (type == MD_TEXT_SOFTBR) return 0;
    s.remove_prefix(1);
    if (origin != kNoOrigin) ++origin;
  }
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
    case MD_TEXT_HTML: AppendUtf8Text(open_.back()->text, s, origin, 0); break;
    default: {
      Cells& out = Inline();
      if (type == MD_TEXT_NORMAL && IsAutolinkText(s, origin, out)) {
        AppendDecoded(out, s, origin, Style());
      } else {
        AppendUtf8Text(out, s, origin, Style());
        if (written_ != nullptr && type == MD_TEXT_NORMAL && origin != kNoOrigin) {
          const auto end = origin + static_cast<uint32_t>(s.size());
          if (!written_->empty() && written_->back().second == origin) {
            written_->back().second = end;
          } else {
            written_->emplace_back(origin, end);
          }
        }
      }
      break;
    }
  }
  return 0;
}

}  // namespace

uint32_t MadeText::OriginOf(std::size_t at) const {
  const auto after = std::upper_bound(pieces.begin(), pieces.end(), at,
                                      [](std::size_t a, const Piece& p) { return a < p.at; });
  if (after == pieces.begin() || after[-1].origin == kNoOrigin) return kNoOrigin;
  return after[-1].origin + static_cast<uint32_t>(at - after[-1].at);
}

Node ParseMarkdown(std::string_view input, std::size_t from, const Warn& warn,
                   const Reading& reading) {
  HtmlDropped uncounted;
  TreeBuilder builder(input, from, reading,
                      reading.dropped != nullptr ? *reading.dropped : uncounted);
  MD_PARSER parser{};
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS |
                 MD_FLAG_PERMISSIVEURLAUTOLINKS | MD_FLAG_PERMISSIVEWWWAUTOLINKS |
                 MD_FLAG_PERMISSIVEEMAILAUTOLINKS;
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
  const std::string_view body = builder.read();
  md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &builder);
  builder.HandOver();
  if (warn) builder.WarnFaultyEntities(warn);
  return std::move(builder.root());
}

uint32_t FirstOrigin(const Node& n) {
  uint32_t o = FirstOrigin(n.text);
  for (std::size_t i = 0; o == kNoOrigin && i < n.children.size(); ++i) {
    o = FirstOrigin(n.children[i]);
  }
  return o;
}

}  // namespace quire::bind::markdown

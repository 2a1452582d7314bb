#include "bind/markdown.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bind/input_text.h"
#include "bind/markdown_cells.h"
#include "bind/markdown_footnotes.h"
#include "bind/markdown_front_matter.h"
#include "bind/markdown_html.h"
#include "bind/markdown_layout.h"
#include "bind/markdown_tree.h"
#include "bind/style_codes.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

namespace markdown {

namespace {

namespace m = quire::manuscript;

// A line as it is stored: its trailing blanks dropped, a switch wherever
// the style changes, and every style closed at its end. `order` is the
// order in which the styles open, so that what runs over from one line to
// the next reopens nested as it was. For the classic store the styles are
// first brought onto its three, so that a heading's bold is one style.
RichText StoredLine(const Line& line, std::vector<uint8_t>& order, bool unbounded) {
  std::size_t end = line.cells.size();
  while (end > 0 && line.cells[end - 1].ch == U' ') --end;
  RichText out;
  std::vector<uint8_t> open;
  const auto index = [](uint8_t bit) {
    return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bit)));
  };
  const auto on = [&](uint8_t bit) { return style_codes::kStyles[index(bit)].on; };
  const auto off = [&](uint8_t bit) { return style_codes::kStyles[index(bit)].off; };
  const auto switch_to = [&](uint8_t want) {
    for (std::size_t i = open.size(); i-- > 0;) {
      if ((want & open[i]) == 0) {
        out.Append(StyleSwitch(off(open[i])));
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    const auto open_bit = [&](uint8_t bit) {
      if ((want & bit) != 0 && std::find(open.begin(), open.end(), bit) == open.end()) {
        out.Append(StyleSwitch(on(bit)));
        open.push_back(bit);
      }
    };
    for (uint8_t bit : order) open_bit(bit);
    for (std::size_t k = 0; k < style_codes::kStyles.size(); ++k) {
      open_bit(static_cast<uint8_t>(1u << k));
    }
  };
  // Once switched to, a style is exactly what is open: only a change of
  // style switches anything.
  uint8_t current = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const uint8_t style = unbounded ? line.cells[i].style : ClassicStyle(line.cells[i].style);
    if (style != current) switch_to(style);
    current = style;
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
  for (std::size_t i = from; i < to; ++i) {
    out.Append(text[i].ch == kHardBreak ? U' ' : text[i].ch, text[i].origin);
  }
  return out;
}

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::size_t Columns(const RichText& line) {
  return static_cast<std::size_t>(std::count_if(line.text.begin(), line.text.end(),
                                                [](char32_t ch) { return !IsStyleSwitch(ch); }));
}

// The headings that start sections. For the unbounded store, all those of
// the first three levels. For the classic one, those of the first two,
// while the menu holds them all; past that the second level gives way
// first, and `lost` says why. An introduction takes the first place in the
// menu.
std::vector<const Node*> SectionHeadings(const Node& document, bool intro, bool unbounded,
                                         const Warn& warn, std::string* lost = nullptr) {
  std::vector<const Node*> first, second, both;
  for (const Node& n : document.children) {
    const unsigned deepest = unbounded ? 3 : 2;
    if (n.kind != Kind::kHeading || n.level > deepest || PlainTitle(n.title).empty()) continue;
    (n.level == 1 ? first : second).push_back(&n);
    both.push_back(&n);
  }
  const std::size_t menu = m::kMaxTitles - (intro ? 1 : 0);
  if (unbounded || both.size() <= menu) return both;

  const std::vector<const Node*>& kept = first.empty() ? second : first;
  const std::string why = "the document has " + Count(both.size(), "heading", "headings") +
                          " of levels 1 and 2, and a reader's menu holds " +
                          std::to_string(m::kMaxTitles) + " sections" +
                          (intro ? ", the first of them the text before the first heading" : "");
  if (lost != nullptr) *lost = why;
  const auto shown_bold = [](std::size_t n) {
    return n == 1 ? " is shown as a bold line, not as a section"
                  : " are shown as bold lines, not as sections";
  };
  if (!first.empty() && !second.empty()) {
    warn(FirstOrigin(second.front()->text),
         why + ": the " + Count(second.size(), "level-2 heading", "level-2 headings") +
             shown_bold(second.size()));
  }
  if (kept.size() > menu) {
    const std::size_t over = kept.size() - menu;
    warn(FirstOrigin(kept[menu]->text), why + ": the " + Count(over, "heading", "headings") +
                                            " of level " + (first.empty() ? "2" : "1") +
                                            " after the first " + std::to_string(menu) +
                                            shown_bold(over));
  }
  return {kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.size(), menu))};
}

// The Notes are a section at the level of the document's sections: the
// first where it has headings of that level, else the second, so that
// they never stand in for the document's label either.
unsigned NotesLevel(const Node& document) {
  for (const Node& n : document.children) {
    if (n.kind == Kind::kHeading && n.level == 1 && !PlainTitle(n.title).empty()) return 1;
  }
  return 2;
}

// Whether a block before `heading` shows a line. Blank lines, the front
// matter and link reference definitions leave no block that does.
bool TextBefore(const Node& document, const Node* heading, std::size_t width) {
  LayoutNotes notes;
  Layout layout(width, notes);
  for (const Node& n : document.children) {
    if (&n == heading) return false;
    if (!layout.Block(n, width).empty()) return true;
  }
  return false;
}

struct Sections {
  std::vector<const Node*> headings;
  bool intro = false;  // the text before the first of them is a section too
  std::string lost;    // why some headings are no sections, for RenderedText::lost_to_classic
};

// The sections' headings, and whether the text before the first of them is
// a section. Giving the introduction its place in the menu can only turn
// headings into bold lines, so the text before the first one stays.
Sections PickSections(const Node& document, std::size_t width, bool unbounded, const Warn& warn) {
  const Warn quiet = [](uint32_t, std::string) {};
  const std::vector<const Node*> all = SectionHeadings(document, false, unbounded, quiet);
  const bool intro = !all.empty() && TextBefore(document, all.front(), width);
  Sections picked{{}, intro, {}};
  picked.headings = SectionHeadings(document, intro, unbounded, warn, &picked.lost);
  return picked;
}

// The label a document gives itself: the front matter's title, else the
// first section heading of level 1; empty for none.
RichText DocumentLabel(const FrontMatter& fm, const std::vector<const Node*>& sections) {
  if (!fm.title.empty()) return fm.title;
  for (const Node* n : sections) {
    if (n->level == 1) return PlainTitle(n->title);
  }
  return {};
}

// The file's name without its directories, as a title.
RichText FileTitle(std::string_view file_name) {
  Cells name;
  AppendUtf8Text(name, BaseName(file_name), kNoOrigin, 0);
  return RichOf(name);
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
    const std::size_t room = static_cast<std::size_t>(m::kMaxInfoLines) -
                             (fm.author.empty() ? 0 : 1) - (fm.date.empty() ? 0 : 1);
    if (wrapped.size() > room) {
      warn(FirstOrigin(wrapped[room].cells),
           "the description takes " + std::to_string(wrapped.size()) +
               " lines of the Info box, which holds " + std::to_string(m::kMaxInfoLines) +
               ": it is cut after " + std::to_string(room));
      wrapped.resize(room);
    }
    std::vector<uint8_t> order;
    for (const Line& line : wrapped) out.push_back(StoredLine(line, order, false));
  }
  if (!fm.author.empty()) out.push_back(fm.author);
  if (!fm.date.empty()) out.push_back(fm.date);
  return out;
}

// A tab in running text is blank space, as a browser shows it; a code
// block keeps its tabs for the layout to place.
void BlankTabs(Node& n) {
  const auto blank = [](Cells& cells) {
    for (Cell& c : cells) c.ch = c.ch == U'\t' ? U' ' : c.ch;
  };
  if (n.kind != Kind::kCode) blank(n.text);
  blank(n.title);
  for (Node& child : n.children) BlankTabs(child);
}

// Each character followed by a kWidening for every column it takes once
// stored beyond its first, so that the layout counts what the reader shows.
void Widen(Node& n, const std::function<std::size_t(char32_t)>& columns) {
  Cells widened;
  widened.reserve(n.text.size());
  for (const Cell& cell : n.text) {
    widened.push_back(cell);
    for (std::size_t k = columns(cell.ch); k > 1; --k) {
      widened.push_back({kWidening, cell.origin, cell.style});
    }
  }
  n.text = std::move(widened);
  for (Node& child : n.children) Widen(child, columns);
}

// The lines stored into `out` as the layout gives them, and a warning for
// each kind of line wider than the width, at the first of its kind. Those
// too long for the reader to reach at all are no matter for a warning that
// says it scrolls to them: the storing step refuses them.
class LineStorer {
 public:
  LineStorer(std::size_t width, bool unbounded, RenderedText& out)
      : width_(width),
        reach_(width + static_cast<std::size_t>(m::kMaxPlainLine - m::kScreenColumns)),
        unbounded_(unbounded),
        out_(out) {}

  void Add(const Line& line) {
    RichText stored = StoredLine(line, order_, unbounded_);
    const auto kind = static_cast<std::size_t>(line.from);
    const std::size_t columns = Columns(stored);
    if (columns > width_ && columns <= reach_ && wide_[kind]++ == 0) {
      first_wide_[kind] = FirstOrigin(line.cells);
    }
    out_.lines.push_back(stored);
  }
  void Warn(const LayoutNotes& notes, const markdown::Warn& warn) const;

 private:
  std::size_t width_, reach_;
  bool unbounded_;
  RenderedText& out_;
  std::size_t wide_[3] = {};
  uint32_t first_wide_[3] = {kNoOrigin, kNoOrigin, kNoOrigin};
  std::vector<uint8_t> order_;
};

void LineStorer::Warn(const LayoutNotes& notes, const markdown::Warn& warn) const {
  const auto them = [](std::size_t n) { return n == 1 ? "it" : "them"; };
  const auto scrolls = " columns; the reader scrolls sideways to show ";
  if (const std::size_t n = wide_[static_cast<std::size_t>(From::kCode)]; n > 0) {
    warn(first_wide_[static_cast<std::size_t>(From::kCode)],
         Count(n, "line of a code block is", "lines of code blocks are") + " wider than " +
             std::to_string(width_) + scrolls + them(n));
  }
  if (const std::size_t n = wide_[static_cast<std::size_t>(From::kText)]; n > 0) {
    warn(first_wide_[static_cast<std::size_t>(From::kText)],
         Count(n, "line is", "lines are") + " nested too deep to fit " + std::to_string(width_) +
             scrolls + them(n));
  }
  if (notes.too_wide_tables > 0) {
    const bool one = notes.too_wide_tables == 1;
    warn(notes.first_too_wide_table,
         Count(notes.too_wide_tables, "table has", "tables have") + " too many columns to fit " +
             std::to_string(width_) + " columns even with " + (one ? "its" : "their") +
             " cells wrapped; the reader scrolls sideways to show " + (one ? "it" : "them"));
  }
}

// The document's blocks one after another, a blank line between them,
// each stored as it is laid out and then let go, so that the document is
// never held twice; a block that `starts` one begins a section of `out`
// where it stands.
class BlockStorer {
 public:
  BlockStorer(std::size_t width, LayoutNotes& notes, LineStorer& storer, RenderedText& out)
      : layout_(width, notes), width_(width), storer_(storer), out_(out) {}

  void Add(Node& n, bool starts) {
    const Lines block = layout_.Block(n, width_);
    if (!block.empty()) {
      if (!out_.lines.empty()) storer_.Add({});
      if (starts) {
        const auto level = static_cast<uint8_t>(std::clamp(n.level, 1u, 3u));
        out_.sections.push_back({PlainTitle(n.title), out_.lines.size(), level});
      }
      for (const Line& line : block) storer_.Add(line);
    }
    n = Node{};
  }

 private:
  Layout layout_;
  std::size_t width_;
  LineStorer& storer_;
  RenderedText& out_;
};

// The whole document laid out, the sections chosen over it first.
void LayOutDocument(Node& document, const std::vector<const Node*>& sections, BlockStorer& blocks) {
  // The sections' headings come in the document's order: the next one to
  // reach is the only one to look for, however many there are.
  std::size_t next = 0;
  for (Node& n : document.children) {
    const bool starts = next < sections.size() && sections[next] == &n;
    if (starts) ++next;
    blocks.Add(n, starts);  // leaves `n` in its place: `sections` names the blocks by address
  }
}

// For the unbounded store, where every heading of the first three levels
// with a title starts a section, the sections are chosen block by block,
// as PickSections and DocumentLabel choose them over the whole document.
class SectionsAsRead {
 public:
  SectionsAsRead(const MarkdownOptions& options, BlockStorer& blocks, RenderedText& out)
      : options_(options), blocks_(blocks), out_(out) {}

  void Add(Node& n) {
    BlankTabs(n);
    if (options_.stored_columns) Widen(n, options_.stored_columns);
    const bool starts = n.kind == Kind::kHeading && n.level <= 3 && !PlainTitle(n.title).empty();
    if (starts && !any_) {
      any_ = true;
      intro_ = !out_.lines.empty();
    }
    if (starts && n.level == 1 && first_label_.empty()) first_label_ = PlainTitle(n.title);
    blocks_.Add(n, starts);
  }
  bool intro() const { return intro_; }
  // The first heading of level 1 that starts a section: the label where
  // the front matter gives none.
  const RichText& first_label() const { return first_label_; }

 private:
  const MarkdownOptions& options_;
  BlockStorer& blocks_;
  RenderedText& out_;
  bool any_ = false, intro_ = false;
  RichText first_label_;
};

}  // namespace

}  // namespace markdown

RenderedText RenderMarkdown(const InputText& text, std::string_view file_name,
                            const MarkdownOptions& options) {
  namespace md = markdown;
  const std::string_view input = text.text();
  RenderedText out;
  // Room for a line per eight bytes of input, made ahead: an index grown as
  // the lines come would be copied on the way, twice its size at once, and
  // room never written to takes no memory.
  out.lines.reserve(input.size() / 8 + 1, input.size());
  const std::size_t width = static_cast<std::size_t>(std::max(options.width, 1));
  const md::Warn warn = [&](uint32_t origin, std::string message) {
    const Place place = origin == kNoOrigin ? Place{} : text.PlaceOf(origin);
    out.diagnostics.push_back(
        {std::string(file_name), place.line, place.column, std::move(message), true});
  };

  std::size_t start = input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const md::FrontMatter fm = md::ReadFrontMatter(input, start);
  if (fm.end > 0) start = fm.end;
  const md::Footnotes footnotes = md::FindFootnotes(input, start);
  md::Spans written;
  md::HtmlDropped dropped;
  md::LayoutNotes notes;
  md::LineStorer storer(width, options.unbounded, out);
  md::BlockStorer blocks(width, notes, storer, out);
  md::Reading reading{footnotes.definitions.empty() ? nullptr : &footnotes.made,
                      footnotes.any ? &written : nullptr, &dropped};
  // Footnotes are numbered and gathered over the whole document, and the
  // classic store's sections are chosen over it: only without either is
  // each block stored as soon as it is read.
  bool intro = false;
  if (options.unbounded && !footnotes.any) {
    md::SectionsAsRead as_read(options, blocks, out);
    const std::function<void(md::Node&)> each_block = [&as_read](md::Node& n) { as_read.Add(n); };
    reading.each_block = &each_block;
    md::ParseMarkdown(input, start, warn, reading);
    intro = as_read.intro();
    out.label = fm.title.empty() ? as_read.first_label() : fm.title;
  } else {
    md::Node document = md::ParseMarkdown(input, start, warn, reading);
    md::GatherNotes(document, input, footnotes, std::move(written), md::NotesLevel(document), warn);
    md::BlankTabs(document);
    if (options.stored_columns) md::Widen(document, options.stored_columns);
    const md::Sections sections = md::PickSections(document, width, options.unbounded, warn);
    intro = sections.intro;
    out.lost_to_classic = sections.lost;
    out.label = md::DocumentLabel(fm, sections.headings);
    md::LayOutDocument(document, sections.headings, blocks);
  }
  if (std::string note = md::DroppedNote(dropped); !note.empty()) {
    out.notes.push_back(std::move(note));
  }
  // The introduction is titled as the reader's bar names the whole text:
  // by the label, which the file's name stands in for where there is none.
  if (intro) {
    out.sections.insert(out.sections.begin(),
                        {out.label.empty() ? md::FileTitle(file_name) : out.label, 0});
  }
  if (out.sections.empty() && !out.lines.empty())
    out.sections.push_back({md::FileTitle(file_name), 0});
  storer.Warn(notes, warn);

  out.info_lines = md::InfoLines(fm, warn);
  return out;
}

RenderedText RenderMarkdown(std::string_view written, std::string_view file_name,
                            const MarkdownOptions& options) {
  return RenderMarkdown(InputText(written, Tabs::kAsWritten), file_name, options);
}

}  // namespace quire::bind

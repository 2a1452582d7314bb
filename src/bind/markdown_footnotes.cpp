#include "bind/markdown_footnotes.h"

#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/shown_value.h"
#include "base/utf8.h"
#include "bind/messages.h"

namespace quire::bind::markdown {

namespace {

// Labels are read no further, as md4c reads a link's label no further.
constexpr std::size_t kLongestLabel = 999;

// GitHub's labels hold no blank and no bracket.
constexpr bool IsLabelByte(char c) {
  return c != '[' && c != ']' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0';
}

// The length of the label of "[^label]" at the start of `s`; 0 where it
// starts none.
std::size_t LabelLength(std::string_view s) {
  if (!s.starts_with("[^")) return 0;
  const std::size_t limit = std::min(s.size(), kLongestLabel + 3);
  std::size_t n = 2;
  while (n < limit && IsLabelByte(s[n])) ++n;
  return n > 2 && n < limit && s[n] == ']' ? n - 2 : 0;
}

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A label as labels match: case folded as Unicode folds it, as GitHub
// matches them and md4c matches a link's.
std::string Key(std::string_view label) {
  if (std::all_of(label.begin(), label.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string key(label);
    for (char& c : key) c = LowerAscii(c);
    return key;
  }
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(
      icu::StringPiece(label.data(), static_cast<int32_t>(label.size())));
  folded.foldCase();
  std::string key;
  folded.toUTF8String(key);
  return key;
}

std::string Shown(std::string_view label) { return "[^" + base::ShownValue(label) + "]"; }

// ---------------------------------------------------------------------------
// The lines that start blocks, as far as a definition's place and its end
// depend on them. Each is given a line without its indentation.

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::size_t Indent(std::string_view line) {
  const std::size_t n = line.find_first_not_of(' ');
  return n == std::string_view::npos ? line.size() : n;
}

// Whether `s` ends here or goes on with a blank.
bool EndsOrBlank(std::string_view s, std::size_t at) {
  return at >= s.size() || s[at] == ' ' || s[at] == '\t';
}

bool IsThematicBreak(std::string_view s) {
  if (s.empty() || (s[0] != '*' && s[0] != '-' && s[0] != '_')) return false;
  std::size_t marks = 0;
  for (char c : s) {
    if (c == s[0]) {
      ++marks;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  return marks >= 3;
}

bool IsAtxHeading(std::string_view s) {
  const std::size_t hashes = std::min(s.find_first_not_of('#'), s.size());
  return hashes >= 1 && hashes <= 6 && EndsOrBlank(s, hashes);
}

bool IsSetextUnderline(std::string_view s) {
  const std::size_t marks = std::min(s.find_first_not_of(s.empty() ? '=' : s[0]), s.size());
  return marks > 0 && (s[0] == '=' || s[0] == '-') && IsBlankLine(s.substr(marks));
}

// The width of the list item's marker at the start of `s` ("- ", "12. "),
// 0 for none.
std::size_t ListMarkerWidth(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == '*')) return EndsOrBlank(s, 1) ? 1 : 0;
  const std::size_t digits = std::min(s.find_first_not_of("0123456789"), s.size());
  if (digits == 0 || digits > 9 || digits >= s.size()) return 0;
  if (s[digits] != '.' && s[digits] != ')') return 0;
  return EndsOrBlank(s, digits + 1) ? digits + 1 : 0;
}

struct Fence {
  char ch = 0;  // '`' or '~'; 0: none
  std::size_t length = 0;
  // Where the text of the list item the fence opens in starts; 0 for none
  // (the item ends the fence where it ends).
  std::size_t item = 0;
};

Fence FenceOpened(std::string_view s) {
  if (s.empty() || (s[0] != '`' && s[0] != '~')) return {};
  const std::size_t length = std::min(s.find_first_not_of(s[0]), s.size());
  if (length < 3 || (s[0] == '`' && s.find('`', length) != std::string_view::npos)) return {};
  return {s[0], length, 0};
}

// The blocks of HTML that run past a blank line, by what ends them, and
// those that a blank line ends.
enum class HtmlEnd : uint8_t {
  kNone,
  kBlankLine,
  kRawTag,
  kComment,
  kProcessing,
  kDeclaration,
  kCdata
};

bool StartsWithTag(std::string_view s, std::string_view name) {
  if (s.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(s[i]) != name[i]) return false;
  }
  return true;
}

// The tags whose blocks run to their closing tag, and those closing tags.
constexpr std::array<std::string_view, 4> kRawTags = {"script", "pre", "style", "textarea"};
constexpr std::array<std::string_view, 4> kRawEnds = {"</script>", "</pre>", "</style>",
                                                      "</textarea>"};
// The tags that open a block of HTML which a blank line ends.
constexpr std::array<std::string_view, 63> kBlockTags = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "source",     "summary",  "table",      "tbody",  "td",
    "tfoot",    "th",       "thead",    "title",      "tr",       "track",      "ul"};

HtmlEnd HtmlOpened(std::string_view s) {
  if (!s.starts_with('<')) return HtmlEnd::kNone;
  if (s.starts_with("<!--")) return HtmlEnd::kComment;
  if (s.starts_with("<?")) return HtmlEnd::kProcessing;
  if (s.starts_with("<![CDATA[")) return HtmlEnd::kCdata;
  if (s.size() > 2 && s[1] == '!' && std::isalpha(static_cast<unsigned char>(s[2]))) {
    return HtmlEnd::kDeclaration;
  }
  for (std::string_view tag : kRawTags) {
    if (StartsWithTag(s.substr(1), tag) &&
        (EndsOrBlank(s, tag.size() + 1) || s[tag.size() + 1] == '>')) {
      return HtmlEnd::kRawTag;
    }
  }
  const std::string_view name = s.substr(s.starts_with("</") ? 2 : 1);
  for (std::string_view tag : kBlockTags) {
    if (!StartsWithTag(name, tag)) continue;
    const std::string_view rest = name.substr(tag.size());
    if (EndsOrBlank(rest, 0) || rest.starts_with('>') || rest.starts_with("/>")) {
      return HtmlEnd::kBlankLine;
    }
  }
  return HtmlEnd::kNone;
}

// Whether a line of an HTML block is its last.
bool HtmlEndsAt(HtmlEnd end, std::string_view line) {
  const auto holds = [line](std::string_view what) {
    return line.find(what) != std::string_view::npos;
  };
  switch (end) {
    case HtmlEnd::kNone: return true;
    case HtmlEnd::kBlankLine: return IsBlankLine(line);
    case HtmlEnd::kComment: return holds("-->");
    case HtmlEnd::kProcessing: return holds("?>");
    case HtmlEnd::kDeclaration: return holds(">");
    case HtmlEnd::kCdata: return holds("]]>");
    case HtmlEnd::kRawTag: {
      std::string lower(line);
      for (char& c : lower) c = LowerAscii(c);
      return std::any_of(kRawEnds.begin(), kRawEnds.end(), [&lower](std::string_view end_tag) {
        return lower.find(end_tag) != std::string::npos;
      });
    }
  }
  return true;
}

// A line that holds one HTML tag alone, which starts a block at the top
// level where no paragraph is open.
bool IsTagLine(std::string_view s) {
  const std::size_t name = s.starts_with("</") ? 2 : 1;
  const std::size_t last = s.find_last_not_of(" \t");
  return s.starts_with('<') && s.size() > name &&
         std::isalpha(static_cast<unsigned char>(s[name])) && s[last] == '>' &&
         s.find('<', 1) == std::string_view::npos;
}

// The quote markers and list markers at the start of a line without its
// indentation, and what follows them.
struct Markers {
  std::string_view rest;
  std::size_t width = 0;  // the columns they take
  bool quote = false;     // among them a '>'
};

Markers StripMarkers(std::string_view s) {
  Markers m{s};
  for (;;) {
    std::size_t take = 0;
    if (m.rest.starts_with('>')) {
      take = m.rest.starts_with("> ") ? 2 : 1;
      m.quote = true;
    } else if (const std::size_t marker = ListMarkerWidth(m.rest); marker > 0) {
      take = marker + std::min<std::size_t>(Indent(m.rest.substr(marker)), 4);
    } else {
      return m;
    }
    m.rest.remove_prefix(take);
    m.width += take;
    const std::size_t blanks = std::min<std::size_t>(Indent(m.rest), 3);
    m.rest.remove_prefix(blanks);
    m.width += blanks;
  }
}

// Whether `line` (indented by three at most) starts a block at the top
// level, and so goes on no paragraph there.
bool StartsBlock(std::string_view line) {
  const std::string_view s = line.substr(Indent(line));
  const std::size_t label = LabelLength(s);
  return s.starts_with('>') || IsAtxHeading(s) || FenceOpened(s).ch != 0 || IsThematicBreak(s) ||
         ListMarkerWidth(s) > 0 || HtmlOpened(s) != HtmlEnd::kNone || IsTagLine(s) ||
         (label > 0 && s.substr(label + 3).starts_with(':'));
}

// What a run of lines has open that decides what the next line is: a
// fenced code block, an HTML block, a paragraph that a line can go on.
struct Open {
  Fence fence;
  HtmlEnd html = HtmlEnd::kNone;
  bool paragraph = false;
};

// Whether `line` is still inside `fence`, its closing line or outside it
// (left of the text of the list item the fence is in, which ends both).
enum class FenceLine : uint8_t { kInside, kClosing, kOutside };

FenceLine AtFence(const Fence& fence, std::string_view line) {
  const std::size_t indent = Indent(line);
  if (fence.item > 0 && !IsBlankLine(line) && indent < fence.item) return FenceLine::kOutside;
  if (indent > fence.item + 3) return FenceLine::kInside;
  const std::string_view s = line.substr(indent);
  const std::size_t length = std::min(s.find_first_not_of(fence.ch), s.size());
  return length >= fence.length && IsBlankLine(s.substr(length)) ? FenceLine::kClosing
                                                                 : FenceLine::kInside;
}

// Moves `open` past one more line of a run read at one level: the top
// level of the document, or of a note.
void Step(Open& open, std::string_view line) {
  if (open.fence.ch != 0) {
    const FenceLine at = AtFence(open.fence, line);
    if (at == FenceLine::kInside) return;
    open.fence = {};
    if (at == FenceLine::kClosing) return;
  }
  if (open.html != HtmlEnd::kNone) {
    if (HtmlEndsAt(open.html, line)) open.html = HtmlEnd::kNone;
    return;
  }
  const std::size_t indent = Indent(line);
  // Indented by four, a line goes on a paragraph or is code: it opens nothing.
  if (IsBlankLine(line) || indent >= 4) {
    open.paragraph = open.paragraph && !IsBlankLine(line);
    return;
  }
  const std::string_view s = line.substr(indent);
  const Markers m = StripMarkers(s);
  const Fence fence = FenceOpened(m.rest);
  const HtmlEnd html = m.width == 0 ? HtmlOpened(m.rest) : HtmlEnd::kNone;
  const bool underline = m.width == 0 && open.paragraph && IsSetextUnderline(m.rest);
  open.paragraph = false;
  if (fence.ch != 0 && !m.quote) {
    open.fence = fence;
    open.fence.item = m.width == 0 ? 0 : indent + m.width;
  } else if (html != HtmlEnd::kNone) {
    if (!HtmlEndsAt(html, m.rest.substr(1))) open.html = html;
  } else {
    open.paragraph = !IsBlankLine(m.rest) && fence.ch == 0 && !IsThematicBreak(s) &&
                     !IsThematicBreak(m.rest) && !IsAtxHeading(m.rest) && !underline;
  }
}

// ---------------------------------------------------------------------------
// Finding the definitions.

struct InputLine {
  std::string_view text;  // without its line end
  uint32_t start;
  uint32_t end;  // past its line end
};

std::vector<InputLine> SplitLines(std::string_view input, std::size_t from) {
  std::vector<InputLine> lines;
  for (std::size_t pos = from; pos < input.size();) {
    const std::size_t feed = input.find('\n', pos);
    const std::size_t end = feed == std::string_view::npos ? input.size() : feed + 1;
    std::string_view text = input.substr(pos, (feed == std::string_view::npos ? end : feed) - pos);
    if (text.ends_with('\r')) text.remove_suffix(1);
    lines.push_back({text, static_cast<uint32_t>(pos), static_cast<uint32_t>(end)});
    pos = end;
  }
  return lines;
}

void Copy(MadeText& made, std::string_view input, std::size_t from, std::size_t to) {
  if (from >= to) return;
  made.pieces.push_back({static_cast<uint32_t>(made.text.size()), static_cast<uint32_t>(from)});
  made.text.append(input.substr(from, to - from));
}

void Make(MadeText& made, std::string_view text) {
  if (made.pieces.empty() || made.pieces.back().origin != kNoOrigin) {
    made.pieces.push_back({static_cast<uint32_t>(made.text.size()), kNoOrigin});
  }
  made.text.append(text);
}

// A part of a note as md4c is to read it: a stretch of the input, or a
// blank line.
struct NoteLine {
  uint32_t from, to;  // from == to: a blank line
};

// The lines of the definition that starts on lines[i], its text from
// `text` on in that line: the lines indented by four after it (less those
// four), the blank lines between them, and the lines that go on a
// paragraph of it lazily, as a paragraph goes on in a quote.
std::vector<NoteLine> NoteLines(const std::vector<InputLine>& lines, std::size_t i,
                                std::size_t text) {
  std::vector<NoteLine> note{{lines[i].start + static_cast<uint32_t>(text), lines[i].end}};
  Open open;
  Step(open, lines[i].text.substr(text));
  for (std::size_t j = i + 1; j < lines.size(); ++j) {
    const InputLine& line = lines[j];
    if (IsBlankLine(line.text)) {
      std::size_t k = j;
      while (k < lines.size() && IsBlankLine(lines[k].text)) ++k;
      if (k == lines.size() || Indent(lines[k].text) < 4) break;
      note.insert(note.end(), k - j, NoteLine{line.start, line.start});
      Step(open, "");
      j = k - 1;
    } else if (Indent(line.text) >= 4) {
      note.push_back({line.start + 4, line.end});
      Step(open, line.text.substr(4));
    } else if (open.paragraph && open.fence.ch == 0 && !StartsBlock(line.text)) {
      note.push_back({line.start, line.end});
    } else {
      break;
    }
  }
  return note;
}

// The note in `made` as a quote of its own, with a blank line either side
// so that it joins no block around it; the input's line ends are kept.
void MakeNote(MadeText& made, std::string_view input, const std::vector<NoteLine>& note) {
  Make(made, "\n");
  const bool empty = std::all_of(note.begin(), note.end(), [&](const NoteLine& l) {
    return input.substr(l.from, l.to - l.from).find_first_not_of(" \t\r\n") ==
           std::string_view::npos;
  });
  if (!empty) {
    for (const NoteLine& l : note) {
      if (l.from == l.to) {
        Make(made, ">\n");
        continue;
      }
      Make(made, "> ");
      Copy(made, input, l.from, l.to);
      if (input[l.to - 1] != '\n') Make(made, "\n");
    }
  }
  Make(made, "\n");
}

}  // namespace

Footnotes FindFootnotes(std::string_view input, std::size_t from) {
  Footnotes out;
  out.any = input.find("[^", from) != std::string_view::npos;
  if (!out.any) return out;
  const std::vector<InputLine> lines = SplitLines(input, from);
  Open top;
  std::size_t copied = from;  // the input before it is in out.made
  for (std::size_t i = 0; i < lines.size();) {
    const InputLine& line = lines[i];
    const std::size_t indent = Indent(line.text);
    const std::string_view s = line.text.substr(indent);
    const std::size_t label = indent <= 3 ? LabelLength(s) : 0;
    if (top.fence.ch != 0 || top.html != HtmlEnd::kNone || label == 0 ||
        !s.substr(label + 3).starts_with(':')) {
      Step(top, line.text);
      ++i;
      continue;
    }
    const std::size_t text = line.text.find_first_not_of(" \t", indent + label + 4);
    const std::vector<NoteLine> note =
        NoteLines(lines, i, text == std::string_view::npos ? line.text.size() : text);
    Copy(out.made, input, copied, line.start);
    MakeNote(out.made, input, note);
    i += note.size();
    copied = lines[i - 1].end;
    out.definitions.push_back({std::string(s.substr(2, label)),
                               static_cast<uint32_t>(line.start + indent),
                               static_cast<uint32_t>(copied)});
    top = {};
  }
  if (!out.definitions.empty()) Copy(out.made, input, copied, input.size());
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// Gathering the notes.

// Sorted, each run joined with those it touches.
void Merge(Spans& spans) {
  std::sort(spans.begin(), spans.end());
  Spans merged;
  for (const auto& span : spans) {
    if (!merged.empty() && span.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  spans = std::move(merged);
}

// Whether [from, to) lies in one of the merged `spans`.
bool Covers(const Spans& spans, uint32_t from, uint32_t to) {
  auto after = std::upper_bound(spans.begin(), spans.end(), from,
                                [](uint32_t at, const auto& span) { return at < span.first; });
  return after != spans.begin() && after[-1].second >= to;
}

struct Reference {
  std::size_t cells;       // how many it takes
  std::string_view label;  // as written
  uint32_t origin;         // where its '[' stands
};

// The reference that starts at text[i], if one does: "[^label]" as it is
// written in the input, in text that md4c passed as written (so in no code
// span, link address or autolink), its '[' not escaped.
std::optional<Reference> ReferenceAt(const Cells& text, std::size_t i, std::string_view input,
                                     const Spans& written) {
  const uint32_t o = text[i].origin;
  if (text[i].ch != U'[' || o == kNoOrigin || i + 1 >= text.size() || text[i + 1].ch != U'^') {
    return std::nullopt;
  }
  const std::size_t length = LabelLength(input.substr(o));
  const auto end = static_cast<uint32_t>(o + length + 3);
  if (length == 0 || !Covers(written, o, end)) return std::nullopt;
  if (o > 0 && input[o - 1] == '\\' && !Covers(written, o - 1, o)) return std::nullopt;
  std::size_t k = i;
  for (std::size_t at = o; at < end; ++k) {
    if (k >= text.size() || text[k].origin != at) return std::nullopt;
    if (text[k].ch != base::DecodeUtf8At(input, at)) return std::nullopt;
  }
  return Reference{k - i, input.substr(o + 2, length), o};
}

// Calls `each(text, title)` for the inline text of every block in `n`, and
// the menu title of every heading.
template <typename Each>
void ForEachText(Node& n, const Each& each) {
  if (n.kind == Kind::kParagraph || n.kind == Kind::kHeading || n.kind == Kind::kCell) {
    each(n.text, false);
  }
  if (n.kind == Kind::kHeading) each(n.title, true);
  for (Node& child : n.children) ForEachText(child, each);
}

// The notes' quotes taken out of the document: for each definition, an
// item with the blocks of its note.
std::vector<Node> TakeOutNotes(Node& document, const std::vector<FootnoteDefinition>& defs) {
  std::vector<Node> items(defs.size());
  for (Node& item : items) item.kind = Kind::kItem;
  std::vector<Node> kept;
  for (Node& n : document.children) {
    const uint32_t o = n.kind == Kind::kQuote ? FirstOrigin(n) : kNoOrigin;
    auto after =
        std::upper_bound(defs.begin(), defs.end(), o,
                         [](uint32_t at, const FootnoteDefinition& d) { return at < d.origin; });
    if (o != kNoOrigin && after != defs.begin() && o < after[-1].end) {
      items[static_cast<std::size_t>(after - 1 - defs.begin())].children = std::move(n.children);
    } else {
      kept.push_back(std::move(n));
    }
  }
  document.children = std::move(kept);
  return items;
}

class Notes {
 public:
  Notes(std::string_view input, const std::vector<FootnoteDefinition>& defs, Spans written)
      : input_(input),
        defs_(defs),
        written_(std::move(written)),
        first_use_(defs.size(), kNoOrigin) {
    Merge(written_);
    for (std::size_t d = 0; d < defs.size(); ++d) by_key_.try_emplace(Key(defs[d].label), d);
  }

  // Where each note is first referred to, and the references to none.
  void Count(Cells& text);
  // The order of the notes, and each one's number.
  std::vector<std::size_t> Number();
  // Each reference to a note as its number; in a menu title, nothing.
  void Rewrite(Cells& text, bool title) const;
  // The warnings, in the order of their places.
  void Report(const Warn& warn) const;

 private:
  std::optional<std::size_t> Find(std::string_view label) const {
    const auto it = by_key_.find(Key(label));
    return it == by_key_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  }

  struct Unknown {
    std::string label;  // as first written
    uint32_t first = kNoOrigin;
    int count = 0;
  };

  std::string_view input_;
  const std::vector<FootnoteDefinition>& defs_;
  Spans written_;
  std::unordered_map<std::string, std::size_t> by_key_;  // the first definition of each label
  std::vector<uint32_t> first_use_;                      // per definition
  std::map<std::string, Unknown> unknown_;               // by key
  std::vector<std::size_t> number_;                      // per definition, from 1
};

void Notes::Count(Cells& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::optional<Reference> r = ReferenceAt(text, i, input_, written_);
    if (!r) continue;
    if (const auto d = Find(r->label)) {
      first_use_[*d] = std::min(first_use_[*d], r->origin);
    } else {
      Unknown& u = unknown_[Key(r->label)];
      if (u.count++ == 0 || r->origin < u.first) {
        u.first = r->origin;
        u.label = r->label;
      }
    }
    i += r->cells - 1;
  }
}

std::vector<std::size_t> Notes::Number() {
  std::vector<std::size_t> order(defs_.size());
  for (std::size_t d = 0; d < order.size(); ++d) order[d] = d;
  // Those never referred to (first use kNoOrigin) come last, as written.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return first_use_[a] < first_use_[b]; });
  number_.assign(defs_.size(), 0);
  for (std::size_t k = 0; k < order.size(); ++k) number_[order[k]] = k + 1;
  return order;
}

void Notes::Rewrite(Cells& text, bool title) const {
  Cells out;
  std::size_t done = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::optional<Reference> r = ReferenceAt(text, i, input_, written_);
    const std::optional<std::size_t> d = r ? Find(r->label) : std::nullopt;
    if (!d) continue;
    if (done == 0) out.reserve(text.size());
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(done),
               text.begin() + static_cast<std::ptrdiff_t>(i));
    done = i + r->cells;
    if (title) {
      // A title has no room for a note; a blank before it goes with it.
      const bool blank_after = done == text.size() || text[done].ch == U' ';
      if (blank_after && !out.empty() && out.back().ch == U' ') out.pop_back();
    } else {
      const std::string number = "[" + std::to_string(number_[*d]) + "]";
      for (char c : number) out.push_back({static_cast<char32_t>(c), r->origin, text[i].style});
    }
    i = done - 1;
  }
  if (done == 0) return;
  out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(done), text.end());
  text = std::move(out);
}

void Notes::Report(const Warn& warn) const {
  std::vector<std::pair<uint32_t, std::string>> found;
  for (const auto& [key, u] : unknown_) {
    found.emplace_back(u.first, "the footnote " + Shown(u.label) + " is not defined by a line \"" +
                                    Shown(u.label) + ": text\": it is shown as written" +
                                    Times(u.count));
  }
  for (std::size_t d = 0; d < defs_.size(); ++d) {
    if (first_use_[d] != kNoOrigin) continue;
    const std::string as = " [" + std::to_string(number_[d]) + "]";
    if (by_key_.at(Key(defs_[d].label)) != d) {
      found.emplace_back(defs_[d].origin, "the footnote " + Shown(defs_[d].label) +
                                              " is defined again: its references lead to the "
                                              "first definition, this one is shown in Notes as" +
                                              as);
    } else {
      found.emplace_back(defs_[d].origin, "the footnote " + Shown(defs_[d].label) +
                                              " is never referred to: it is shown in Notes as" +
                                              as);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [origin, message] : found) warn(origin, std::move(message));
}

}  // namespace

void GatherNotes(Node& document, std::string_view input, const Footnotes& footnotes, Spans written,
                 unsigned level, const Warn& warn) {
  if (!footnotes.any) return;
  const std::vector<FootnoteDefinition>& defs = footnotes.definitions;
  Notes notes(input, defs, std::move(written));
  std::vector<Node> items = TakeOutNotes(document, defs);
  // A title repeats its heading's text: counted once, in the text.
  const auto count = [&notes](Cells& text, bool title) {
    if (!title) notes.Count(text);
  };
  ForEachText(document, count);
  for (Node& item : items) ForEachText(item, count);
  const std::vector<std::size_t> order = notes.Number();
  const auto rewrite = [&notes](Cells& text, bool title) { notes.Rewrite(text, title); };
  ForEachText(document, rewrite);
  if (!defs.empty()) {
    Node heading;
    heading.kind = Kind::kHeading;
    heading.level = level;
    AppendMade(heading.text, U"Notes");
    heading.title = heading.text;
    Node list;
    list.kind = Kind::kOrderedList;
    list.delimiter = ']';
    for (std::size_t d : order) {
      ForEachText(items[d], rewrite);
      list.children.push_back(std::move(items[d]));
    }
    document.children.push_back(std::move(heading));
    document.children.push_back(std::move(list));
  }
  notes.Report(warn);
}

}  // namespace quire::bind::markdown

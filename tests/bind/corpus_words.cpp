#include "corpus_words.h"

#include <gumbo.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/cp437.h"
#include "base/utf8.h"
#include "bind/input_text.h"
#include "bind/rendered.h"
#include "bind/store.h"
#include "manuscript/manuscript.h"

namespace quire::bind::corpus {

namespace m = quire::manuscript;

namespace {

// Elements that run inside a line of text: a word may go on across their
// edges ("<em>foo</em>bar" is one word).
constexpr std::array kInline = {
    GUMBO_TAG_A,     GUMBO_TAG_ABBR, GUMBO_TAG_B,      GUMBO_TAG_BDI,    GUMBO_TAG_BDO,
    GUMBO_TAG_CITE,  GUMBO_TAG_CODE, GUMBO_TAG_DATA,   GUMBO_TAG_DEL,    GUMBO_TAG_DFN,
    GUMBO_TAG_EM,    GUMBO_TAG_FONT, GUMBO_TAG_I,      GUMBO_TAG_IMG,    GUMBO_TAG_INS,
    GUMBO_TAG_KBD,   GUMBO_TAG_MARK, GUMBO_TAG_Q,      GUMBO_TAG_S,      GUMBO_TAG_SAMP,
    GUMBO_TAG_SMALL, GUMBO_TAG_SPAN, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_SUB,
    GUMBO_TAG_SUP,   GUMBO_TAG_TT,   GUMBO_TAG_U,      GUMBO_TAG_VAR,
};

bool IsInline(GumboTag tag) {
  return std::find(kInline.begin(), kInline.end(), tag) != kInline.end();
}

void AppendText(const GumboNode& node, std::string& out) {
  switch (node.type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: out += node.v.text.text; return;
    case GUMBO_NODE_COMMENT: return;
    case GUMBO_NODE_DOCUMENT:
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: break;
  }
  const GumboVector& children =
      node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
  const GumboTag tag = node.type == GUMBO_NODE_DOCUMENT ? GUMBO_TAG_HTML : node.v.element.tag;
  if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE) return;
  const char edge = !IsInline(tag) ? ' ' : tag == GUMBO_TAG_A || tag == GUMBO_TAG_IMG ? kEdge : 0;
  if (edge != 0) out += edge;
  for (unsigned i = 0; i < children.length; ++i)
    AppendText(*static_cast<const GumboNode*>(children.data[i]), out);
  if (edge != 0) out += edge;
}

// The longest run of characters put on one line for the storing step,
// which refuses a line longer than the reader reaches.
constexpr std::size_t kChunk = 200;

bool IsWordByte(char byte) {
  return u_isalnum(static_cast<UChar32>(base::Cp437ToUnicode(static_cast<uint8_t>(byte)))) != 0;
}

std::string WithoutStyleCodes(std::string_view line) {
  std::string out;
  for (char c : line)
    if (!m::IsStyleCode(static_cast<uint8_t>(c))) out.push_back(c);
  return out;
}

}  // namespace

std::string TextOfHtml(std::string_view html) {
  const std::string terminated(html);
  GumboOutput* output = gumbo_parse(terminated.c_str());
  std::string out;
  AppendText(*output->document, out);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return out;
}

// The storing step takes lines, each ended here by a line end, a blank or
// an edge.
std::string StoredForm(std::string_view utf8, Transliterator& transliterator) {
  RenderedText text;
  RichText line;
  std::string ends;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t ch = base::DecodeUtf8At(utf8, at);
    const std::size_t length = line.text.size();
    if (ch == U'\n' || ch == static_cast<char32_t>(kEdge) || (ch == U' ' && length >= kChunk)) {
      ends.push_back(static_cast<char>(ch));
      text.lines.push_back(std::exchange(line, {}));
      continue;
    }
    if (length >= kChunk + 50) {
      ends.push_back(kEdge);
      text.lines.push_back(std::exchange(line, {}));
    }
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
    line.Append(ch);
  }
  text.lines.push_back(line);
  ends.push_back('\n');
  const InputText none("");
  const StoreOptions options{"expected text", "expected text", false, true};
  const StoreResult stored = Store(text, none, options, transliterator);
  if (!stored.content) {
    std::string why = "the storing step refuses the expected text:";
    for (const Diagnostic& d : stored.diagnostics) why += "\n  " + Format(d);
    throw std::runtime_error(why);
  }
  std::string out;
  for (std::size_t i = 0; i < stored.content->lines.size(); ++i)
    out += stored.content->lines[i] + ends[i];
  return out;
}

std::vector<std::string> Words(std::string_view cp437) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < cp437.size();) {
    if (!IsWordByte(cp437[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < cp437.size() && IsWordByte(cp437[i])) ++i;
    words.emplace_back(cp437.substr(start, i - start));
  }
  return words;
}

std::vector<ExpectedWord> ExpectedWords(std::string_view stored) {
  std::vector<ExpectedWord> words;
  bool in_word = false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (IsWordByte(stored[i])) {
      if (!in_word) words.emplace_back();
      ExpectedWord& word = words.back();
      if (in_word && i > 0 && stored[i - 1] == kEdge) word.edges.push_back(word.text.size());
      word.text.push_back(stored[i]);
      in_word = true;
    } else if (stored[i] != kEdge) {
      in_word = false;
    }
  }
  return words;
}

std::string ShownText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += base::Cp437ToUtf8(WithoutStyleCodes(line)) + '\n';
  return out;
}

namespace {

// A table's frame as quire-bind draws it, in code page 437.
constexpr char kTopLeft = '\xDA', kTopTee = '\xC2', kTopRight = '\xBF', kRuleLeft = '\xC3',
               kBottomLeft = '\xC0', kBar = '\xB3', kHorizontal = '\xC4';

// Where a table's top rule starts in `line`, if it holds one.
std::size_t TopRuleAt(std::string_view line) {
  const std::size_t at = line.find(std::string{kTopLeft, kHorizontal});
  return at != line.npos && line.find_first_not_of(" \xB3", 0) >= at ? at : line.npos;
}

using Group = std::vector<std::string_view>;

// A row's cells one after another, each cell's lines in order: the words
// of a cell wrapped over its column read as written.
void ReadRow(const Group& row, const std::vector<std::size_t>& bars,
             std::vector<std::string>& out) {
  for (std::size_t c = 0; c + 1 < bars.size(); ++c) {
    for (std::string_view line : row)
      out.emplace_back(line.substr(std::min(line.size(), bars[c] + 1), bars[c + 1] - bars[c] - 1));
  }
}

// The lines of the table whose top rule is lines[first], in reading order;
// where the lines after it start.
std::size_t ReadTable(const std::vector<std::string>& lines, std::size_t first,
                      TableReading reading, std::vector<std::string>& out) {
  const std::string& top = lines[first];
  const std::size_t at = TopRuleAt(top);
  out.push_back(top.substr(0, at));
  std::vector<std::size_t> bars;
  for (std::size_t p = at; p < top.size(); ++p)
    if (top[p] == kTopLeft || top[p] == kTopTee || top[p] == kTopRight) bars.push_back(p);
  std::vector<Group> groups(1);
  std::size_t k = first + 1;
  for (; k < lines.size() && lines[k].size() > at; ++k) {
    const char edge = lines[k][at];
    if (edge == kBottomLeft) {
      ++k;
      break;
    }
    if (edge == kRuleLeft) {
      groups.emplace_back();
    } else if (edge == kBar) {
      groups.back().push_back(lines[k]);
    } else {
      break;
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g == 0 || groups.size() > 2 || reading == TableReading::kOneRow) {
      ReadRow(groups[g], bars, out);
    } else {
      for (std::string_view line : groups[g]) ReadRow({line}, bars, out);
    }
  }
  return k;
}

// The lines without their style codes, each table's cells read one after
// another.
std::vector<std::string> ReadingOrder(const std::vector<std::string>& stored,
                                      TableReading reading) {
  std::vector<std::string> lines;
  for (const std::string& line : stored) lines.push_back(WithoutStyleCodes(line));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size();) {
    if (TopRuleAt(lines[i]) != std::string::npos) {
      i = ReadTable(lines, i, reading, out);
    } else {
      out.push_back(lines[i++]);
    }
  }
  return out;
}

}  // namespace

std::vector<ShownWord> ShownWords(const std::vector<std::string>& lines, TableReading reading) {
  std::vector<ShownWord> shown;
  for (const std::string& line : ReadingOrder(lines, reading)) {
    const std::size_t first = shown.size();
    for (std::string& word : Words(line)) shown.push_back({std::move(word)});
    if (shown.size() == first) continue;
    shown[first].first_on_line = true;
    shown.back().last_on_line = true;
  }
  return shown;
}

namespace {

// The shown word after `word` found at shown[at], whole or in pieces; 0
// when it is not there.
std::size_t MatchAt(std::string_view word, const std::vector<ShownWord>& shown, std::size_t at) {
  if (shown[at].text == word) return at + 1;
  for (std::size_t k = at; k < shown.size() && word.starts_with(shown[k].text); ++k) {
    if (k > at && !shown[k].first_on_line) return 0;
    word.remove_prefix(shown[k].text.size());
    if (word.empty()) return k + 1;
    if (!shown[k].last_on_line) return 0;
  }
  return 0;
}

// The shown word after the first place where `word` is, whole or in
// pieces, starting before shown[to]; 0 when it is none.
std::size_t Find(std::string_view word, const std::vector<ShownWord>& shown, std::size_t from,
                 std::size_t to) {
  for (std::size_t at = from; at < to; ++at)
    if (const std::size_t after = MatchAt(word, shown, at); after != 0) return after;
  return 0;
}

// The shown word after the parts of `word` between its edges, each found
// after the one before it.
std::size_t FindParted(const ExpectedWord& word, const std::vector<ShownWord>& shown,
                       std::size_t from, std::size_t to) {
  std::size_t start = 0;
  for (std::size_t k = 0; k <= word.edges.size(); ++k) {
    const std::size_t end = k < word.edges.size() ? word.edges[k] : word.text.size();
    from = Find(std::string_view(word.text).substr(start, end - start), shown, from, to);
    if (from == 0) return 0;
    start = end;
  }
  return from;
}

// Whole or parted, whichever comes first.
std::size_t Locate(const ExpectedWord& word, const std::vector<ShownWord>& shown, std::size_t from,
                   std::size_t to) {
  std::size_t after = Find(word.text, shown, from, to);
  if (!word.edges.empty()) {
    const std::size_t parted = FindParted(word, shown, from, to);
    if (parted != 0 && (after == 0 || parted < after)) after = parted;
  }
  return after;
}

// A word that stands once in a stretch of the expected text and once in
// the stretch of the shown one it is looked for in, at these places.
struct Anchor {
  std::size_t expected;
  std::size_t shown;
};

// A stretch of the expected words, expected[first] to before
// expected[last], to look for before shown[to].
struct Stretch {
  std::size_t first, last, to;
};

// The anchors of `stretch` from shown[from] that keep their order in both
// texts, the most of them there can be: the longest run of them whose shown
// places rise.
std::vector<Anchor> Anchors(const std::vector<ExpectedWord>& expected,
                            const std::vector<ShownWord>& shown, const Stretch& stretch,
                            std::size_t from) {
  std::unordered_map<std::string_view, std::size_t> in_shown, at, in_expected;
  for (std::size_t j = from; j < stretch.to; ++j) ++in_shown[shown[j].text], at[shown[j].text] = j;
  for (std::size_t i = stretch.first; i < stretch.last; ++i) ++in_expected[expected[i].text];
  std::vector<Anchor> once;
  for (std::size_t i = stretch.first; i < stretch.last; ++i) {
    const auto it = in_shown.find(expected[i].text);
    if (it != in_shown.end() && it->second == 1 && in_expected[expected[i].text] == 1)
      once.push_back({i, at[expected[i].text]});
  }
  // For each length of run, the one that ends lowest; each one's
  // predecessor in its run.
  std::vector<std::size_t> ends, before(once.size(), SIZE_MAX);
  const auto lower = [&](std::size_t k, std::size_t j) { return once[k].shown < j; };
  for (std::size_t k = 0; k < once.size(); ++k) {
    const auto place = std::lower_bound(ends.begin(), ends.end(), once[k].shown, lower);
    if (place != ends.begin()) before[k] = *(place - 1);
    if (place == ends.end()) {
      ends.push_back(k);
    } else {
      *place = k;
    }
  }
  std::vector<Anchor> kept;
  for (std::size_t k = ends.empty() ? SIZE_MAX : ends.back(); k != SIZE_MAX; k = before[k])
    kept.push_back(once[k]);
  std::reverse(kept.begin(), kept.end());
  return kept;
}

// Each word of a stretch without anchors after the one found before it.
void FindEach(const std::vector<ExpectedWord>& expected, const std::vector<ShownWord>& shown,
              const Stretch& stretch, InOrder& result) {
  for (std::size_t i = stretch.first; i < stretch.last; ++i) {
    const std::size_t after = Locate(expected[i], shown, result.end, stretch.to);
    if (after == 0) {
      result.missing.push_back(expected[i].text);
    } else {
      result.end = after;
    }
  }
}

}  // namespace

// Stretches are parted at their anchors, and the parts between them parted
// again at the words that stand once in each part, until a part has none;
// its words are looked for one after another. The stack holds what is left
// to do, the leftmost on top: a stretch, or an anchor to pass.
InOrder FindInOrder(const std::vector<ExpectedWord>& expected, const std::vector<ShownWord>& shown,
                    std::size_t from) {
  InOrder result;
  result.end = from;
  struct Step {
    Stretch stretch;
    std::size_t anchor_at = SIZE_MAX;  // an anchor's shown place: pass it
  };
  std::vector<Step> steps{{{0, expected.size(), shown.size()}}};
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.anchor_at != SIZE_MAX) {
      result.end = std::max(result.end, step.anchor_at + 1);
      continue;
    }
    const Stretch& stretch = step.stretch;
    const std::vector<Anchor> anchors = Anchors(expected, shown, stretch, result.end);
    if (anchors.empty()) {
      FindEach(expected, shown, stretch, result);
      continue;
    }
    steps.push_back({{anchors.back().expected + 1, stretch.last, stretch.to}});
    for (std::size_t k = anchors.size(); k-- > 0;) {
      steps.push_back({{}, anchors[k].shown});
      const std::size_t first = k == 0 ? stretch.first : anchors[k - 1].expected + 1;
      steps.push_back({{first, anchors[k].expected, anchors[k].shown}});
    }
  }
  return result;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ' ';
    out += base::Cp437ToUtf8(word);
  }
  return out;
}

}  // namespace quire::bind::corpus

/*
 * Reads a YAML block at the start of the text in three passes over one list of line spans. The
 * first gathers lines up to the closing marker, the second turns the block down if a line does not
 * look like YAML, and the third fills the fields. `end` is set only after the second, so an early
 * return hides nothing. Spans are offsets into the whole input, which lets ScalarValue pass each
 * value's place on to its cells.
 */
#include "bind/markdown_front_matter.h"

#include <optional>
#include <vector>

#include "bind/markdown_cells.h"

namespace quire::bind::markdown {

namespace {

// The input keeps its tabs; here, as in YAML's separators, a tab is a blank.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// A value as written after "key:", without the quotes around it, a tab in
// it a blank.
Cells ScalarValue(std::string_view input, std::size_t from, std::size_t to) {
  while (from < to && Blank(input[from])) ++from;
  while (to > from && (Blank(input[to - 1]) || input[to - 1] == '\r')) --to;
  // An empty value has `from` equal to `to`, still inside the input, since a closing line follows
  // each line read here.
  const bool quoted = input[from] == '"' || input[from] == '\'';
  // At least two characters, or a lone quote would count as both opening and closing.
  if (to - from >= 2 && quoted && input[to - 1] == input[from]) ++from, --to;
  Cells out;
  AppendUtf8Text(out, input.substr(from, to - from), static_cast<uint32_t>(from), 0);
  for (Cell& c : out) c.ch = c.ch == U'\t' ? U' ' : c.ch;
  return out;
}

}  // namespace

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
    while (to > pos && (input[to - 1] == '\r' || Blank(input[to - 1]))) --to;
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
    // Indented lines pass unchecked, as they may continue a value.
    if (line.empty() || Blank(line[0]) || line[0] == '#') continue;
    const std::size_t key =
        line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    if (key == 0 || key == std::string_view::npos || line[key] != ':' ||
        (key + 1 < line.size() && !Blank(line[key + 1]))) {
      return fm;
    }
  }
  fm.end = *end;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = input.substr(lines[i].from, lines[i].to - lines[i].from);
    const std::size_t colon = line.find(':');
    const bool no_key = line.empty() || Blank(line[0]) || line[0] == '#';
    if (no_key || colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    // A key given twice keeps its later value.
    RichText* field = key == "title"         ? &fm.title
                      : key == "description" ? &fm.description
                      : key == "author"      ? &fm.author
                      : key == "date"        ? &fm.date
                                             : nullptr;
    if (field == nullptr) continue;
    Cells value = ScalarValue(input, lines[i].from + colon + 1, lines[i].to);
    // Also true of a bare ">" or "|" and of two characters such as ">-", whose text is on the next
    // lines.
    const bool block =
        value.empty() || (value.size() <= 2 && (value[0].ch == U'>' || value[0].ch == U'|'));
    if (block) {
      value.clear();
      // Moves the outer `i` along, so lines taken here are not read again; an empty line ends the
      // value.
      for (; i + 1 < lines.size() && Blank(input[lines[i + 1].from]); ++i) {
        std::size_t f = lines[i + 1].from;
        while (f < lines[i + 1].to && Blank(input[f])) ++f;
        const bool item = f + 1 < lines[i + 1].to && input[f] == '-' && Blank(input[f + 1]);
        if (item) f += 2;
        // Items "- a" and "- b" give "a, b".
        if (!value.empty()) AppendMade(value, item ? U", " : U" ");
        const Cells part = ScalarValue(input, f, lines[i + 1].to);
        value.insert(value.end(), part.begin(), part.end());
      }
    }
    *field = RichOf(value);
  }
  return fm;
}

}  // namespace quire::bind::markdown

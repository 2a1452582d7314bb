// Any bytes as Markdown for quire-bind, laid out at a width the input's
// first byte picks, which also says whether characters are measured as
// stored. Whatever md4c makes of them, the rendered text is one
// the storing step can take: every origin a byte of the input or none,
// the sections in order and titled, every line with its styles closed, no
// blank line doubled or at an end, no tab, no line wider than the width
// without a warning (but one too long to store), and messages naming this
// file and a line it has.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bind/markdown.h"
#include "bind/transliteration.h"
#include "fuzz_support.h"
#include "manuscript/manuscript.h"

namespace {

using namespace quire;

constexpr std::string_view kFile = "fuzz.md";

void CheckOrigins(const bind::RichText& t, std::size_t size) {
  fuzz::Require(t.text.size() == t.origin.size(), "not one origin per character");
  for (uint32_t o : t.origin)
    fuzz::Require(o == bind::kNoOrigin || o < size, "an origin beyond the input");
}

void CheckLine(const bind::RichText& line) {
  uint8_t on = 0;  // bit per style
  for (char32_t ch : line.text) {
    fuzz::Require(ch != U'\t', "a tab in a line, which the storing step refuses");
    if (!bind::IsStyleSwitch(ch)) continue;
    const uint8_t code = bind::StyleCodeOf(ch);
    fuzz::Require(manuscript::IsStyleCode(code), "a switch that is no style code");
    const uint8_t bit = code == manuscript::kBoldOn || code == manuscript::kBoldOff       ? 1
                        : code == manuscript::kItalicOn || code == manuscript::kItalicOff ? 2
                                                                                          : 4;
    const bool turning_on = manuscript::IsStyleOn(code);
    fuzz::Require(((on & bit) != 0) != turning_on, "a switch that changes nothing");
    on = static_cast<uint8_t>(turning_on ? on | bit : on & ~bit);
  }
  fuzz::Require(on == 0, "a style left on at the end of a line");
  fuzz::Require(line.text.empty() || line.text.back() != U' ', "a trailing blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bind::MarkdownOptions options;
  options.width = 1 + data[0] % 80;
  // Half the inputs are measured as quire-bind measures them, each
  // character by what the reader shows for it.
  if (data[0] >= 128) {
    options.stored_columns = [](char32_t ch) {
      static bind::Transliterator transliterator;
      return bind::StoredColumns(ch, transliterator);
    };
  }
  const std::string_view written(reinterpret_cast<const char*>(data + 1), size - 1);
  const int input_lines = static_cast<int>(std::count(written.begin(), written.end(), '\n')) + 1;
  // Origins are offsets into the text as read, where a byte that is no
  // UTF-8 has become a character of two or three.
  const bind::InputText read(written, bind::Tabs::kAsWritten);
  const std::string_view input = read.text();

  const bind::RenderedText r = bind::RenderMarkdown(read, kFile, options);

  CheckOrigins(r.label, input.size());
  for (const bind::RichText& line : r.info_lines) CheckOrigins(line, input.size());
  // A line too long for the reader to reach at all is the storing step's
  // error, not a warning of the layout's.
  const long reach = options.width + manuscript::kMaxPlainLine - manuscript::kScreenColumns;
  bool wider = false;
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const bind::RichText line = r.lines[i];  // read out of the lines, not held there
    CheckOrigins(line, input.size());
    CheckLine(line);
    const auto columns = std::count_if(line.text.begin(), line.text.end(),
                                       [](char32_t ch) { return !bind::IsStyleSwitch(ch); });
    wider = wider || (columns > options.width && columns <= reach);
    if (line.text.empty()) {
      fuzz::Require(i > 0 && i + 1 < r.lines.size(), "a blank line at an end");
      fuzz::Require(!r.lines[i - 1].text.empty(), "two blank lines in a row");
    }
  }
  fuzz::Require(!wider || !r.diagnostics.empty(), "a line wider than the width without a warning");
  fuzz::Require(r.sections.size() <= manuscript::kMaxTitles, "more sections than a menu holds");
  fuzz::Require(r.lines.empty() == r.sections.empty(),
                "lines without a section, or a section without lines");
  for (std::size_t k = 0; k < r.sections.size(); ++k) {
    CheckOrigins(r.sections[k].title, input.size());
    fuzz::Require(!r.sections[k].title.empty(), "an untitled section");
    fuzz::Require(r.sections[k].first_line < r.lines.size(), "a section beyond the lines");
    fuzz::Require(k == 0 || r.sections[k].first_line > r.sections[k - 1].first_line,
                  "sections out of order");
  }
  for (const bind::Diagnostic& d : r.diagnostics) {
    fuzz::Require(d.file == kFile, "a message that does not name the input");
    fuzz::Require(d.warning, "an error: Markdown has none");
    fuzz::Require(d.line >= 0 && d.line <= input_lines, "a message naming a line the input lacks");
    fuzz::Require(!d.message.empty(), "an empty message");
  }
  return 0;
}

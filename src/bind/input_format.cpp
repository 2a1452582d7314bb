#include "bind/input_format.h"

#include <algorithm>
#include <cctype>

#include "bind/input_text.h"
#include "bind/markdown.h"
#include "bind/messages.h"
#include "bind/packer.h"
#include "bind/rendered.h"
#include "bind/source_format.h"
#include "bind/store.h"
#include "bind/store_unbounded.h"
#include "bind/text_format.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

std::optional<InputFormat> FormatNamed(std::string_view name) {
  if (name == "source") return InputFormat::kSource;
  if (name == "markdown") return InputFormat::kMarkdown;
  if (name == "text") return InputFormat::kText;
  return std::nullopt;
}

std::string_view Described(InputFormat format) {
  switch (format) {
    case InputFormat::kSource: return "the manuscript source format";
    case InputFormat::kMarkdown: return "Markdown";
    case InputFormat::kText: return "plain text";
  }
  return "";
}

namespace {

// How much of a text without a name is looked at for Markdown: enough for
// the start of any document, little enough for a text of megabytes.
constexpr std::size_t kLookedAt = 64 * 1024;

struct Line {
  std::string_view text;  // without its line end
  int indent = 0;         // columns before `rest`, a tab to the next stop of four
  std::string_view rest;  // from the first character that is not blank
  bool Blank() const { return rest.empty(); }
};

std::vector<Line> FirstLines(std::string_view bytes) {
  if (bytes.size() > kLookedAt) bytes = bytes.substr(0, bytes.rfind('\n', kLookedAt) + 1);
  std::vector<Line> lines;
  ForEachLine(bytes, [&](std::string_view text, uint32_t) {
    Line line;
    line.text = text;
    std::size_t i = 0;
    for (; i < text.size() && (text[i] == ' ' || text[i] == '\t'); ++i)
      line.indent = text[i] == '\t' ? line.indent + 4 - line.indent % 4 : line.indent + 1;
    line.rest = text.substr(i);
    if (line.rest.find_first_not_of(" \t\f") == std::string_view::npos) line.rest = {};
    lines.push_back(line);
  });
  return lines;
}

bool HasWord(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Indented four columns or more, a line is code to Markdown, never markup.
bool IsAtxHeading(const Line& line) {
  const std::size_t marks = line.rest.find_first_not_of('#');
  return line.indent < 4 && marks >= 1 && marks <= 6 &&
         (line.rest[marks] == ' ' || line.rest[marks] == '\t') && HasWord(line.rest);
}

bool IsListItem(const Line& line) {
  const std::string_view r = line.rest;
  std::size_t marker = 0;
  if (r.starts_with('-') || r.starts_with('*') || r.starts_with('+')) {
    marker = 1;
  } else {
    while (marker < r.size() && marker < 9 && std::isdigit(static_cast<unsigned char>(r[marker])))
      ++marker;
    if (marker == 0 || marker == r.size() || (r[marker] != '.' && r[marker] != ')')) return false;
    ++marker;
  }
  return line.indent < 4 && marker < r.size() && (r[marker] == ' ' || r[marker] == '\t') &&
         HasWord(r.substr(marker));
}

// A line of three or more = or - alone.
bool IsUnderline(const Line& line) {
  const std::string_view r = line.rest.substr(0, line.rest.find_last_not_of(" \t\r") + 1);
  return line.indent < 4 && r.size() >= 3 && (r[0] == '=' || r[0] == '-') &&
         r.find_first_not_of(r[0]) == std::string_view::npos;
}

// The fence a line opens or closes: three or more backticks or tildes.
std::string_view FenceOf(const Line& line) {
  const std::string_view r = line.rest;
  if (line.indent >= 4 || !(r.starts_with("```") || r.starts_with("~~~"))) return {};
  return r.substr(0, std::min(r.find_first_not_of(r[0]), r.size()));
}

// "a link" or "an image" for [text](target) or ![text](target) in `text`.
std::optional<std::string> LinkIn(std::string_view text) {
  for (std::size_t open = text.find('['); open != std::string_view::npos;
       open = text.find('[', open + 1)) {
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (close == open + 1 || text.substr(close + 1, 1) != "(") continue;
    const std::size_t end = text.find(')', close + 2);
    const std::string_view target =
        text.substr(close + 2, end == std::string_view::npos ? 0 : end - close - 2);
    if (target.empty() || target.find_first_of(" \t") != std::string_view::npos) continue;
    return open > 0 && text[open - 1] == '!' ? "an image" : "a link";
  }
  return std::nullopt;
}

std::string LineNamed(std::size_t index) { return "line " + std::to_string(index + 1); }

// The closing fence of the block `lines[open]` opens, if it is closed.
std::optional<std::size_t> Closing(const std::vector<Line>& lines, std::size_t open) {
  const std::string_view fence = FenceOf(lines[open]);
  for (std::size_t k = open + 1; k < lines.size(); ++k) {
    const std::string_view close = FenceOf(lines[k]);
    if (close.size() >= fence.size() && close[0] == fence[0] &&
        lines[k].rest.find_first_not_of(" \t\r", close.size()) == std::string_view::npos)
      return k;
  }
  return std::nullopt;
}

// Why a text reads as Markdown, if it plainly does: one thing that plain
// text hardly ever holds (a heading set off by blank lines, a closed code
// block, a link, an underlined heading), or a heading that is not set off
// together with a list. A `#` line alone may be a comment, a list alone a
// plain text's, a `>` the quoting of a mail: each reads as well as text.
std::optional<std::string> MarkdownReason(const std::vector<Line>& lines) {
  if (!lines.empty() && lines[0].text.starts_with("#!")) return std::nullopt;  // a script
  const auto blank = [&](std::size_t k) { return k >= lines.size() || lines[k].Blank(); };
  std::optional<std::size_t> heading, item;
  // Once a fence of backticks (or tildes) is never closed, none as long
  // after it is: looking again would take a time that grows with the square.
  std::size_t unclosed[2] = {std::string_view::npos, std::string_view::npos};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const bool after_blank = k == 0 || blank(k - 1);
    const std::string_view fence = FenceOf(line);
    std::size_t& shortest = unclosed[!fence.empty() && fence[0] == '~'];
    if (!fence.empty() && fence.size() < shortest) {
      if (auto close = Closing(lines, k)) {
        return LineNamed(k) + " opens a code block that " + LineNamed(*close) + " closes";
      }
      shortest = fence.size();
    }
    if (IsAtxHeading(line)) {
      if (after_blank && blank(k + 1)) return LineNamed(k) + " is a heading";
      if (!heading) heading = k;
    } else if (IsListItem(line)) {
      if (!item) item = k;
    } else if (!line.Blank() && line.indent < 4 && after_blank && k + 1 < lines.size() &&
               IsUnderline(lines[k + 1])) {
      return LineNamed(k) + " is a heading, underlined on " + LineNamed(k + 1);
    }
    if (auto link = LinkIn(line.rest)) return LineNamed(k) + " holds " + *link;
  }
  if (heading && item)
    return LineNamed(*heading) + " is a heading and " + LineNamed(*item) + " a list item";
  return std::nullopt;
}

}  // namespace

FormatChoice ChooseFormat(std::string_view path, std::string_view bytes) {
  const std::string name = BaseName(path);
  const std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && dot > 0) {
    for (char c : name.substr(dot))
      extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (extension == ".md" || extension == ".markdown")
    return {InputFormat::kMarkdown, "its name ends in " + name.substr(dot)};
  if (extension == ".qm") return {InputFormat::kSource, "its name ends in " + name.substr(dot)};
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  int line = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view text = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    if (text.find_first_not_of(" \t\r\f") == std::string_view::npos) continue;
    if (IsDirectiveLine(text)) {
      const std::string_view directive = text.substr(0, text.find_first_of(" \t\r"));
      return {InputFormat::kSource, "its first line that is not blank, line " +
                                        std::to_string(line) + ", is the directive " +
                                        std::string(directive)};
    }
    const std::string no_directive =
        "its first line that is not blank, line " + std::to_string(line) + ", is no directive";
    if (!path.empty()) return {InputFormat::kText, no_directive};
    if (auto reason = MarkdownReason(FirstLines(bytes))) return {InputFormat::kMarkdown, *reason};
    return {InputFormat::kText, no_directive + ", and nothing in it is plainly Markdown"};
  }
  return {InputFormat::kText, "it holds no line that is not blank"};
}

namespace {

// The text read in its format. For the unbounded store every line is kept
// and a character takes one column, as it is stored as itself.
RenderedText Render(const InputText& input, std::string_view file, const ReadOptions& options,
                    Transliterator& transliterator, bool unbounded, ReadResult& result) {
  const std::size_t kept = unbounded ? kAllLines : kClassicKeptLines;
  RenderedText text;
  switch (options.format) {
    case InputFormat::kSource: {
      SourceReading reading = ReadSource(input, file, kept);
      text = std::move(reading.text);
      result.plain_text_would_do = reading.plain_text_would_do;
      break;
    }
    case InputFormat::kText:
      text = ReadPlainText(input, file, kept);
      text.left_margin = static_cast<uint8_t>(options.margin.value_or(kTextMargin));
      break;
    case InputFormat::kMarkdown: {
      const int margin = options.margin.value_or(kMarkdownMargin);
      MarkdownOptions markdown;
      markdown.width = std::max(1, quire::manuscript::kScreenColumns - margin);
      markdown.unbounded = unbounded;
      if (!unbounded) {
        markdown.stored_columns = [&transliterator](char32_t ch) {
          return StoredColumns(ch, transliterator);
        };
      }
      text = RenderMarkdown(input, file, markdown);
      text.left_margin = static_cast<uint8_t>(margin);
      // No heading of the first level: the file's name, as for plain text.
      if (text.label.empty()) text.label = UnplacedText(BaseName(file));
      break;
    }
  }
  if (options.label) text.label = UnplacedText(*options.label);
  if (auto guessed = NoUtf8Warning(input, file))
    text.diagnostics.insert(text.diagnostics.begin(), *guessed);
  return text;
}

}  // namespace

namespace {

// Whether the packed lines pass the classic text area, as -v tells it.
std::optional<std::string> TextAreaPassed(const ManuscriptContent& c) {
  std::size_t bytes = 0;
  for (const std::string& line : c.lines) bytes += PackLine(line, c.packed).size() + 1;
  if (bytes <= quire::manuscript::kTextSize) return std::nullopt;
  return "the text needs " + Grouped(static_cast<long long>(bytes)) +
         " bytes; a classic reader holds " +
         Grouped(static_cast<long long>(quire::manuscript::kTextSize));
}

}  // namespace

std::optional<StoreKind> StoreNamed(std::string_view name) {
  if (name == "classic") return StoreKind::kClassic;
  if (name == "unbounded") return StoreKind::kUnbounded;
  return std::nullopt;
}

namespace {

// Why the text needs the unbounded store, if it does: `whole` is the text
// as that store takes it, which shows the limits it passes; a text that
// keeps within them is made for the classic store too and judged as it
// comes out there (for Markdown, whose sections differ between the two,
// only that one counts them). `classic` gets what the classic store made.
std::optional<std::string> UnboundedReason(const RenderedText& whole, const InputText& input,
                                           std::string_view file, const ReadOptions& options,
                                           Transliterator& transliterator,
                                           const StoreOptions& store, ReadResult& result,
                                           std::optional<StoreResult>& classic) {
  if (auto why = ClassicLimitPassed(whole, options.format != InputFormat::kMarkdown)) return why;
  const RenderedText text = Render(input, file, options, transliterator, false, result);
  if (auto why = ClassicLimitPassed(text)) return why;
  if (!text.lost_to_classic.empty()) return text.lost_to_classic;
  classic = Store(text, input, store, transliterator);
  result.notes = text.notes;
  if (!classic->replaced.empty()) return classic->replaced;
  if (classic->content) return TextAreaPassed(*classic->content);
  return std::nullopt;
}

}  // namespace

ReadResult ReadManuscript(std::string_view bytes, std::string_view file, const ReadOptions& options,
                          Transliterator& transliterator) {
  const InputText input(
      bytes, options.format == InputFormat::kMarkdown ? Tabs::kAsWritten : Tabs::kExpanded);
  ReadResult result;
  StoreOptions store{std::string(file), BaseName(file), options.strict,
                     options.format == InputFormat::kMarkdown};
  if (file == "<stdin>") store.source_name = "standard input";
  const bool classic_only = options.store == StoreKind::kClassic;
  // Unless the classic store is named, the text is read as the unbounded
  // store takes it, whole: so it shows which classic limit it passes.
  RenderedText text = Render(input, file, options, transliterator, !classic_only, result);
  result.store_reason = "--store names it";
  std::optional<StoreResult> classic;
  if (classic_only) {
    classic = Store(text, input, store, transliterator);
    result.notes = std::move(text.notes);
  } else if (options.store == StoreKind::kAuto) {
    const std::optional<std::string> why =
        UnboundedReason(text, input, file, options, transliterator, store, result, classic);
    result.store_reason = why.value_or("it fits");
    if (why) classic.reset();
  }
  if (classic) {
    result.content = std::move(classic->content);
    result.diagnostics = std::move(classic->diagnostics);
    return result;
  }
  result.chosen = StoreKind::kUnbounded;
  UnboundedStoreResult stored = StoreUnbounded(text, input, store);
  result.notes = std::move(text.notes);
  result.unbounded = std::move(stored.description);
  result.diagnostics = std::move(stored.diagnostics);
  return result;
}

}  // namespace quire::bind

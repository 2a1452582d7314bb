#include "bind/input_format.h"

#include <algorithm>
#include <cctype>

#include "bind/input_text.h"
#include "bind/markdown.h"
#include "bind/rendered.h"
#include "bind/source_format.h"
#include "bind/store.h"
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
    return {InputFormat::kText,
            "its first line that is not blank, line " + std::to_string(line) + ", is no directive"};
  }
  return {InputFormat::kText, "it holds no line that is not blank"};
}

ReadResult ReadManuscript(std::string_view bytes, std::string_view file, const ReadOptions& options,
                          Transliterator& transliterator) {
  const InputText input(bytes);
  ReadResult result;
  RenderedText text;
  switch (options.format) {
    case InputFormat::kSource: {
      SourceReading reading = ReadSource(input, file);
      text = std::move(reading.text);
      result.plain_text_would_do = reading.plain_text_would_do;
      break;
    }
    case InputFormat::kText:
      text = ReadPlainText(input, file);
      text.left_margin = static_cast<uint8_t>(options.margin.value_or(kTextMargin));
      break;
    case InputFormat::kMarkdown: {
      const int margin = options.margin.value_or(kMarkdownMargin);
      MarkdownOptions markdown;
      markdown.width = std::max(1, quire::manuscript::kScreenColumns - margin);
      markdown.stored_columns = [&transliterator](char32_t ch) {
        return StoredColumns(ch, transliterator);
      };
      text = RenderMarkdown(input.text(), file, markdown);
      text.left_margin = static_cast<uint8_t>(margin);
      // No heading of the first level: the file's name, as for plain text.
      if (text.label.empty()) text.label = UnplacedText(BaseName(file));
      // The renderer counts columns in the text as expanded; messages name
      // the column as written.
      for (Diagnostic& d : text.diagnostics) {
        const Place written = input.WrittenPlace({d.line, d.column});
        d.column = d.column > 0 ? written.column : 0;
      }
      break;
    }
  }
  if (options.label) text.label = UnplacedText(*options.label);
  StoreOptions store{std::string(file), BaseName(file), options.strict,
                     options.format == InputFormat::kMarkdown};
  if (file == "<stdin>") store.source_name = "standard input";
  StoreResult stored = Store(text, input, store, transliterator);
  result.content = std::move(stored.content);
  result.diagnostics = std::move(stored.diagnostics);
  return result;
}

}  // namespace quire::bind

#pragma once
// The formats quire-bind reads, how it tells which one a file is in, and
// the way from the bytes of a file to the content of a manuscript: tabs
// expanded, the format read, the result stored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "bind/transliteration.h"
#include "manuscript/unbounded_writer.h"

namespace quire::bind {

enum class InputFormat { kSource, kMarkdown, kText };

// "source", "markdown", "text": as --format names them.
std::optional<InputFormat> FormatNamed(std::string_view name);
// As messages name them: "the manuscript source format", "Markdown", "plain text".
std::string_view Described(InputFormat format);

struct FormatChoice {
  InputFormat format;
  std::string reason;  // why, for -v: "its name ends in .md"
};

// By the name (.md and .markdown are Markdown, .qm the source format),
// else by the first line that is not blank: a directive makes it a source,
// anything else plain text. A text without a name (`path` empty: standard
// input) is Markdown when its first 64 KiB plainly are: a heading set off by
// blank lines, an underlined heading, a closed code block, a link or an
// image, or a heading and a list item.
FormatChoice ChooseFormat(std::string_view path, std::string_view bytes);

// Which image a text is stored in. kAuto: the classic one when the text
// keeps within its limits and needs no stand-in character, else unbounded.
enum class StoreKind { kAuto, kClassic, kUnbounded };

// "classic", "unbounded": as --store names them.
std::optional<StoreKind> StoreNamed(std::string_view name);

struct ReadOptions {
  InputFormat format = InputFormat::kSource;
  std::optional<std::string> label;       // instead of the one the text gives
  std::optional<int> margin;              // Markdown and plain text; a source sets its own
  bool strict = false;                    // a replaced character is an error
  StoreKind store = StoreKind::kClassic;  // quire-bind asks for kAuto
};

// The left margin of Markdown and plain text when none is given: Markdown
// is laid out by quire-bind and reads better off the edge; plain text is
// shown as its author laid it out.
inline constexpr int kMarkdownMargin = 2;
inline constexpr int kTextMargin = 0;

struct ReadResult {
  // One of the two when all went well, as the store chosen.
  std::optional<ManuscriptContent> content;
  std::optional<manuscript::UnboundedDescription> unbounded;
  StoreKind chosen = StoreKind::kClassic;  // the store the text was put in, or failed in
  std::string store_reason;                // why that store, for -v: "it fits"
  std::vector<Diagnostic> diagnostics;
  // A source that failed on markup or directives, which --format text
  // would take as they are.
  bool plain_text_would_do = false;
  std::vector<std::string> notes;  // what -v tells of the reading
};

// `file` names the input in messages.
ReadResult ReadManuscript(std::string_view bytes, std::string_view file, const ReadOptions& options,
                          Transliterator& transliterator);

}  // namespace quire::bind

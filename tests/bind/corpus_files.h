#pragma once
// Real Markdown files for the corpus test: found on the machine, read
// (gzip-compressed ones through gzip), and given to cmark, the CommonMark
// reference renderer, as the oracle of what their text is.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bind::corpus {

// A directory of the test's own, removed with all it holds at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProgramOutput {
  std::optional<std::string> out;  // empty when the program failed
  std::string why;                 // what went wrong, for a message
};

// What `program` writes to its standard output when run with `args` (it
// reads no standard input), if it ends well within a minute; killed and
// reaped otherwise.
ProgramOutput OutputOf(const std::string& program, const std::vector<std::string>& args);

// The Markdown files under `root` (.md, .markdown, either compressed by
// gzip), in the order of their paths.
std::vector<std::string> MarkdownFilesUnder(const std::filesystem::path& root);

// A file's bytes, uncompressed by `gzip` when its name ends in .gz.
ProgramOutput ReadMarkdownFile(const std::string& path, const std::string& gzip);

// A text split where its footnotes go: `text` without the footnote
// definitions (each "[^label]:" at the start of a line, with its lazy and
// indented lines), `notes` their bodies one after another, each set off
// as a block of its own.
struct FootnoteSplit {
  std::string text;
  std::string notes;
  std::set<std::string> labels;  // those defined
};
FootnoteSplit SplitFootnotes(std::string_view markdown);

// `text` without the references "[^label]" to the footnotes `labels`; any
// other "[^...]" is no footnote (a regular expression in code).
std::string WithoutFootnoteReferences(std::string_view text, const std::set<std::string>& labels);

}  // namespace quire::bind::corpus

// Any bytes as a manuscript source for quire-bind. Either it binds, and then
// the image passes the same invariant check that --image makes and reads
// back to exactly what the source says (and the source that --extract
// --source would write binds back to it too), or it is refused with at
// least one error that names this file and a line of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bind/bind_tool.h"
#include "bind/image.h"
#include "bind/source_format.h"
#include "fuzz_support.h"

namespace {

using namespace quire;

constexpr std::string_view kFile = "fuzz.src";

// Content as the reader sees it: everything but where the lines came from.
bool SameContent(const bind::ManuscriptContent& a, const bind::ManuscriptContent& b) {
  return a.left_margin == b.left_margin && a.colour_scheme == b.colour_scheme &&
         a.bar_label == b.bar_label && a.headings == b.headings && a.menu_style == b.menu_style &&
         a.titles == b.titles && a.lines == b.lines && a.section_starts == b.section_starts &&
         a.packed == b.packed && a.info_lines == b.info_lines &&
         a.output_options == b.output_options;
}

// The first line that differs, for the report.
void Explain(const bind::ManuscriptContent& want, const bind::ManuscriptContent& got) {
  std::fprintf(stderr, "lines %zu vs %zu, titles %zu vs %zu, starts %zu vs %zu\n",
               want.lines.size(), got.lines.size(), want.titles.size(), got.titles.size(),
               want.section_starts.size(), got.section_starts.size());
  for (std::size_t i = 0; i < std::min(want.lines.size(), got.lines.size()); ++i) {
    if (want.lines[i] != got.lines[i]) {
      std::fprintf(stderr, "line %zu: source says [%s], image says [%s]\n", i + 1,
                   want.lines[i].c_str(), got.lines[i].c_str());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const int source_lines = static_cast<int>(std::count(source.begin(), source.end(), '\n')) + 1;

  std::vector<bind::Diagnostic> diagnostics;
  std::optional<bind::Image> image = bind::CompileSource(source, kFile, diagnostics);
  for (const bind::Diagnostic& d : diagnostics) {
    fuzz::Require(d.file == kFile, "a message that does not name the source");
    fuzz::Require(d.line >= 0 && d.line <= source_lines,
                  "a message naming a line the source lacks");
    fuzz::Require(d.column >= 0, "a negative column");
    fuzz::Require(!d.message.empty(), "an empty message");
  }
  if (!image) {
    fuzz::Require(std::any_of(diagnostics.begin(), diagnostics.end(),
                              [](const bind::Diagnostic& d) { return !d.warning; }),
                  "refused without an error");
    return 0;
  }
  for (const bind::Diagnostic& d : diagnostics) fuzz::Require(d.warning, "bound despite an error");

  if (auto problem = bind::ValidateImage(*image))
    fuzz::Fail("the image fails its check: " + *problem);

  const bind::ParseResult parsed = bind::ParseSource(source, kFile);
  fuzz::Require(parsed.content.has_value(), "bound, yet the source does not parse");
  const bind::ManuscriptContent read = bind::ReadContent(bind::ManuscriptOver(*image));
  if (!SameContent(*parsed.content, read)) {
    Explain(*parsed.content, read);
    fuzz::Fail("the image does not read back as the source");
  }

  // What --extract --source writes binds to the same manuscript. Content
  // that came from a source can always be written as one.
  std::string error;
  const std::optional<std::string> written = bind::WriteSource(read, error);
  if (!written) fuzz::Fail("no source can be written for a bound source: " + error);
  {
    std::vector<bind::Diagnostic> again;
    std::optional<bind::Image> rebound = bind::CompileSource(*written, kFile, again);
    if (!rebound) {
      for (const bind::Diagnostic& d : again) std::fprintf(stderr, "%s\n", bind::Format(d).c_str());
      fuzz::Fail("the written source does not bind");
    }
    const bind::ManuscriptContent reread = bind::ReadContent(bind::ManuscriptOver(*rebound));
    if (!SameContent(read, reread)) {
      Explain(read, reread);
      fuzz::Fail("the written source binds to another manuscript");
    }
  }
  return 0;
}

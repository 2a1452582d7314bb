#pragma once
// Markdown (CommonMark with GitHub's tables, strikethrough, task lists and
// footnotes) laid out for the reader's screen: paragraphs wrapped to the
// width, lists, quotes and tables drawn with characters, the headings as
// the sections (of the first two levels, as many as the classic menu holds;
// of the first three, all of them, for the unbounded store). The result still holds every
// character as the Unicode it is; the storing step brings it into code
// page 437.
// The parts: markdown_front_matter finds the YAML block at the top,
// markdown_tree builds the blocks from md4c (markdown_entities decoding the
// character references, markdown_html reading the HTML),
// markdown_footnotes moves the footnotes to the end, markdown_layout lays
// them out in lines of markdown_cells; markdown.cpp picks the sections and
// stores the lines.

#include <cstddef>
#include <functional>
#include <string_view>

#include "bind/input_text.h"
#include "bind/rendered.h"

namespace quire::bind {

struct MarkdownOptions {
  int width = 78;  // display columns for the text: 80 less the left margin
  // How many columns a character takes once stored, where the storing step
  // shows it as more than one ("--" for an em dash); unset: one each. The
  // layout measures by it, and each column past the first is a kWidening.
  std::function<std::size_t(char32_t)> stored_columns = nullptr;
  // For the unbounded store: every style as its own (code, heading,
  // strikethrough, link), every heading of the first three levels a section
  // and the whole description in the Info box. Otherwise the text is made
  // for the classic store, and says in RenderedText::lost_to_classic what
  // that cost it.
  bool unbounded = false;
};

// `input` is read with its tabs as written (Tabs::kAsWritten), which
// CommonMark places at stops of four; every origin in the result is a byte
// offset into input.text(), and messages name the line and column as
// written. `file_name` names the input in messages and, without its
// directories, titles a document that has no heading.
RenderedText RenderMarkdown(const InputText& input, std::string_view file_name,
                            const MarkdownOptions& options);
// The same for the bytes of a file, read as quire-bind reads them.
RenderedText RenderMarkdown(std::string_view written, std::string_view file_name,
                            const MarkdownOptions& options);

}  // namespace quire::bind

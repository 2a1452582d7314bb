#pragma once
// Markdown (CommonMark with GitHub's tables, strikethrough and task lists)
// laid out for the reader's screen: paragraphs wrapped to the width, lists,
// quotes and tables drawn with characters, the headings of the first two
// levels as the sections. The result still holds every character as the
// Unicode it is; the storing step brings it into code page 437.

#include <string_view>

#include "rendered.h"

namespace quire::bind {

struct MarkdownOptions {
  int width = 78;  // display columns for the text: 80 less the left margin
};

// `input` is UTF-8 with its tabs already expanded; every origin in the
// result is a byte offset into it. `file_name` names the input in messages
// and, without its directories, titles a document that has no heading.
RenderedText RenderMarkdown(std::string_view input, std::string_view file_name,
                            const MarkdownOptions& options);

}  // namespace quire::bind

#pragma once
// Plain text: every line shown as written, with no markup, escapes or
// directives. A form feed starts a page: a section titled by the first
// line of it that is not blank. Before the first form feed, and in a text
// without one, the section is titled by the file's name, which is also the
// bar label.

#include <string_view>

#include "bind/input_text.h"
#include "bind/rendered.h"

namespace quire::bind {

// `file` names the text in messages; without its directories it is the
// label and the first section's title.
// Lines past the first `kept_lines` are only counted (RenderedText).
RenderedText ReadPlainText(const InputText& input, std::string_view file,
                           std::size_t kept_lines = kClassicKeptLines);

}  // namespace quire::bind

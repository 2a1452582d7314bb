#pragma once
// The YAML front matter that opens many a Markdown document (a static site
// generator's title, description, author and date): found, hidden from the
// text, and its few plain keys read for the label and the Info lines.

#include <cstddef>
#include <string_view>

#include "bind/rendered.h"

namespace quire::bind::markdown {

struct FrontMatter {
  std::size_t end = 0;  // where the Markdown starts
  RichText title;
  RichText description, author, date;
};

// A block of YAML between a first line "---" at `from` and a line "---" or
// "..."; only a few plain keys are read, each "key: value" on one line, or
// the value on the indented lines that follow ("- " items of a list are
// joined with commas, other lines with blanks). `end` stays 0 when the
// input has none.
FrontMatter ReadFrontMatter(std::string_view input, std::size_t from);

}  // namespace quire::bind::markdown

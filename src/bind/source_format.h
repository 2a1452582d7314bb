#pragma once
// The manuscript source: UTF-8 text as an author writes it, with directive
// lines (starting with "@") for the header's settings and the sections, and
// a light markup for bold, italic and underline. docs/manuscript-format.md
// describes it for authors.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "bind/input_text.h"
#include "bind/rendered.h"
#include "manuscript/unbounded.h"

namespace quire::bind {

struct SourceReading {
  RenderedText text;
  // The source failed on markup or directives, which plain text would take
  // as the characters they are.
  bool plain_text_would_do = false;
};

// Reads the source for the storing step; `file` names it in messages.
// Lines past the first `kept_lines` are only counted (RenderedText); with
// kClassicKeptLines the classic reader's caps on sections and titles hold
// too.
SourceReading ReadSource(const InputText& input, std::string_view file,
                         std::size_t kept_lines = kClassicKeptLines);

// The source's directive names, to tell a source from other text.
bool IsDirectiveLine(std::string_view line);

struct ParseResult {
  std::optional<ManuscriptContent> content;  // empty when there was an error
  std::vector<Diagnostic> diagnostics;       // errors and warnings, in source order
};

// The source read and stored as quire-bind stores it.
ParseResult ParseSource(std::string_view source, std::string_view file);

// A source that parses back to the same content. Fails, naming the place,
// for what the format cannot say (a byte 0 in a line, a string holding a
// character that lines give another meaning).
std::optional<std::string> WriteSource(const ManuscriptContent& content, std::string& error);

// The same for an unbounded image, which the caller has checked in full:
// its UTF-8 as it is, its styles, tabs and section marks as escapes and its
// sections' levels as @level, so that binding it with --store unbounded
// gives the image again byte for byte. Fails, naming the place, for a
// character that reading a source would not give back (U+F700..U+F720,
// which quire-bind keeps for its own use).
std::optional<std::string> WriteUnboundedSource(const manuscript::UnboundedManuscript& image,
                                                std::string& error);

// One line's text written in the source's markup, so that it parses back to
// exactly `text` (CP437 characters and style codes) and leaves no style on
// for the next line; nullopt for a byte the format cannot say.
std::optional<std::string> EscapeLine(std::string_view text);

}  // namespace quire::bind

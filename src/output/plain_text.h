#pragma once
// The manuscript as plain text, for a standard output that is no terminal
// (`reader | less`, `reader > notes.txt`, `reader | grep word`), as man
// does: every line in order, with the blanks of the left margin in front as
// on the screen, tokens and tabs expanded, the style codes and the section
// mark dropped, each code page 437 character as its glyph in UTF-8, and LF
// line ends. Nothing else is added.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"

namespace quire::output {

// Takes the next piece of the text; false once it can take no more.
using TextSink = std::function<bool(std::string_view bytes)>;

// Line n as it is written, without its line end.
std::string PlainTextLine(const manuscript::Manuscript& m, int n);

// The whole text to `sink`, in pieces of up to about kPlainTextPiece
// bytes; stops at the first piece the sink refuses and returns false.
inline constexpr std::size_t kPlainTextPiece = 64 * 1024;
bool WritePlainText(const manuscript::Manuscript& m, const TextSink& sink);

// The unbounded manuscript so: each line's characters as stored (tabs as
// blanks, no style codes or section marks) after the margin's blanks. What
// went before a line found damaged goes to the sink first, and `fault`
// then says what is wrong with that line.
enum class PlainTextEnd : uint8_t { kWritten, kRefused, kDamaged };
PlainTextEnd WritePlainText(const manuscript::UnboundedManuscript& m, const TextSink& sink,
                            std::string& fault);

// A sink onto the descriptor `fd` that writes every byte, through
// interrupted and short writes and a descriptor left non-blocking (it
// waits in poll until the reader of a pipe takes more). On failure `error`
// gets the errno.
TextSink DescriptorSink(int fd, int& error);

}  // namespace quire::output

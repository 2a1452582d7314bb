#pragma once
// Unicode text in code page 437, for the file and the printer that take
// nothing else: each character the code page has as its code, every other
// one as a stand-in that keeps the columns the screen gives it.

#include <string>
#include <string_view>

namespace quire::output {

// The stand-in for a character the code page lacks: one per column the
// character takes, so that what lines up on the screen lines up on paper.
inline constexpr char kCp437StandIn = '?';

// Appends UTF-8 `text` cluster by cluster as the screen lays it out
// (base::CellClusterEnd: a grapheme cluster, split where terminals give a
// character inside it columns of its own): a cluster of one column whose
// first character code page 437 has becomes that code (a combining mark
// on it is dropped: "e" and U+0301 give "e"); any other takes one
// kCp437StandIn per column (a wide character "??", a mark with nothing to
// join one). A code below 32 or 127, which would act as a
// control byte on whatever shows or prints it, goes as its ASCII stand-in
// (base::AsciiStandIn), as the classic store's file and printer write it.
// No byte of the UTF-8 reaches `out`.
void AppendAsCp437(std::string_view text, std::string& out);

}  // namespace quire::output

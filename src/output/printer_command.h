#pragma once
// The command of a "|COMMAND" printer setting, split into the program and
// its arguments as a shell splits a simple command, though no shell ever
// runs it: blanks (spaces, tabs) part the words; '...' keeps everything in
// it as it is; "..." keeps everything but a backslash before $ ` " \ or a
// line end; a backslash outside quotes keeps the character after it (and
// a backslash before a line end joins the lines); a # that starts a word
// starts a comment. So '|lp -d "Office Laser" -o raw' gives lp, -d,
// Office Laser, -o, raw.
//
// What only a shell would make of the text is refused, never passed on
// as it is, so that a command either gets the very words the shell would
// give it or none: a command to run ($(...), `...`), a variable ($QUEUE,
// ${QUEUE}, $1), a pipe, list or redirection (| & ; < > ( ) or a line end),
// a file-name pattern (* ? [) and a ~ that starts a word. Each of them
// quoted is itself.
//
// Variables are refused rather than taken from the reader's environment:
// the setting is itself a variable, so the shell that set it has expanded
// what its author meant it to; a $ left in it was quoted there on purpose,
// and expanding it a second time, at print time, would give words that no
// command line showed. (wordexp(3) would also glob against the working
// directory, split by the environment's IFS and expand $1, $# and $$ to
// the reader's own arguments and process id.)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::output {

// Why a command cannot be run as written.
struct CommandRefusal {
  // Short enough for "Printer not ready (...)": "the $QUEUE needs a shell",
  // "a ' is not closed"; the piece as base::ShownValue shows it.
  std::string cause;
  // The cause, why it matters and what to write instead, for the message
  // that refuses the setting.
  std::string explained;
};

struct CommandSplit {
  std::vector<std::string> words;  // empty when refused or when there are none
  std::optional<CommandRefusal> refusal;
};

// `command` is the setting without its "|".
CommandSplit SplitCommand(std::string_view command);

}  // namespace quire::output

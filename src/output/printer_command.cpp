#include "output/printer_command.h"

#include <cctype>

#include "base/shown_value.h"

namespace quire::output {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kOperators = "|&;<>()\n";
constexpr std::string_view kPatterns = "*?[";
// Escaped by a backslash inside double quotes; before anything else the
// backslash stays.
constexpr std::string_view kDoubleQuoteEscapes = "$`\"\\";
// The shell's special parameters, each expanded after a $.
constexpr std::string_view kSpecialParameters = "@*#?-$!";

bool IsIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

bool StartsName(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool InName(char c) { return StartsName(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

// What a shell would do with a piece that the command may not hold, and
// what to write instead.
enum class ShellOnly { kCommand, kVariable, kQuote, kOperator, kPattern, kTilde };

std::string_view Advice(ShellOnly kind) {
  switch (kind) {
    case ShellOnly::kCommand: return "write in its place what it would give";
    case ShellOnly::kVariable: return "write its value, or quote it with '...'";
    case ShellOnly::kQuote: return "write the characters themselves, in '...'";
    case ShellOnly::kOperator:
      return "name a script that holds the pipeline or redirection, or quote it with '...'";
    case ShellOnly::kPattern: return "quote it with '...'";
    case ShellOnly::kTilde: return "write the home directory itself, or quote it with '...'";
  }
  return {};
}

// Walks the command once, building words; stops at the first piece it
// refuses.
class Splitter {
 public:
  explicit Splitter(std::string_view text) : text_(text) {}
  CommandSplit Run();

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  char Next() const { return at_ + 1 < text_.size() ? text_[at_ + 1] : '\0'; }
  void Keep(char c) {
    word_ += c;
    in_word_ = true;
  }
  void EndWord();
  void Unquoted(char c);
  void Backslash();
  void SingleQuoted();
  void DoubleQuoted();
  void DoubleQuotedBackslash();
  void Dollar(bool in_double_quotes);
  void RefuseShellOnly(ShellOnly kind, std::string_view piece);
  void Refuse(std::string cause, std::string_view advice);

  std::string_view text_;
  std::size_t at_ = 0;
  std::string word_;
  bool in_word_ = false;  // a word is open, even an empty one ('' or "")
  CommandSplit split_;
};

CommandSplit Splitter::Run() {
  while (!AtEnd() && !split_.refusal) {
    const char c = text_[at_];
    if (IsIn(kBlanks, c)) {
      EndWord();
      ++at_;
    } else if (c == '#' && !in_word_) {
      break;  // a comment, to the end
    } else {
      Unquoted(c);
    }
  }
  EndWord();
  if (split_.refusal) split_.words.clear();
  return std::move(split_);
}

void Splitter::EndWord() {
  if (in_word_) split_.words.push_back(std::move(word_));
  word_.clear();
  in_word_ = false;
}

void Splitter::Unquoted(char c) {
  if (c == '\\') return Backslash();
  if (c == '\'') return SingleQuoted();
  if (c == '"') return DoubleQuoted();
  if (c == '$') return Dollar(false);
  if (c == '`') return RefuseShellOnly(ShellOnly::kCommand, "`...`");
  if (IsIn(kOperators, c)) return RefuseShellOnly(ShellOnly::kOperator, std::string_view(&c, 1));
  if (IsIn(kPatterns, c)) return RefuseShellOnly(ShellOnly::kPattern, std::string_view(&c, 1));
  if (c == '~' && !in_word_) return RefuseShellOnly(ShellOnly::kTilde, "~");
  Keep(c);
  ++at_;
}

void Splitter::Backslash() {
  if (at_ + 1 >= text_.size()) {
    return Refuse("the \\ at its end escapes nothing", "remove it, or write \\\\ for a backslash");
  }
  if (Next() != '\n') Keep(Next());  // a backslash and a line end join two lines
  at_ += 2;
}

void Splitter::SingleQuoted() {
  const std::size_t close = text_.find('\'', at_ + 1);
  if (close == std::string_view::npos) return Refuse("a ' is not closed", "close it");
  word_.append(text_.substr(at_ + 1, close - at_ - 1));
  in_word_ = true;
  at_ = close + 1;
}

void Splitter::DoubleQuoted() {
  in_word_ = true;
  ++at_;
  while (!split_.refusal) {
    if (AtEnd()) return Refuse("a \" is not closed", "close it");
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      return;
    }
    if (c == '\\') {
      DoubleQuotedBackslash();
    } else if (c == '$') {
      Dollar(true);
    } else if (c == '`') {
      RefuseShellOnly(ShellOnly::kCommand, "`...`");
    } else {
      Keep(c);
      ++at_;
    }
  }
}

void Splitter::DoubleQuotedBackslash() {
  const char next = Next();
  if (next == '\n') {
    at_ += 2;
  } else if (next != '\0' && IsIn(kDoubleQuoteEscapes, next)) {
    Keep(next);
    at_ += 2;
  } else {
    Keep('\\');
    ++at_;
  }
}

// A $ outside single quotes: an expansion when a shell would make one,
// otherwise itself (before a blank, a quote, a slash, at the end).
void Splitter::Dollar(bool in_double_quotes) {
  const char next = Next();
  if (next == '(') return RefuseShellOnly(ShellOnly::kCommand, "$(...)");
  // Shells do not agree on $'...' (dash keeps the $), so it is no word.
  if (next == '\'' && !in_double_quotes) return RefuseShellOnly(ShellOnly::kQuote, "$'...'");
  std::size_t end = at_ + 1;
  if (next == '{') {
    end = text_.find('}', at_);
    end = end == std::string_view::npos ? text_.size() : end + 1;
  } else if (StartsName(next)) {
    while (end < text_.size() && InName(text_[end])) ++end;
  } else if (std::isdigit(static_cast<unsigned char>(next)) != 0 ||
             (next != '\0' && IsIn(kSpecialParameters, next))) {
    end = at_ + 2;
  } else {
    Keep('$');
    ++at_;
    return;
  }
  RefuseShellOnly(ShellOnly::kVariable, text_.substr(at_, end - at_));
}

void Splitter::RefuseShellOnly(ShellOnly kind, std::string_view piece) {
  const std::string cause = "the " + base::ShownValue(piece) + " needs a shell";
  split_.refusal = CommandRefusal{
      cause, cause + ", and the printer command runs without one; " + std::string(Advice(kind))};
}

void Splitter::Refuse(std::string cause, std::string_view advice) {
  split_.refusal = CommandRefusal{cause, cause + "; " + std::string(advice)};
}

}  // namespace

CommandSplit SplitCommand(std::string_view command) { return Splitter(command).Run(); }

}  // namespace quire::output

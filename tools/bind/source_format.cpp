/*
 * Translates between the author's UTF-8 source and the manuscript's content, in both directions.
 * ParseSource runs a Parser that decodes each line, sends those starting with @ to Directive and
 * the others to TextLine, and lets Finish make the checks that need the whole file. WriteSource
 * does the reverse, with EscapeLine for text and EscapeString for directive arguments. The two
 * sides mirror each other: whatever the writer emits has to read back as the same bytes, so a
 * change to an escape, a quoting rule or a directive belongs in both.
 */
#include "source_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/cp437.h"
#include "manuscript/manuscript.h"
#include "manuscript/sections.h"

namespace quire::bind {

namespace m = quire::manuscript;
using base::AppendUtf8;
using base::Cp437ToUnicode;
using base::UnicodeToCp437;

std::string Format(const Diagnostic& d) {
  std::string s = d.file;
  if (d.line > 0) s += ":" + std::to_string(d.line);
  if (d.line > 0 && d.column > 0) s += ":" + std::to_string(d.column);
  s += d.warning ? ": warning: " : ": ";
  return s + d.message;
}

namespace {

// Codes that a line would read as something other than a character: style
// switches, the tab, the line end, and 0, which no author means.
bool ReservedCode(uint8_t code) {
  return code == 0 || code == m::kTabByte || code == m::kCarriageReturn || m::IsStyleCode(code);
}

// Four hex digits up to U+FFFF and six above: U+00E9, but U+01F600.
std::string CodePoint(char32_t ch) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "U+";
  int digits = ch > 0xFFFF ? 6 : 4;
  for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(ch >> (4 * i)) & 0xF]);
  return s;
}


// One source line decoded from UTF-8; a code point per source column.
struct DecodedLine {
  std::u32string chars;
  int bad_column = 0;  // the column of invalid UTF-8, 0 when none
};

// Stops at the first invalid sequence and gives its column, counted in code points from 1. Bytes
// C3 A9 become (3 << 6) | 0x29 = 0xE9, one column.
DecodedLine DecodeUtf8(std::string_view s) {
  DecodedLine d;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    int extra = 0;
    char32_t ch = 0;
    if (b < 0x80) {
      ch = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, ch = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, ch = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, ch = b & 0x07;
    } else {
      d.bad_column = static_cast<int>(d.chars.size()) + 1;
      return d;
    }
    // The sequence needs the bytes up to i + extra; one cut off by the end of the line is reported
    // at its first byte's column.
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) {
      d.bad_column = static_cast<int>(d.chars.size()) + 1;
      return d;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        d.bad_column = static_cast<int>(d.chars.size()) + 1;
        return d;
      }
      ch = (ch << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses values written with more bytes than they need, surrogates and anything past
    // U+10FFFF. C1 81 would decode to 0x41, which is below the 0x80 required of two bytes.
    if (ch < kMin[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
      d.bad_column = static_cast<int>(d.chars.size()) + 1;
      return d;
    }
    d.chars.push_back(ch);
    i += 1 + static_cast<std::size_t>(extra);
  }
  return d;
}

// Holds the state of a single parse. Errors do not stop it, so one run can report many, but
// result_.content is filled only when there was none.
class Parser {
 public:
  Parser(std::string_view file, ParseResult& result) : file_(file), result_(result) {}

  void Run(std::string_view source);

 private:
  // Reports at line_no_, which is why Finish sets that field back before it reports about an
  // earlier line. Column 0 stands for the line as a whole.
  void Error(int column, std::string message) {
    result_.diagnostics.push_back({std::string(file_), line_no_, column, std::move(message), false});
    failed_ = true;
  }

  // The character's code page 437 code; reports and gives nullopt for what
  // the reader cannot show.
  std::optional<uint8_t> Convert(char32_t ch, int column);
  void TextLine(const std::u32string& chars);
  void Directive(const std::u32string& chars);
  // A directive's text argument: the rest of the line after the blanks that
  // follow the name, trailing blanks dropped unless the whole is in quotes.
  std::optional<std::string> TextArgument(const std::u32string& chars, std::size_t from, std::size_t capacity,
                                          std::string_view what);
  std::optional<int> NumberArgument(const std::u32string& chars, std::size_t from, int low, int high);
  bool Once(std::string_view name);
  void Finish();

  // Only a view, so the name passed in must outlive the parser; each diagnostic gets its own copy.
  std::string_view file_;
  ParseResult& result_;
  ManuscriptContent c_;
  int line_no_ = 0;
  bool failed_ = false;
  // Names of the directives that may be given once and have been met.
  std::vector<std::string> seen_;
  // Set by the first @section without a title; from then on titled sections are refused.
  bool untitled_seen_ = false;
  std::vector<int> title_lines_;  // the source line of each title
  int pending_section_line_ = 0;  // the @section line waiting for its first text line
  int surplus_lines_ = 0;         // text lines past the most a manuscript holds
  int first_surplus_line_ = 0;
};

std::optional<uint8_t> Parser::Convert(char32_t ch, int column) {
  if (ch == U'~') {
    Error(column, "a tilde cannot be shown by the reader");
    return std::nullopt;
  }
  if (ch < 0x20 || ch == 0x7F) {
    Error(column, "control character " + CodePoint(ch) + " is not allowed");
    return std::nullopt;
  }
  const std::optional<uint8_t> code = UnicodeToCp437(ch);
  if (!code) {
    std::string shown;
    AppendUtf8(shown, ch);
    Error(column, "character " + CodePoint(ch) + " '" + shown + "' has no code page 437 form");
    return std::nullopt;
  }
  // Some characters do exist in code page 437, but at a code that a line uses for control. They
  // are refused here, because their byte would change the meaning of the line.
  if (ReservedCode(*code)) {
    std::string shown;
    AppendUtf8(shown, ch);
    Error(column, "character " + CodePoint(ch) + " '" + shown + "' is code " + std::to_string(*code) +
                      ", which a manuscript line reads as a control code");
    return std::nullopt;
  }
  return code;
}

// Turns markup into style codes within the line's bytes. The three states start off on every line,
// so a switch left open does not affect how the next line's toggles are read, and no closing code
// is added.
void Parser::TextLine(const std::u32string& chars) {
  std::string text;
  bool bold = false, italic = false, underline = false;
  const auto toggle = [&text](bool& state, uint8_t on, uint8_t off) {
    state = !state;
    text.push_back(static_cast<char>(state ? on : off));
  };
  // Writes the code even if the state already has that value. EscapeLine needs this to carry
  // redundant codes through a round trip.
  const auto set = [&text](bool& state, bool value, uint8_t code) {
    state = value;
    text.push_back(static_cast<char>(code));
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t ch = chars[i];
    const int column = static_cast<int>(i) + 1;
    const char32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
    if (ch == U'\t') {
      // A tab is eight blanks wherever it stands, not a jump to the next tab stop.
      text.append(8, ' ');
    } else if (ch == U'*' && next == U'*') {
      // The pair is tested before the single star, so "***" reads as the bold switch followed by
      // the italic one.
      toggle(bold, m::kBoldOn, m::kBoldOff);
      ++i;
    } else if (ch == U'*') {
      toggle(italic, m::kItalicOn, m::kItalicOff);
    } else if (ch == U'_' && next == U'_') {
      toggle(underline, m::kUnderlineOn, m::kUnderlineOff);
      ++i;
    } else if (ch == U'\\') {
      // Skips the escaped character in every case, so an unknown escape gives one error and its
      // letter does not end up in the text.
      ++i;
      switch (next) {
        case U'\\': case U'*': case U'_': case U'@': text.push_back(static_cast<char>(next)); break;
        case U'B': set(bold, true, m::kBoldOn); break;
        case U'b': set(bold, false, m::kBoldOff); break;
        case U'I': set(italic, true, m::kItalicOn); break;
        case U'i': set(italic, false, m::kItalicOff); break;
        case U'U': set(underline, true, m::kUnderlineOn); break;
        case U'u': set(underline, false, m::kUnderlineOff); break;
        case 0: Error(column, "a backslash at the end of a line escapes nothing (write \\\\ for a backslash)"); break;
        default: Error(column, "unknown escape: a backslash goes before \\, *, _ or @, or is one of \\B \\b \\I \\i \\U \\u");
      }
    } else if (auto code = Convert(ch, column)) {
      // A refused character is left out and the loop goes on, so every bad character of the line
      // gets its own message.
      text.push_back(static_cast<char>(*code));
    }
  }
  if (c_.lines.size() == m::kMaxLines) {
    // One message for all of them, given at the first, once the count is known.
    if (surplus_lines_++ == 0) first_surplus_line_ = line_no_;
    return;
  }
  // lines and line_origin grow together; Finish uses one index for both to find the source line of
  // a warning.
  c_.lines.push_back(std::move(text));
  c_.line_origin.push_back(line_no_);
  pending_section_line_ = 0;
}

// Expects from to be past the blanks after the name. Only spaces are trimmed at the end; a tab
// inside the argument reaches Convert and is reported as a control character.
std::optional<std::string> Parser::TextArgument(const std::u32string& chars, std::size_t from, std::size_t capacity,
                                                std::string_view what) {
  std::size_t first = from, last = chars.size();
  while (last > first && chars[last - 1] == U' ') --last;
  // One pair of quotes is removed if it encloses everything, so blanks at the edges can be kept
  // and "" gives an empty text. A single quote mark on its own stays.
  if (last - first >= 2 && chars[first] == U'"' && chars[last - 1] == U'"') ++first, --last;
  std::string out;
  bool ok = true;
  for (std::size_t i = first; i < last; ++i) {
    if (auto code = Convert(chars[i], static_cast<int>(i) + 1)) {
      out.push_back(static_cast<char>(*code));
    } else {
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  if (out.size() > capacity) {
    // Each character gave one byte, so the column is that of the first one that does not fit: with
    // first 7 and capacity 4 it is column 12, the fifth character.
    Error(static_cast<int>(first + capacity) + 1, std::string(what) + " is " + std::to_string(out.size()) +
                                                       " characters long, at most " + std::to_string(capacity) +
                                                       " fit");
    return std::nullopt;
  }
  return out;
}

// Accepts plain digits with trailing spaces, and reports a missing number like one out of range.
std::optional<int> Parser::NumberArgument(const std::u32string& chars, std::size_t from, int low, int high) {
  std::string digits;
  std::size_t end = chars.size();
  while (end > from && chars[end - 1] == U' ') --end;
  for (std::size_t i = from; i < end; ++i) {
    // At most six digits are collected, so the value cannot overflow an int.
    if (chars[i] < U'0' || chars[i] > U'9' || digits.size() > 5) {
      Error(static_cast<int>(from) + 1, "expected a number " + std::to_string(low) + ".." + std::to_string(high));
      return std::nullopt;
    }
    digits.push_back(static_cast<char>(chars[i]));
  }
  // Stays -1 when there are no digits, which is below the low bound of 0 that the callers pass.
  int value = -1;
  if (!digits.empty()) std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value < low || value > high) {
    Error(static_cast<int>(from) + 1, "expected a number " + std::to_string(low) + ".." + std::to_string(high));
    return std::nullopt;
  }
  return value;
}

bool Parser::Once(std::string_view name) {
  if (std::find(seen_.begin(), seen_.end(), name) != seen_.end()) {
    Error(1, "@" + std::string(name) + " is given more than once");
    return false;
  }
  // The name is noted before its argument is read, so a second @margin is an error even if the
  // first had a bad number.
  seen_.emplace_back(name);
  return true;
}

void Parser::Directive(const std::u32string& chars) {
  std::size_t i = 1;
  std::string name;
  while (i < chars.size() && chars[i] != U' ' && chars[i] != U'\t') {
    // Characters outside ASCII become "?", so such a name matches no directive but can still be
    // shown in the message.
    name.push_back(chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?');
    ++i;
  }
  if (name.starts_with("#")) return;  // a comment
  while (i < chars.size() && (chars[i] == U' ' || chars[i] == U'\t')) ++i;
  const std::size_t arg = i;
  const bool has_arg = arg < chars.size();

  if (name == "label") {
    if (!Once(name)) return;
    if (auto s = TextArgument(chars, arg, m::kLabelCapacity, "the bar label")) c_.bar_label = *s;
  } else if (name == "colours" || name == "colors") {
    // Both spellings are noted under one name, so @colours followed by @colors counts as a repeat.
    if (!Once("colours")) return;
    if (auto v = NumberArgument(chars, arg, 0, 18)) c_.colour_scheme = static_cast<uint8_t>(*v);
  } else if (name == "margin") {
    if (!Once(name)) return;
    if (auto v = NumberArgument(chars, arg, 0, 80)) c_.left_margin = static_cast<uint8_t>(*v);
  } else if (name == "menu-style") {
    if (!Once(name)) return;
    if (auto v = NumberArgument(chars, arg, 0, 255)) c_.menu_style = static_cast<uint8_t>(*v);
  } else if (name == "heading") {
    if (c_.headings.size() == m::kMaxHeadings) {
      // The limit is spelled out in this message, as in those for Info lines, sections and titles,
      // so it has to change together with its constant.
      Error(1, "too many menu headings: at most 3");
      return;
    }
    if (auto s = TextArgument(chars, arg, m::kTitleCapacity, "a menu heading")) c_.headings.push_back(*s);
  } else if (name == "info") {
    if (c_.info_lines.size() == m::kMaxInfoLines) {
      Error(1, "too many Info lines: at most 10");
      return;
    }
    if (auto s = TextArgument(chars, arg, m::kInfoCapacity, "an Info line")) c_.info_lines.push_back(*s);
  } else if (name == "output") {
    if (!Once(name)) return;
    std::string word;
    for (std::size_t k = arg; k < chars.size() && chars[k] != U' '; ++k)
      word.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
    // The four words stand for 0 to 3. Other values are given as numbers, which is also how
    // OutputWord writes them.
    if (word == "none") c_.output_options = 0;
    else if (word == "print") c_.output_options = 1;
    else if (word == "file") c_.output_options = 2;
    else if (word == "both") c_.output_options = 3;
    else if (auto v = NumberArgument(chars, arg, 0, 255)) c_.output_options = static_cast<uint8_t>(*v);
  } else if (name == "packing") {
    if (!Once(name)) return;
    std::string word;
    for (std::size_t k = arg; k < chars.size() && chars[k] != U' '; ++k)
      word.push_back(chars[k] < 0x80 ? static_cast<char>(chars[k]) : '?');
    if (word == "on") c_.packed = true;
    else if (word == "off") c_.packed = false;
    else Error(static_cast<int>(arg) + 1, "expected @packing on or @packing off");
  } else if (name == "section") {
    // A section needs at least one text line before the next begins, or both would start at the
    // same line number.
    if (pending_section_line_ != 0) {
      Error(1, "the section started on line " + std::to_string(pending_section_line_) + " has no lines");
      return;
    }
    if (c_.section_starts.size() == m::kMaxSections) {
      Error(1, "too many sections: at most 140");
      return;
    }
    if (has_arg) {
      // Titles are matched to sections by position: titles[i] belongs to section_starts[i]. A
      // title after an untitled section would move to the wrong one.
      if (untitled_seen_) {
        Error(1, "a titled section cannot follow an untitled one: titles belong to the first sections");
        return;
      }
      if (c_.titles.size() == m::kMaxTitles) {
        Error(1, "too many section titles: at most 56 (later sections may go untitled: @section alone)");
        return;
      }
      auto title = TextArgument(chars, arg, m::kTitleCapacity, "a section title");
      if (!title) return;
      c_.titles.push_back(*title);
      title_lines_.push_back(line_no_);
    } else {
      untitled_seen_ = true;
    }
    // The start is the 1-based number of the text line still to come: after 12 lines it is 13.
    // Directives and comments do not count.
    c_.section_starts.push_back(static_cast<uint16_t>(c_.lines.size() + 1));
    pending_section_line_ = line_no_;
  } else {
    Error(2, "unknown directive @" + name + " (write \\@ for a line that begins with @)");
  }
}

// Splits at line feeds and drops one carriage return before each. A line feed at the very end adds
// no empty line, while "a\n\nb" gives three lines, the second of them empty.
void Parser::Run(std::string_view source) {
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view raw = source.substr(pos, end - pos);
    pos = end + 1;
    ++line_no_;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    DecodedLine d = DecodeUtf8(raw);
    if (d.bad_column != 0) {
      Error(d.bad_column, "the text is not valid UTF-8 here");
      continue;
    }
    // The byte order mark must go before the test for @, or a directive on the first line would be
    // taken as text.
    if (line_no_ == 1 && !d.chars.empty() && d.chars[0] == 0xFEFF) d.chars.erase(0, 1);
    if (!d.chars.empty() && d.chars[0] == U'@') {
      Directive(d.chars);
    } else {
      TextLine(d.chars);
    }
  }
  Finish();
}

void Parser::Finish() {
  if (surplus_lines_ > 0) {
    line_no_ = first_surplus_line_;
    Error(0, "too many lines: the source has " + std::to_string(m::kMaxLines + surplus_lines_) +
                 ", a manuscript holds at most " + std::to_string(m::kMaxLines));
  }
  if (pending_section_line_ != 0) {
    line_no_ = pending_section_line_;
    Error(1, "this section has no lines");
  }
  if (!failed_ && c_.lines.empty()) {
    result_.diagnostics.push_back({std::string(file_), 0, 0, "the manuscript has no lines", false});
    failed_ = true;
  }
  // The layout warnings below are worked out only for a source without errors; otherwise the
  // content stays empty.
  if (failed_) return;
  // With a left margin of 5, 75 columns remain. Style codes take no column, so they are left out
  // of the count below.
  const int room = 80 - c_.left_margin;
  for (std::size_t i = 0; i < c_.lines.size(); ++i) {
    const std::string& line = c_.lines[i];
    const auto width = std::count_if(line.begin(), line.end(),
                                     [](char ch) { return !m::IsStyleCode(static_cast<uint8_t>(ch)); });
    if (width > room) {
      result_.diagnostics.push_back({std::string(file_), c_.line_origin[i], 0,
                                     "the line is " + std::to_string(width) + " columns wide; " +
                                         std::to_string(room) + " fit beside the left margin",
                                     true});
    }
  }
  // The reader cuts titles to what its menu layout for this many titles
  // has room for, and its top bar then shows them cut too.
  const int titles = static_cast<int>(c_.titles.size());
  const std::size_t fits = static_cast<std::size_t>(m::MenuTitleWidth(titles));
  for (std::size_t i = 0; titles > 1 && i < c_.titles.size(); ++i) {
    // For a title of blanks only, find_last_not_of gives npos, and adding 1 wraps it to 0, so no
    // warning follows.
    const std::size_t width = c_.titles[i].find_last_not_of(' ') + 1;  // as the reader trims it
    if (width > fits) {
      result_.diagnostics.push_back(
          {std::string(file_), title_lines_[i], 0,
           "the title is " + std::to_string(width) + " characters long; a menu of " +
               std::to_string(titles) + " titles in " + std::to_string(m::MenuColumnCount(titles)) +
               " columns shows its first " + std::to_string(fits),
           true});
    }
  }
  // Only warnings get this far. Sorting merges those about lines and those about titles into
  // source order, and being stable it keeps the order within a line.
  std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  result_.content = std::move(c_);
}

// The reverse of TextArgument: gives UTF-8, or nullopt if a byte has no written form.
std::optional<std::string> EscapeString(std::string_view s) {
  std::string body;
  for (char ch : s) {
    const auto code = static_cast<uint8_t>(ch);
    if (ReservedCode(code) || code == m::kSectionMark) return std::nullopt;
    AppendUtf8(body, Cp437ToUnicode(code));
  }
  // Quotes are added where TextArgument would otherwise trim or unwrap the text. A value that is
  // itself "a" in quotes gets a second pair, of which the reading side removes one.
  const bool quote = body.empty() || body.front() == ' ' || body.back() == ' ' ||
                     (body.size() >= 2 && body.front() == '"' && body.back() == '"');
  return quote ? "\"" + body + "\"" : body;
}

std::string OutputWord(uint8_t v) {
  switch (v) {
    case 0: return "none";
    case 1: return "print";
    case 2: return "file";
    case 3: return "both";
    default: return std::to_string(v);
  }
}

}  // namespace

ParseResult ParseSource(std::string_view source, std::string_view file) {
  ParseResult result;
  Parser(file, result).Run(source);
  return result;
}

// The reverse of TextLine. It follows the same three states from the same start, so that a short
// switch such as ** is read back as the code it came from.
std::optional<std::string> EscapeLine(std::string_view text) {
  std::string out;
  bool bold = false, italic = false, underline = false;
  // After a lone "*" another "*" would join it into the bold switch, so the
  // next star-led switch is written explicitly instead.
  bool lone_star = false;
  const auto style = [&](bool& state, bool on, std::string_view toggle, std::string_view explicit_code) {
    // A toggle is right only if it changes the state; a repeated code is written out. Italic on
    // followed by bold on gives "*\B", because "***" would be read as bold first.
    const bool use_toggle = state != on && !(lone_star && toggle.front() == '*');
    out += use_toggle ? toggle : explicit_code;
    lone_star = use_toggle && toggle == "*";
    state = on;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    // The byte ahead decides about an underscore. Before another underscore or an underline code
    // it is escaped, since "_" followed by "__" would be read as the switch first and the
    // underscore second.
    const uint8_t next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    switch (code) {
      case m::kBoldOn: style(bold, true, "**", "\\B"); continue;
      case m::kBoldOff: style(bold, false, "**", "\\b"); continue;
      case m::kItalicOn: style(italic, true, "*", "\\I"); continue;
      case m::kItalicOff: style(italic, false, "*", "\\i"); continue;
      case m::kUnderlineOn: style(underline, true, "__", "\\U"); continue;
      case m::kUnderlineOff: style(underline, false, "__", "\\u"); continue;
      default: break;
    }
    lone_star = false;
    if (ReservedCode(code) || code == m::kSectionMark) return std::nullopt;
    if (code == '\\' || code == '*') {
      out.push_back('\\');
      out.push_back(static_cast<char>(code));
    } else if (code == '@' && i == 0) {
      // Only a line's first character can start a directive, so an @ further on needs no escape.
      out += "\\@";
    } else if (code == '_' && (next == '_' || next == m::kUnderlineOn || next == m::kUnderlineOff)) {
      // Two underscores in a row would read as the underline switch.
      out += "\\_";
    } else {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
  }
  return out;
}

// Writes the settings first and then the text, with each @section just before its first line. On
// failure it gives nullopt and sets error to name the part that cannot be written.
std::optional<std::string> WriteSource(const ManuscriptContent& c, std::string& error) {
  std::string out;
  const auto text = [&](std::string_view directive, std::string_view value, std::string_view what) {
    auto s = EscapeString(value);
    if (!s) {
      error = std::string(what) + " holds a character the source format cannot write";
      return false;
    }
    out += "@" + std::string(directive) + " " + *s + "\n";
    return true;
  };
  if (!text("label", c.bar_label, "the bar label")) return std::nullopt;
  out += "@colours " + std::to_string(c.colour_scheme) + "\n";
  out += "@margin " + std::to_string(c.left_margin) + "\n";
  out += "@menu-style " + std::to_string(c.menu_style) + "\n";
  for (std::size_t i = 0; i < c.headings.size(); ++i)
    if (!text("heading", c.headings[i], "menu heading " + std::to_string(i + 1))) return std::nullopt;
  for (std::size_t i = 0; i < c.info_lines.size(); ++i)
    if (!text("info", c.info_lines[i], "Info line " + std::to_string(i + 1))) return std::nullopt;
  out += "@output " + OutputWord(c.output_options) + "\n";
  out += std::string("@packing ") + (c.packed ? "on" : "off") + "\n";
  std::size_t section = 0;
  // n counts from 1, as the section starts do, hence the n - 1 when a line is fetched.
  for (std::size_t n = 1; n <= c.lines.size(); ++n) {
    if (section < c.section_starts.size() && c.section_starts[section] == n) {
      // The first sections take the titles in order, and those beyond the last title are written
      // bare, which is the order Directive insists on.
      if (section < c.titles.size()) {
        if (!text("section", c.titles[section], "section title " + std::to_string(section + 1))) return std::nullopt;
      } else {
        out += "@section\n";
      }
      ++section;
    }
    auto line = EscapeLine(c.lines[n - 1]);
    if (!line) {
      error = "line " + std::to_string(n) + " holds a byte the source format cannot write";
      return std::nullopt;
    }
    out += *line + "\n";
  }
  // A start that is repeated, out of order or past the last line is not matched, and section stops
  // short. With starts 1, 5, 5 the second 5 is left over: 2 sections written, not 3.
  if (section != c.section_starts.size()) {
    error = "the section starts are not ascending line numbers";
    return std::nullopt;
  }
  return out;
}

}  // namespace quire::bind

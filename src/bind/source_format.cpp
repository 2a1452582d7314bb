#include "bind/source_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/cp437.h"
#include "base/utf8.h"
#include "bind/store.h"
#include "bind/style_codes.h"
#include "bind/transliteration.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

namespace m = quire::manuscript;
using base::AppendUtf8;
using base::Cp437ToUnicode;

namespace {

constexpr std::array<std::string_view, 12> kDirectives = {
    "label", "colours", "colors",  "margin",  "menu-style", "heading",
    "info",  "output",  "packing", "section", "level",      "#"};

// The three styles that markup switches, in the order a line reopens them.
struct StyleMarkup {
  std::string_view name;
  std::string_view toggle;
  uint8_t on, off;
};
constexpr std::array<StyleMarkup, 3> kStyles = {{
    {"bold", "**", m::kBoldOn, m::kBoldOff},
    {"italic", "*", m::kItalicOn, m::kItalicOff},
    {"underline", "__", m::kUnderlineOn, m::kUnderlineOff},
}};

// The styles that only escapes switch, the classic store showing them as
// it can (style_codes.h): a letter each, upper case on, lower case off.
struct StyleEscape {
  char32_t letter;
  uint8_t on, off;
};
constexpr std::array<StyleEscape, 4> kStyleEscapes = {{
    {U'C', style_codes::kCodeOn, style_codes::kCodeOff},
    {U'H', style_codes::kHeadingOn, style_codes::kHeadingOff},
    {U'X', style_codes::kStrikeOn, style_codes::kStrikeOff},
    {U'L', style_codes::kLinkOn, style_codes::kLinkOff},
}};

// The switch an escape's letter stands for among kStyleEscapes.
std::optional<uint8_t> EscapedSwitch(char32_t letter) {
  for (const StyleEscape& e : kStyleEscapes) {
    if (letter == e.letter) return e.on;
    if (letter == e.letter + (U'a' - U'A')) return e.off;
  }
  return std::nullopt;
}

// One style as the text so far has left it. A style that markup switched on
// stays on into the following lines (carried); one switched on explicitly
// (\B) ends with its line.
struct StyleState {
  bool on = false;
  bool carried = false;
  uint32_t opened = kNoOrigin;  // where the markup that carries it stands
};

class Parser {
 public:
  Parser(const InputText& input, std::string_view file, std::size_t kept_lines, SourceReading& out)
      : input_(input), file_(file), kept_lines_(kept_lines), out_(out), text_(out.text) {}

  void Run();

 private:
  void Message(uint32_t at, std::string message, bool warning, bool with_column = true) {
    const Place place = at == kNoOrigin ? Place{} : input_.PlaceOf(at);
    text_.diagnostics.push_back({std::string(file_), place.line, with_column ? place.column : 0,
                                 std::move(message), warning});
  }
  // An error of the markup or the directives: plain text would take the
  // line as it is.
  void Error(uint32_t at, std::string message) {
    Message(at, std::move(message), false);
    out_.plain_text_would_do = true;
  }

  void TextLine(const RichText& chars, uint32_t line_start);
  // What a backslash and `letter` give `line`: a character, a switch, or
  // an error.
  void Escape(char32_t letter, uint32_t at, RichText& line);
  // Styles that markup left on end here, with a warning naming where each
  // was switched on.
  void EndCarriedStyles(std::string_view where);
  void Directive(const RichText& chars, uint32_t line_start);
  // The directives that set a field of the header, each at most once; false
  // for a name that is none of them. `arg` is where the argument starts.
  bool Setting(const std::string& name, const RichText& chars, std::size_t arg, uint32_t at);
  // @heading and @info, a line each, up to what the reader holds.
  void ListLine(const std::string& name, const RichText& chars, std::size_t arg, uint32_t at);
  void Section(const RichText& chars, std::size_t arg, uint32_t at);
  // A directive's text argument: the rest of the line after the blanks that
  // follow the name, trailing blanks dropped unless the whole is in quotes.
  RichText TextArgument(const RichText& chars, std::size_t from);
  std::optional<int> NumberArgument(const RichText& chars, std::size_t from, int low, int high);
  bool Once(std::string_view name, uint32_t at);
  void Finish();

  const InputText& input_;
  std::string_view file_;
  std::size_t kept_lines_;
  SourceReading& out_;
  RenderedText& text_;
  std::array<StyleState, 3> styles_{};
  std::vector<std::string> seen_;
  bool untitled_seen_ = false;
  uint8_t level_ = 1;             // of the sections from here on (@level)
  bool section_pending_ = false;  // an @section waits for its first text line
  uint32_t pending_section_ = 0;  // where that @section stands
  int surplus_sections_ = 0;      // @section lines past the most a reader holds
  uint32_t first_surplus_section_ = 0;
  int surplus_titles_ = 0;
  uint32_t first_surplus_title_ = 0;
};

void Parser::EndCarriedStyles(std::string_view where) {
  for (std::size_t s = 0; s < kStyles.size(); ++s) {
    StyleState& state = styles_[s];
    if (state.on && state.carried) {
      Message(state.opened,
              std::string(kStyles[s].name) + " switched on here with " +
                  std::string(kStyles[s].toggle) + " is still on at " + std::string(where) +
                  ": it ends there",
              true);
    }
    state = {};
  }
}

void Parser::Escape(char32_t letter, uint32_t at, RichText& line) {
  const auto set = [&](std::size_t s, bool value) {
    styles_[s].on = value;
    styles_[s].carried = false;
    line.Append(StyleSwitch(value ? kStyles[s].on : kStyles[s].off), at);
  };
  switch (letter) {
    case U'\\':
    case U'*':
    case U'_':
    case U'@': line.Append(letter, at); break;
    case U'B': set(0, true); break;
    case U'b': set(0, false); break;
    case U'I': set(1, true); break;
    case U'i': set(1, false); break;
    case U'U': set(2, true); break;
    case U'u': set(2, false); break;
    case U't': line.Append(U'\t', at); break;
    case U'M': line.Append(StyleSwitch(style_codes::kSectionMark), at); break;
    case 0:
      Error(at, "a backslash at the end of a line escapes nothing (write \\\\ for a backslash)");
      break;
    default:
      if (auto code = EscapedSwitch(letter)) {
        line.Append(StyleSwitch(*code), at);
      } else {
        Error(at,
              "unknown escape: a backslash goes before \\, *, _ or @, or is one of \\B \\b "
              "\\I \\i \\U \\u \\C \\c \\H \\h \\X \\x \\L \\l \\M \\t");
      }
  }
}

void Parser::TextLine(const RichText& chars, uint32_t line_start) {
  RichText line;
  for (std::size_t s = 0; s < kStyles.size(); ++s)
    if (styles_[s].on && styles_[s].carried) line.Append(StyleSwitch(kStyles[s].on));
  const auto toggle = [&](std::size_t s, uint32_t at) {
    StyleState& state = styles_[s];
    state.on = !state.on;
    state.carried = state.on;
    if (state.on) state.opened = at;
    line.Append(StyleSwitch(state.on ? kStyles[s].on : kStyles[s].off), at);
  };
  const std::u32string& c = chars.text;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char32_t ch = c[i];
    const uint32_t at = chars.origin[i];
    const char32_t next = i + 1 < c.size() ? c[i + 1] : 0;
    if (ch == U'*' && next == U'*') {
      toggle(0, at);
      ++i;
    } else if (ch == U'*') {
      toggle(1, at);
    } else if (ch == U'_' && next == U'_') {
      toggle(2, at);
      ++i;
    } else if (ch == U'\\') {
      ++i;
      Escape(next, at, line);
    } else if (ch == U'\f') {
      Error(at, "a form feed has no meaning in a source (a section begins with @section)");
    } else {
      line.Append(ch, at);
    }
  }
  // A stored line starts with every style off: one that runs on is closed
  // here and reopened at the start of the next line.
  for (std::size_t s = 0; s < kStyles.size(); ++s) {
    StyleState& state = styles_[s];
    if (state.on && state.carried) {
      line.Append(StyleSwitch(kStyles[s].off));
    } else {
      state.on = false;
    }
  }
  if (text_.lines.size() >= kept_lines_) {
    ++text_.more_lines;
    return;
  }
  text_.lines.push_back(std::move(line));
  text_.line_origins.push_back(line_start);
  section_pending_ = false;
}

RichText Parser::TextArgument(const RichText& chars, std::size_t from) {
  std::size_t first = from, last = chars.text.size();
  while (last > first && chars.text[last - 1] == U' ') --last;
  if (last - first >= 2 && chars.text[first] == U'"' && chars.text[last - 1] == U'"')
    ++first, --last;
  RichText out;
  for (std::size_t i = first; i < last; ++i) out.Append(chars.text[i], chars.origin[i]);
  return out;
}

std::optional<int> Parser::NumberArgument(const RichText& chars, std::size_t from, int low,
                                          int high) {
  const std::u32string& c = chars.text;
  const uint32_t at = from < c.size() ? chars.origin[from] : chars.origin.back() + 1;
  const std::string expected =
      "expected a number " + std::to_string(low) + ".." + std::to_string(high);
  std::string digits;
  std::size_t end = c.size();
  while (end > from && c[end - 1] == U' ') --end;
  for (std::size_t i = from; i < end; ++i) {
    if (c[i] < U'0' || c[i] > U'9' || digits.size() > 5) {
      Error(at, expected);
      return std::nullopt;
    }
    digits.push_back(static_cast<char>(c[i]));
  }
  int value = -1;
  if (!digits.empty()) std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value < low || value > high) {
    Error(at, expected);
    return std::nullopt;
  }
  return value;
}

bool Parser::Once(std::string_view name, uint32_t at) {
  if (std::find(seen_.begin(), seen_.end(), name) != seen_.end()) {
    Error(at, "@" + std::string(name) + " is given more than once");
    return false;
  }
  seen_.emplace_back(name);
  return true;
}

// The characters from `from` to the next blank as ASCII, '?' for any
// other: a directive's name, or a word it takes.
std::string AsciiWord(const std::u32string& c, std::size_t from) {
  std::string word;
  for (std::size_t k = from; k < c.size() && c[k] != U' '; ++k) {
    word.push_back(c[k] < 0x80 ? static_cast<char>(c[k]) : '?');
  }
  return word;
}

void Parser::Directive(const RichText& chars, uint32_t line_start) {
  const std::u32string& c = chars.text;
  const std::string name = AsciiWord(c, 1);
  if (name.starts_with("#")) return;  // a comment
  std::size_t arg = 1 + name.size();
  while (arg < c.size() && c[arg] == U' ') ++arg;
  const uint32_t at = line_start;  // the @
  if (name == "section") {
    Section(chars, arg, at);
  } else if (name == "level") {
    if (auto v = NumberArgument(chars, arg, 1, manuscript::unbounded::kMaxLevel)) {
      level_ = static_cast<uint8_t>(*v);
    }
  } else if (name == "heading" || name == "info") {
    ListLine(name, chars, arg, at);
  } else if (!Setting(name, chars, arg, at)) {
    Error(at + 1, "unknown directive @" + name + " (write \\@ for a line that begins with @)");
  }
}

bool Parser::Setting(const std::string& name, const RichText& chars, std::size_t arg, uint32_t at) {
  const auto number = [&](int high, uint8_t& field) {
    if (auto v = NumberArgument(chars, arg, 0, high)) field = static_cast<uint8_t>(*v);
  };
  const std::string word = AsciiWord(chars.text, arg);
  if (name == "label") {
    if (Once(name, at)) text_.label = TextArgument(chars, arg);
  } else if (name == "colours" || name == "colors") {
    if (Once("colours", at)) number(18, text_.colour_scheme);
  } else if (name == "margin") {
    if (Once(name, at)) number(80, text_.left_margin);
  } else if (name == "menu-style") {
    if (Once(name, at)) number(255, text_.menu_style);
  } else if (name == "output") {
    if (!Once(name, at)) return true;
    if (word == "none")
      text_.output_options = 0;
    else if (word == "print")
      text_.output_options = 1;
    else if (word == "file")
      text_.output_options = 2;
    else if (word == "both")
      text_.output_options = 3;
    else
      number(255, text_.output_options);
  } else if (name == "packing") {
    if (!Once(name, at)) return true;
    const uint32_t word_at = arg < chars.text.size() ? chars.origin[arg] : at;
    if (word == "on")
      text_.packed = true;
    else if (word == "off")
      text_.packed = false;
    else
      Error(word_at, "expected @packing on or @packing off");
  } else {
    return false;
  }
  return true;
}

void Parser::ListLine(const std::string& name, const RichText& chars, std::size_t arg,
                      uint32_t at) {
  const bool heading = name == "heading";
  std::vector<RichText>& lines = heading ? text_.headings : text_.info_lines;
  // The unbounded store holds any number of them.
  if (kept_lines_ == kClassicKeptLines &&
      lines.size() == static_cast<std::size_t>(heading ? m::kMaxHeadings : m::kMaxInfoLines)) {
    Error(at, heading ? "too many menu headings: at most 3" : "too many Info lines: at most 10");
    return;
  }
  lines.push_back(TextArgument(chars, arg));
}

void Parser::Section(const RichText& chars, std::size_t arg, uint32_t at) {
  EndCarriedStyles("the section on line " + std::to_string(input_.PlaceOf(at).line));
  if (section_pending_) {
    Error(at, "the section started on line " +
                  std::to_string(input_.PlaceOf(pending_section_).line) + " has no lines");
    return;
  }
  if (kept_lines_ == kClassicKeptLines &&
      text_.sections.size() == static_cast<std::size_t>(m::kMaxSections)) {
    // One message for all of them, given at the first, once the count is known.
    if (surplus_sections_++ == 0) first_surplus_section_ = at;
    return;
  }
  if (arg < chars.text.size()) {
    if (untitled_seen_) {
      Error(at,
            "a titled section cannot follow an untitled one: titles belong to the first "
            "sections");
      return;
    }
    if (kept_lines_ == kClassicKeptLines && text_.title_count == m::kMaxTitles) {
      if (surplus_titles_++ == 0) first_surplus_title_ = at;
      return;
    }
    ++text_.title_count;
    text_.sections.push_back({TextArgument(chars, arg), text_.lines.size(), level_});
  } else {
    untitled_seen_ = true;
    text_.sections.push_back({RichText{}, text_.lines.size(), level_});
  }
  section_pending_ = true;
  pending_section_ = at;
}

void Parser::Run() {
  text_.title_count = 0;
  ForEachLine(input_.text(), [&](std::string_view raw, uint32_t start) {
    uint32_t bad = kNoOrigin;
    const RichText chars = DecodeLine(raw, start, bad);
    if (bad != kNoOrigin) {
      Message(bad, "the text is not valid UTF-8 here", false);
      return;
    }
    if (!chars.empty() && chars.text[0] == U'@') {
      Directive(chars, start);
    } else {
      TextLine(chars, start);
    }
  });
  Finish();
}

void Parser::Finish() {
  EndCarriedStyles("the end of the text");
  if (surplus_sections_ > 0) {
    Error(first_surplus_section_, "too many sections: the source has " +
                                      std::to_string(m::kMaxSections + surplus_sections_) +
                                      "; a reader holds " + std::to_string(m::kMaxSections));
  }
  if (surplus_titles_ > 0) {
    Error(first_surplus_title_, "too many section titles: the source has " +
                                    std::to_string(m::kMaxTitles + surplus_titles_) +
                                    "; a reader holds " + std::to_string(m::kMaxTitles) +
                                    " (later sections may go untitled: @section alone)");
  }
  if (section_pending_) {
    Error(pending_section_, "this section has no lines");
    text_.sections.pop_back();
  }
  std::stable_sort(text_.diagnostics.begin(), text_.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
}

std::optional<std::string> EscapeString(std::string_view s) {
  std::string body;
  for (char ch : s) {
    const auto code = static_cast<uint8_t>(ch);
    if (IsReservedCode(code)) return std::nullopt;
    AppendUtf8(body, Cp437ToUnicode(code));
  }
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

SourceReading ReadSource(const InputText& input, std::string_view file, std::size_t kept_lines) {
  SourceReading reading;
  Parser(input, file, kept_lines, reading).Run();
  return reading;
}

bool IsDirectiveLine(std::string_view line) {
  if (!line.starts_with('@')) return false;
  const std::string_view name = line.substr(1, line.find_first_of(" \t\r", 1) - 1);
  if (name.starts_with('#')) return true;
  return std::find(kDirectives.begin(), kDirectives.end(), name) != kDirectives.end();
}

ParseResult ParseSource(std::string_view source, std::string_view file) {
  // One for every call: the fuzzer and the tests read thousands of sources.
  static Transliterator transliterator;
  const InputText input(source);
  SourceReading reading = ReadSource(input, file);
  if (auto guessed = NoUtf8Warning(input, file))
    reading.text.diagnostics.insert(reading.text.diagnostics.begin(), *guessed);
  StoreResult stored =
      Store(reading.text, input, {std::string(file), BaseName(file), false}, transliterator);
  return {std::move(stored.content), std::move(stored.diagnostics)};
}

namespace {

// Whether a source line can hold `ch` as the character itself: no control
// character (a tab is written \t) and none that reading turns into U+FFFD.
bool Writable(char32_t ch) {
  return ch >= 0x20 && !(ch >= 0x7F && ch < 0xA0) && !IsStyleSwitch(ch) && ch != kWidening;
}

// One line, as characters and RichText switches, in the source's markup,
// so that it parses back to exactly `text` and leaves no style on for the
// next line; nullopt for a character the format cannot say.
std::optional<std::string> EscapeItems(std::u32string_view text) {
  const auto is = [](char32_t ch, uint8_t code) { return ch == StyleSwitch(code); };
  std::string out;
  bool bold = false, italic = false, underline = false;
  // After a lone "*" another "*" would join it into the bold switch, so the
  // next star-led switch is written explicitly instead.
  bool lone_star = false;
  // Markup that switches a style on carries it into the next line unless
  // the line switches it off again, so the last switch of a style in the
  // line, when it is "on", is written explicitly.
  std::size_t last_bold = text.size(), last_italic = text.size(), last_underline = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is(text[i], m::kBoldOn) || is(text[i], m::kBoldOff)) last_bold = i;
    if (is(text[i], m::kItalicOn) || is(text[i], m::kItalicOff)) last_italic = i;
    if (is(text[i], m::kUnderlineOn) || is(text[i], m::kUnderlineOff)) last_underline = i;
  }
  const auto style = [&](bool& state, bool on, bool last, std::string_view toggle,
                         std::string_view explicit_code) {
    const bool use_toggle = state != on && !(lone_star && toggle.front() == '*') && !(on && last);
    out += use_toggle ? toggle : explicit_code;
    lone_star = use_toggle && toggle == "*";
    state = on;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t ch = text[i];
    const char32_t next = i + 1 < text.size() ? text[i + 1] : 0;
    if (IsStyleSwitch(ch)) {
      const uint8_t code = StyleCodeOf(ch);
      switch (code) {
        case m::kBoldOn: style(bold, true, i == last_bold, "**", "\\B"); continue;
        case m::kBoldOff: style(bold, false, i == last_bold, "**", "\\b"); continue;
        case m::kItalicOn: style(italic, true, i == last_italic, "*", "\\I"); continue;
        case m::kItalicOff: style(italic, false, i == last_italic, "*", "\\i"); continue;
        case m::kUnderlineOn: style(underline, true, i == last_underline, "__", "\\U"); continue;
        case m::kUnderlineOff: style(underline, false, i == last_underline, "__", "\\u"); continue;
        default: break;
      }
      lone_star = false;
      if (code == style_codes::kSectionMark) {
        out += "\\M";
        continue;
      }
      const auto escape =
          std::find_if(kStyleEscapes.begin(), kStyleEscapes.end(),
                       [&](const StyleEscape& e) { return code == e.on || code == e.off; });
      if (escape == kStyleEscapes.end()) return std::nullopt;
      out.push_back('\\');
      AppendUtf8(out, code == escape->on ? escape->letter : escape->letter + (U'a' - U'A'));
      continue;
    }
    lone_star = false;
    if (ch == U'\t') {
      out += "\\t";
    } else if (!Writable(ch)) {
      return std::nullopt;
    } else if (ch == U'\\' || ch == U'*') {
      out.push_back('\\');
      out.push_back(static_cast<char>(ch));
    } else if (ch == U'@' && i == 0) {
      out += "\\@";
    } else if (ch == U'_' &&
               (next == U'_' || is(next, m::kUnderlineOn) || is(next, m::kUnderlineOff))) {
      // Two underscores in a row would read as the underline switch.
      out += "\\_";
    } else {
      AppendUtf8(out, ch);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> EscapeLine(std::string_view text) {
  std::u32string items;
  for (char ch : text) {
    const auto code = static_cast<uint8_t>(ch);
    if (m::IsStyleCode(code)) {
      items.push_back(StyleSwitch(code));
    } else if (IsReservedCode(code)) {
      return std::nullopt;
    } else {
      items.push_back(Cp437ToUnicode(code));
    }
  }
  return EscapeItems(items);
}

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
    if (!text("heading", c.headings[i], "menu heading " + std::to_string(i + 1)))
      return std::nullopt;
  for (std::size_t i = 0; i < c.info_lines.size(); ++i)
    if (!text("info", c.info_lines[i], "Info line " + std::to_string(i + 1))) return std::nullopt;
  out += "@output " + OutputWord(c.output_options) + "\n";
  out += std::string("@packing ") + (c.packed ? "on" : "off") + "\n";
  std::size_t section = 0;
  for (std::size_t n = 1; n <= c.lines.size(); ++n) {
    if (section < c.section_starts.size() && c.section_starts[section] == n) {
      if (section < c.titles.size()) {
        if (!text("section", c.titles[section], "section title " + std::to_string(section + 1)))
          return std::nullopt;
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
  if (section != c.section_starts.size()) {
    error = "the section starts are not ascending line numbers";
    return std::nullopt;
  }
  return out;
}

namespace {

// A line of an unbounded image as characters and RichText switches;
// nullopt for a byte that is neither (which a checked image has none of).
std::optional<std::u32string> UnboundedItems(std::string_view line) {
  std::u32string items;
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<uint8_t>(line[at]);
    if (byte == manuscript::unbounded::kTabByte) {
      items.push_back(U'\t');
      ++at;
    } else if (byte < 0x20) {
      const std::optional<uint8_t> code = SwitchOfUnboundedCode(byte);
      if (!code) return std::nullopt;
      items.push_back(StyleSwitch(*code));
      ++at;
    } else {
      const base::Utf8Decoded d = base::DecodeUtf8(line.substr(at));
      // The characters that stand for switches in a RichText: none of
      // them reads back from a source as itself.
      if (d.status != base::Utf8Decoded::Status::kCharacter || !Writable(d.ch)) return std::nullopt;
      items.push_back(d.ch);
      at += d.length;
    }
  }
  return items;
}

// A directive's argument for a string of an unbounded image: its UTF-8 as
// it is, in quotes where its blanks or quotes would be lost otherwise.
std::optional<std::string> Utf8Argument(std::string_view s) {
  std::u32string chars;
  for (std::size_t at = 0; at < s.size();) {
    const char32_t ch = base::DecodeUtf8At(s, at);
    if (!Writable(ch) || ch == base::kReplacementCharacter) return std::nullopt;
    chars.push_back(ch);
  }
  const bool quote = chars.empty() || chars.front() == U' ' || chars.back() == U' ' ||
                     (chars.size() >= 2 && chars.front() == U'"' && chars.back() == U'"');
  const std::string body(s);
  return quote ? "\"" + body + "\"" : body;
}

}  // namespace

std::optional<std::string> WriteUnboundedSource(const manuscript::UnboundedManuscript& u,
                                                std::string& error) {
  std::string out;
  const auto text = [&](std::string_view directive, std::string_view value,
                        const std::string& what) {
    auto s = Utf8Argument(value);
    if (!s) {
      error = what + " holds a character the source format cannot write";
      return false;
    }
    out += "@" + std::string(directive) + " " + *s + "\n";
    return true;
  };
  if (!text("label", u.BarLabel(), "the bar label")) return std::nullopt;
  out += "@colours " + std::to_string(u.ColourScheme()) + "\n";
  out += "@margin " + std::to_string(u.LeftMargin()) + "\n";
  out += "@menu-style " + std::to_string(u.MenuStyle()) + "\n";
  for (uint64_t i = 1; i <= u.HeadingCount(); ++i)
    if (!text("heading", u.MenuHeading(i), "menu heading " + std::to_string(i)))
      return std::nullopt;
  for (uint64_t i = 1; i <= u.InfoCount(); ++i)
    if (!text("info", u.InfoLine(i), "Info line " + std::to_string(i))) return std::nullopt;
  out += "@output " + OutputWord(u.OutputOptions()) + "\n";
  uint64_t section = 1;
  uint8_t level = 1;
  for (uint64_t n = 1; n <= u.LineCount(); ++n) {
    for (; section <= u.SectionCount() && u.Section(section).FirstLine == n; ++section) {
      const manuscript::UnboundedSection s = u.Section(section);
      if (s.Level != level) out += "@level " + std::to_string(s.Level) + "\n";
      level = s.Level;
      if (!text("section", s.Title, "section title " + std::to_string(section)))
        return std::nullopt;
    }
    const std::optional<std::string_view> bytes = u.Line(n);
    std::optional<std::u32string> items;
    if (bytes) items = UnboundedItems(*bytes);
    std::optional<std::string> line;
    if (items) line = EscapeItems(*items);
    if (!line) {
      error = "line " + std::to_string(n) + " holds a character the source format cannot write";
      return std::nullopt;
    }
    out += *line + "\n";
  }
  return out;
}

}  // namespace quire::bind

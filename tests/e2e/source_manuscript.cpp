/*
 * Turns a manuscript source into the stored form that tests compare a screen with. ReadSource
 * makes a SourceReader for one path and calls its Read, which cuts the bytes into lines, widens
 * tabs and hands each line either to Directive, which fills the header fields, or to TextLine,
 * which appends one coded line. The styles live on between lines, so lines must be taken in file
 * order: a text line reopens what the one before left running, and a section clears it.
 */
#include "source_manuscript.h"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pty_terminal.h"

namespace quire::e2e {
namespace {

// The three styles that markup switches, in the order a line reopens the
// ones it carries.
struct StyleMarkup {
  char32_t on_escape, off_escape;  // \B and \b
  char on, off;                    // the stored codes
};
constexpr std::array<StyleMarkup, 3> kStyles = {{
    {U'B', U'b', kBoldOn, kBoldOff},
    {U'I', U'i', kItalicOn, kItalicOff},
    {U'U', U'u', kUnderlineOn, kUnderlineOff},
}};
// Indexes into kStyles and into a reader's styles_, so they must follow the order of the table's
// rows.
constexpr std::size_t kBold = 0, kItalic = 1, kUnderline = 2;

// A style switched on by markup runs on into the next lines (carried); one
// switched on by its escape ends with its line.
struct StyleState {
  bool on = false;
  bool carried = false;
};

// A tab goes to the next stop of eight columns of the line as written.
std::u32string ExpandTabs(std::u32string_view line) {
  // Counts characters, markup included, not bytes. The loop tests after adding, so a tab already
  // on a stop still gives eight blanks: after "ab" it adds six, after eight characters another
  // eight.
  std::u32string out;
  for (char32_t c : line) {
    if (c != U'\t') {
      out += c;
      continue;
    }
    do {
      out += U' ';
    } while (out.size() % 8 != 0);
  }
  return out;
}

// Good for one Read: the line number, the styles and the manuscript build up in the members and
// are not reset.
class SourceReader {
 public:
  explicit SourceReader(std::string path) : path_(std::move(path)) {}
  SourceManuscript Read();

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw std::runtime_error(path_ + ":" + std::to_string(line_number_) + ": " + message);
  }
  void Directive(std::u32string_view line);
  void TextLine(std::u32string_view line);
  void Switch(std::u32string& out, std::size_t style, bool on, bool carried);

  std::string path_;
  int line_number_ = 0;
  SourceManuscript m_;
  // Between two text lines only carried styles are on here, since TextLine drops the others at its
  // end.
  std::array<StyleState, kStyles.size()> styles_{};
};

SourceManuscript SourceReader::Read() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw std::runtime_error(path_ + ": cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Must go before the first line is cut, or an '@' there would not be at the front and the
  // directive would be read as text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // A line end at the very end opens no further line: for "one\n" start becomes 4, the size, and
  // the loop stops after one line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    ++line_number_;
    // Tabs go first, so Directive need only look for blanks, and markup characters still count
    // towards the stops.
    const std::u32string chars = ExpandTabs(Utf32(line));
    if (chars.starts_with(U'@')) {
      Directive(chars);
    } else {
      TextLine(chars);
    }
  }
  return m_;
}

void SourceReader::Directive(std::u32string_view line) {
  // Without a blank, find gives npos and the minimum makes the whole line the name: "@info" has
  // name_end 5 and an empty argument.
  const std::size_t name_end = std::min(line.find(U' '), line.size());
  const std::string name = Utf8(line.substr(1, name_end - 1));
  std::u32string_view arg = line.substr(name_end);
  while (arg.starts_with(U' ')) arg.remove_prefix(1);
  // Quotes keep the blanks inside them. The size test stops a lone quote from serving as both
  // ends.
  if (arg.size() >= 2 && arg.front() == U'"' && arg.back() == U'"') {
    arg = arg.substr(1, arg.size() - 2);
  } else {
    while (arg.ends_with(U' ')) arg.remove_suffix(1);
  }
  const std::string value = Utf8(arg);
  if (name.starts_with('#')) return;
  if (name == "label") {
    m_.BarLabel = value;
  } else if (name == "margin") {
    m_.LeftMargin = std::stoi(value);
  } else if (name == "heading") {
    m_.MenuHeadings.push_back(value);
  } else if (name == "info") {
    m_.InfoLines.push_back(value);
  } else if (name == "section") {
    // The section begins at the next text line to be stored: with two lines read so far it starts
    // at 3.
    m_.SectionStarts.push_back(m_.LineCount() + 1);
    if (!value.empty()) m_.SectionTitles.push_back(value);
    styles_ = {};  // a style left on ends at the next section
  } else if (name != "colours" && name != "colors" && name != "menu-style" && name != "output" &&
             name != "packing") {
    Fail("no such directive: @" + name);
  }
}

void SourceReader::Switch(std::u32string& out, std::size_t style, bool on, bool carried) {
  // Markup passes carried as true when it switches on; an escape always passes false, even for a
  // style that was carried.
  styles_[style] = {on, carried};
  out += static_cast<char32_t>(on ? kStyles[style].on : kStyles[style].off);
}

void SourceReader::TextLine(std::u32string_view line) {
  std::u32string out;
  for (std::size_t s = 0; s < kStyles.size(); ++s) {
    if (styles_[s].on && styles_[s].carried) out += static_cast<char32_t>(kStyles[s].on);
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    // Zero past the end, so a backslash that ends the line matches no escape and fails below.
    const char32_t next = i + 1 < line.size() ? line[i + 1] : 0;
    const auto toggle = [&](std::size_t s) { Switch(out, s, !styles_[s].on, !styles_[s].on); };
    // The pair is tested before the single star; otherwise "**" would switch italic twice.
    if (c == U'*' && next == U'*') {
      toggle(kBold);
      ++i;
    } else if (c == U'*') {
      toggle(kItalic);
    } else if (c == U'_' && next == U'_') {
      toggle(kUnderline);
      ++i;
    } else if (c == U'\\') {
      ++i;
      if (next == U'\\' || next == U'*' || next == U'_' || next == U'@') {
        out += next;
        continue;
      }
      std::size_t s = 0;
      while (s < kStyles.size() && next != kStyles[s].on_escape && next != kStyles[s].off_escape) {
        ++s;
      }
      if (s == kStyles.size()) Fail("an escape quire-bind refuses");
      Switch(out, s, next == kStyles[s].on_escape, false);
    } else {
      out += c;
    }
  }
  // A stored line starts with every style off: one that runs on is closed
  // here and opened again on the next line.
  for (std::size_t s = 0; s < kStyles.size(); ++s) {
    if (styles_[s].on && styles_[s].carried) {
      // The style stays on in styles_, which is what makes the next line reopen it.
      out += static_cast<char32_t>(kStyles[s].off);
    } else {
      styles_[s].on = false;
    }
  }
  m_.lines.push_back(Utf8(out));
}

}  // namespace

bool IsStyleCode(char32_t c) {
  return c == kBoldOn || c == kBoldOff || c == kItalicOn || c == kItalicOff || c == kUnderlineOn ||
         c == kUnderlineOff;
}

bool IsStyleOn(char32_t c) { return c == kBoldOn || c == kItalicOn || c == kUnderlineOn; }

const std::string& SourceManuscript::Line(int n) const {
  if (n < 1 || n > LineCount()) {
    throw std::out_of_range("line " + std::to_string(n) + " of a manuscript of " +
                            std::to_string(LineCount()));
  }
  return lines[static_cast<std::size_t>(n - 1)];
}

std::string SourceManuscript::ShownText(int n) const {
  std::string text(static_cast<std::size_t>(LeftMargin), ' ');
  for (char c : Line(n)) {
    // The codes are all below 0x80, so no byte of a longer UTF-8 sequence can be taken for one.
    if (!IsStyleCode(static_cast<unsigned char>(c))) text += c;
  }
  return text;
}

SourceManuscript ReadSource(const std::string& path) { return SourceReader(path).Read(); }

}  // namespace quire::e2e

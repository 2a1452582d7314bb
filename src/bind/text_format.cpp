#include "bind/text_format.h"

#include <algorithm>
#include <string>

#include "bind/messages.h"
#include "bind/store.h"
#include "manuscript/manuscript.h"

namespace quire::bind {

namespace m = quire::manuscript;

namespace {

bool Blank(const RichText& text) {
  return std::all_of(text.text.begin(), text.text.end(),
                     [](char32_t ch) { return ch == U' ' || IsStyleSwitch(ch); });
}

// Styles the way a terminal shows them: bold, italic and underline from
// escape sequences (SGR), bold and underline from overstriking with a
// backspace, as nroff writes a manual page.
enum Style : std::size_t { kBold, kItalic, kUnderline, kStyles };
constexpr uint8_t kOn[kStyles] = {m::kBoldOn, m::kItalicOn, m::kUnderlineOn};
constexpr uint8_t kOff[kStyles] = {m::kBoldOff, m::kItalicOff, m::kUnderlineOff};

RichText Trimmed(const RichText& text) {
  std::size_t first = 0, last = text.text.size();
  while (first < last && text.text[first] == U' ') ++first;
  while (last > first && text.text[last - 1] == U' ') --last;
  RichText out;
  for (std::size_t i = first; i < last; ++i) out.Append(text.text[i], text.origin[i]);
  return out;
}

class Reader {
 public:
  Reader(const InputText& input, std::string_view file, std::size_t kept_lines)
      : input_(input), file_(file), kept_lines_(kept_lines) {}

  RenderedText Run();

 private:
  void Message(uint32_t at, std::string message, bool warning) {
    const Place place = at == kNoOrigin ? Place{} : input_.PlaceOf(at);
    text_.diagnostics.push_back(
        {std::string(file_), place.line, place.column, std::move(message), warning});
  }
  void FormFeed(uint32_t at);
  void Line(RichText line, uint32_t at);
  void StartSection(RichText title, std::size_t first_line);
  // The line with escape sequences and overstriking turned into style
  // switches; styles switched on by escape sequences run on into the next
  // lines, as on a terminal.
  RichText TerminalStyles(const RichText& chars);
  void Sgr(std::u32string_view parameters, RichText& out, uint32_t at);

  const InputText& input_;
  std::string_view file_;
  std::size_t kept_lines_;
  RenderedText text_;
  bool first_page_ = true;
  bool page_pending_ = false;  // a form feed waits for a line that is not blank
  int form_feeds_ignored_ = 0;
  uint32_t first_ignored_ = kNoOrigin;
  uint32_t first_untitled_ = kNoOrigin;
  bool sgr_[kStyles] = {};  // what escape sequences have switched on
};

void Reader::Sgr(std::u32string_view parameters, RichText& out, uint32_t at) {
  const auto set = [&](Style style, bool on) {
    if (sgr_[style] == on) return;
    sgr_[style] = on;
    out.Append(StyleSwitch(on ? kOn[style] : kOff[style]), at);
  };
  std::size_t pos = 0;
  do {
    const std::size_t end = std::min(parameters.find(U';', pos), parameters.size());
    int value = 0;
    for (std::size_t k = pos; k < end; ++k)
      value = parameters[k] >= U'0' && parameters[k] <= U'9'
                  ? std::min(value * 10 + static_cast<int>(parameters[k] - U'0'), 999)
                  : 999;
    switch (value) {
      case 0: set(kBold, false), set(kItalic, false), set(kUnderline, false); break;
      case 1: set(kBold, true); break;
      case 3: set(kItalic, true); break;
      case 4: set(kUnderline, true); break;
      case 21:
      case 22: set(kBold, false); break;
      case 23: set(kItalic, false); break;
      case 24: set(kUnderline, false); break;
      default: break;  // colours and the rest: the reader has its own
    }
    pos = end + 1;
  } while (pos <= parameters.size());
}

RichText Reader::TerminalStyles(const RichText& chars) {
  const std::u32string& c = chars.text;
  RichText out;
  for (std::size_t s = 0; s < kStyles; ++s)
    if (sgr_[s]) out.Append(StyleSwitch(kOn[s]));
  // Overstruck characters: the style of the run they are in, to switch
  // once for a whole word.
  std::size_t struck = kStyles;
  const auto end_struck = [&] {
    if (struck != kStyles) out.Append(StyleSwitch(kOff[struck]));
    struck = kStyles;
  };
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char32_t ch = c[i];
    const uint32_t at = chars.origin[i];
    if (ch == U'\x1B' && i + 1 < c.size() && c[i + 1] == U'[') {
      // A control sequence: parameters, then a final byte in @..~.
      std::size_t k = i + 2;
      while (k < c.size() && (c[k] < U'@' || c[k] > U'~')) ++k;
      if (k < c.size() && c[k] == U'm') {
        end_struck();
        Sgr(std::u32string_view(c).substr(i + 2, k - i - 2), out, at);
      }
      i = k;
      continue;
    }
    if (ch == U'\x1B' && i + 1 < c.size() && c[i + 1] == U']') {
      // An operating system command (a hyperlink, a title): up to BEL or ST.
      std::size_t k = i + 2;
      const auto ends_here = [&](std::size_t j) {
        return c[j] == U'\a' || (c[j] == U'\x1B' && j + 1 < c.size() && c[j + 1] == U'\\');
      };
      while (k < c.size() && !ends_here(k)) ++k;
      i = k < c.size() && c[k] == U'\x1B' ? k + 1 : k;
      continue;
    }
    if (ch == U'\b' && !out.empty() && !IsStyleSwitch(out.text.back()) && i + 1 < c.size()) {
      const char32_t before = out.text.back(), after = c[++i];
      const uint32_t from = out.origin.back();
      out.text.pop_back();
      out.origin.pop_back();
      std::size_t style = kStyles;
      char32_t shown = after;
      if (before == after) {
        style = kBold;
      } else if (before == U'_') {
        style = kUnderline;
      } else if (after == U'_') {
        style = kUnderline, shown = before;
      } else if ((before == U'+' && after == U'o') || (before == U'o' && after == U'+')) {
        shown = U'\u2022';  // nroff's bullet
      }
      if (style != struck) {
        end_struck();
        if (style != kStyles) out.Append(StyleSwitch(kOn[style]), from);
        struck = style;
      }
      out.Append(shown, from);
      continue;
    }
    if (struck != kStyles && !(i + 1 < c.size() && c[i + 1] == U'\b')) end_struck();
    out.Append(ch, at);
  }
  end_struck();
  for (std::size_t s = 0; s < kStyles; ++s)
    if (sgr_[s]) out.Append(StyleSwitch(kOff[s]));
  return out;
}

void Reader::StartSection(RichText title, std::size_t first_line) {
  if (text_.sections.size() >= static_cast<std::size_t>(m::kMaxTitles)) {
    if (first_untitled_ == kNoOrigin) first_untitled_ = title.origin.empty() ? 0 : title.origin[0];
    title = {};
  }
  text_.sections.push_back({std::move(title), first_line});
}

void Reader::FormFeed(uint32_t at) {
  if (page_pending_) return;  // the page before held nothing to show
  if (text_.sections.size() >= static_cast<std::size_t>(m::kMaxSections)) {
    if (form_feeds_ignored_++ == 0) first_ignored_ = at;
    return;
  }
  first_page_ = false;
  page_pending_ = true;
}

void Reader::Line(RichText line, uint32_t at) {
  if (first_page_ && text_.sections.empty() && !Blank(line)) {
    // Blank lines at the top belong to the first page too.
    StartSection(UnplacedText(BaseName(file_)), 0);
  } else if (page_pending_ && !Blank(line)) {
    // The section begins at its title; blank lines before it stay with the
    // page before.
    StartSection(Trimmed(line), text_.lines.size());
    page_pending_ = false;
  }
  if (text_.lines.size() >= kept_lines_) {
    ++text_.more_lines;
    return;
  }
  text_.lines.push_back(std::move(line));
  text_.line_origins.push_back(at);
}

RenderedText Reader::Run() {
  text_.label = UnplacedText(BaseName(file_));
  if (kept_lines_ == kAllLines) {
    // Each line as it is read, but for its line end.
    const std::string_view all = input_.text();
    const auto lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
    text_.lines.reserve(lines, all.size());
  }
  ForEachLine(input_.text(), [&](std::string_view raw, uint32_t start) {
    uint32_t bad = kNoOrigin;  // none: the input has read such bytes as Windows-1252
    const RichText chars = DecodeLine(raw, start, bad);
    // A form feed ends the line before it; what follows begins the page.
    RichText part;
    uint32_t part_start = start;
    bool split = false;
    for (std::size_t i = 0; i < chars.text.size(); ++i) {
      if (chars.text[i] != U'\f') {
        part.Append(chars.text[i], chars.origin[i]);
        continue;
      }
      if (!Blank(part)) Line(TerminalStyles(part), part_start);
      part = {};
      part_start = chars.origin[i] + 1;
      split = true;
      FormFeed(chars.origin[i]);
    }
    if (!split || !Blank(part)) Line(TerminalStyles(part), part_start);
  });
  if (form_feeds_ignored_ > 0) {
    Message(first_ignored_,
            "a reader holds " + std::to_string(m::kMaxSections) +
                " sections: this form feed and the " + Grouped(form_feeds_ignored_ - 1) +
                " after it start none",
            true);
  }
  if (first_untitled_ != kNoOrigin) {
    Message(first_untitled_,
            "a reader holds " + std::to_string(m::kMaxTitles) +
                " section titles: the sections from here on go untitled, and the menu does not "
                "list them",
            true);
  }
  std::stable_sort(text_.diagnostics.begin(), text_.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return std::move(text_);
}

}  // namespace

RenderedText ReadPlainText(const InputText& input, std::string_view file, std::size_t kept_lines) {
  return Reader(input, file, kept_lines).Run();
}

}  // namespace quire::bind

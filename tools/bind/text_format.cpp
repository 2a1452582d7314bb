/*
 * Turns a plain text file into a RenderedText of lines, sections and diagnostics. The input is
 * split at newlines, decoded line by line and split again at form feeds; each resulting piece goes
 * to Line, which opens a section when one is due and then stores the piece. A form feed only marks
 * a page as pending, and the next line that is not blank becomes the title of its section.
 * Problems are collected as diagnostics while reading goes on, and the limit warnings are added
 * after the last line.
 */
#include "text_format.h"

#include <algorithm>
#include <string>

#include "manuscript/manuscript.h"
#include "messages.h"
#include "store.h"

namespace quire::bind {

namespace m = quire::manuscript;

namespace {

// An empty text counts as blank too, since all_of holds for an empty range.
bool Blank(const RichText& text) {
  return std::all_of(text.text.begin(), text.text.end(), [](char32_t ch) { return ch == U' '; });
}

// Characters and origins are copied in pairs, so a title still points at its place in the source.
// A blank text comes out empty.
RichText Trimmed(const RichText& text) {
  std::size_t first = 0, last = text.text.size();
  while (first < last && text.text[first] == U' ') ++first;
  while (last > first && text.text[last - 1] == U' ') --last;
  RichText out;
  for (std::size_t i = first; i < last; ++i) out.Append(text.text[i], text.origin[i]);
  return out;
}

// Serves one Run, which moves the result out. The input and the file name are held by reference
// and must outlive the reader.
class Reader {
 public:
  Reader(const InputText& input, std::string_view file) : input_(input), file_(file) {}

  RenderedText Run();

 private:
  void Message(uint32_t at, std::string message, bool warning) {
    const Place place = at == kNoOrigin ? Place{} : input_.PlaceOf(at);
    text_.diagnostics.push_back({std::string(file_), place.line, place.column, std::move(message), warning});
  }
  void FormFeed(uint32_t at);
  void Line(RichText line, uint32_t at);
  void StartSection(RichText title, std::size_t first_line);

  const InputText& input_;
  std::string_view file_;
  RenderedText text_;
  bool first_page_ = true;
  bool page_pending_ = false;  // a form feed waits for a line that is not blank
  int form_feeds_ignored_ = 0;
  uint32_t first_ignored_ = kNoOrigin;
  uint32_t first_untitled_ = kNoOrigin;
};

void Reader::StartSection(RichText title, std::size_t first_line) {
  if (text_.sections.size() >= static_cast<std::size_t>(m::kMaxTitles)) {
    // Only the first title dropped is remembered, for a single warning at the end.
    if (first_untitled_ == kNoOrigin) first_untitled_ = title.origin.empty() ? 0 : title.origin[0];
    title = {};
  }
  text_.sections.push_back({std::move(title), first_line});
}

void Reader::FormFeed(uint32_t at) {
  if (page_pending_) return;  // the page before held nothing to show
  // Past the limit no page becomes pending, so the text that follows stays in the last section.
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
  if (text_.lines.size() > static_cast<std::size_t>(m::kMaxLines)) {
    ++text_.more_lines;
    return;
  }
  text_.lines.push_back(std::move(line));
  text_.line_origins.push_back(at);
}

RenderedText Reader::Run() {
  text_.label = UnplacedText(BaseName(file_));
  const std::string_view source = input_.text();
  for (std::size_t pos = 0; pos < source.size();) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view raw = source.substr(pos, end - pos);
    const auto start = static_cast<uint32_t>(pos);
    // A final newline adds no empty line: "a\nb\n" moves pos from 0 to 2 to 4, the size, and gives
    // two lines.
    pos = end + 1;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    uint32_t bad = kNoOrigin;
    const RichText chars = DecodeLine(raw, start, bad);
    if (bad != kNoOrigin) {
      Message(bad, "the text is not valid UTF-8 here (a text in Latin-1 converts with iconv -f latin1 -t utf-8)",
              false);
      continue;
    }
    // A form feed ends the line before it; what follows begins the page.
    RichText part;
    uint32_t part_start = start;
    bool split = false;
    for (std::size_t i = 0; i < chars.text.size(); ++i) {
      if (chars.text[i] != U'\f') {
        part.Append(chars.text[i], chars.origin[i]);
        continue;
      }
      // The text before the feed must be passed on before FormFeed runs, or it would be taken as
      // the title of the new page.
      if (!Blank(part)) Line(std::move(part), part_start);
      part = {};
      part_start = chars.origin[i] + 1;
      split = true;
      FormFeed(chars.origin[i]);
    }
    // A blank line without a form feed is kept, but a blank rest after one is dropped: "abc\f"
    // gives one line, not two.
    if (!split || !Blank(part)) Line(std::move(part), part_start);
  }
  if (form_feeds_ignored_ > 0) {
    Message(first_ignored_,
            "a reader holds " + std::to_string(m::kMaxSections) + " sections: this form feed and the " +
                Grouped(form_feeds_ignored_ - 1) + " after it start none",
            true);
  }
  if (first_untitled_ != kNoOrigin) {
    Message(first_untitled_,
            "a reader holds " + std::to_string(m::kMaxTitles) +
                " section titles: the sections from here on go untitled, and the menu does not list them",
            true);
  }
  // The limit warnings were added last but may point at earlier lines. A stable sort keeps
  // messages for the same line in the order they were found.
  std::stable_sort(text_.diagnostics.begin(), text_.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return std::move(text_);
}

}  // namespace

RenderedText ReadPlainText(const InputText& input, std::string_view file) { return Reader(input, file).Run(); }

}  // namespace quire::bind

/*
 * Stores a rendered text as the description of an unbounded image, in UTF-8 with no character
 * replaced and no string cut, and tells on request which limit of the classic reader a text passes
 * first. UnboundedStorer::Run fills the header, then the lines, then the sections, which are
 * checked against the stored lines. It hands the description over only when neither reading nor
 * storing gave an error. The text's lines are released as they are converted, so a caller must not
 * count on them after storing.
 */
#include "bind/store_unbounded.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "bind/messages.h"
#include "bind/style_codes.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"

namespace quire::bind {

namespace m = quire::manuscript;
namespace u = quire::manuscript::unbounded;

namespace {

// How many characters the classic store makes of a text: a widened
// character (an em dash as "--") counts as the columns it takes.
std::size_t ClassicLength(const RichText& t) {
  return static_cast<std::size_t>(
      std::count_if(t.text.begin(), t.text.end(), [](char32_t ch) { return !IsStyleSwitch(ch); }));
}

// With an empty `has` the result begins with a blank, which such callers cut off with substr(1):
// 50 and 40 give "50 characters long; a classic reader holds 40" after their own words.
std::string HoldsMessage(std::string_view has, std::size_t n, std::string_view what, int most) {
  return std::string(has) + " " + Grouped(static_cast<long long>(n)) + " " + std::string(what) +
         "; a classic reader holds " + Grouped(most);
}

// The titled sections, as the classic store counts them.
std::size_t TitledSections(const RenderedText& text) {
  // Has to keep to the rule in Storer::StoreSections, or the limits would be judged by another
  // count than the classic store uses. A stated count is capped by the sections there are: 9
  // titles for 4 sections count as 4.
  if (text.title_count >= 0)
    return std::min(text.sections.size(), static_cast<std::size_t>(text.title_count));
  // Runs to the last section with a title, so untitled ones before it are counted too.
  std::size_t titled = 0;
  for (std::size_t k = 0; k < text.sections.size(); ++k)
    if (!text.sections[k].title.empty()) titled = k + 1;
  return titled;
}

// The first string of `strings` longer than `capacity`, as a reason.
std::optional<std::string> LongString(const std::vector<RichText>& strings, int capacity,
                                      std::string_view what) {
  // Stops at the first string that is too long; nullopt means that they all fit.
  for (const RichText& s : strings) {
    const std::size_t n = ClassicLength(s);
    if (n > static_cast<std::size_t>(capacity))
      return std::string(what) + " is " +
             HoldsMessage("", n, "characters long", capacity).substr(1);
  }
  return std::nullopt;
}

// Good for one Run, as it gathers messages and failure in its members. The text is held by a
// reference that is not const because Run releases its lines.
class UnboundedStorer {
 public:
  UnboundedStorer(RenderedText& text, const InputText& input, const StoreOptions& options)
      : text_(text), input_(input), options_(options) {}
  UnboundedStoreResult Run();

 private:
  void Error(uint32_t from, std::string message) {
    const Place place = from == kNoOrigin ? Place{} : input_.PlaceOf(from);
    diagnostics_.push_back({options_.file, place.line, place.column, std::move(message), false});
    failed_ = true;
  }
  // A line's bytes: characters as UTF-8, tabs, the unbounded style codes.
  std::string Line(const RichText& line);
  // A header string: the characters alone.
  static std::string Plain(const RichText& s);
  void StoreSections(m::UnboundedDescription& d);
  void DefaultInfo(m::UnboundedDescription& d) const;
  // The input line of stored line i (from 0), for a message.
  int InputLineOf(std::size_t i) const;

  RenderedText& text_;
  const InputText& input_;
  const StoreOptions& options_;
  std::vector<Diagnostic> diagnostics_;
  bool failed_ = false;
};

std::string UnboundedStorer::Line(const RichText& line) {
  std::string out;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const char32_t ch = line.text[i];
    if (IsStyleSwitch(ch)) {
      // A switch for which there is no unbounded code is left out.
      if (auto code = UnboundedCodeOf(StyleCodeOf(ch))) out.push_back(static_cast<char>(*code));
    } else if (ch == kWidening) {
      continue;
    } else if (ch == U'\t') {
      // A tab stays one byte here, where the classic store writes eight blanks. The test has to
      // stand before the one for control characters, which would refuse a tab.
      out.push_back(static_cast<char>(u::kTabByte));
    } else if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      // The loop goes on after a refused character, so one run names the others as well.
      Error(i < line.origin.size() ? line.origin[i] : kNoOrigin,
            "control character " + CodePoint(ch) + " is not allowed");
    } else {
      base::AppendUtf8(out, ch);
    }
  }
  return out;
}

std::string UnboundedStorer::Plain(const RichText& s) {
  std::string out;
  for (char32_t ch : s.text) {
    // Header strings hold no styles or tabs. Control characters drop out without a message, unlike
    // in a line, where they are errors.
    if (IsStyleSwitch(ch) || ch == kWidening || ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) continue;
    base::AppendUtf8(out, ch);
  }
  return out;
}

int UnboundedStorer::InputLineOf(std::size_t i) const {
  for (; i < text_.lines.size(); ++i) {
    uint32_t from = i < text_.line_origins.size() ? text_.line_origins[i] : kNoOrigin;
    if (from == kNoOrigin) from = text_.lines.FirstOrigin(i);
    if (from != kNoOrigin) return input_.LineOf(from);
  }
  return 0;
}

void UnboundedStorer::StoreSections(m::UnboundedDescription& d) {
  const std::size_t titled = TitledSections(text_);
  for (std::size_t k = 0; k < text_.sections.size(); ++k) {
    const RenderedSection& s = text_.sections[k];
    // First lines count from 0, have to lie within the stored lines and have to rise from section
    // to section, so that none is empty. The message names the section before, as far as there is
    // one.
    if (s.first_line >= d.lines.size() ||
        (k > 0 && s.first_line <= text_.sections[k - 1].first_line)) {
      diagnostics_.push_back({options_.file,
                              k > 0 ? InputLineOf(text_.sections[k - 1].first_line) : 0, 0,
                              "a section has no lines: each holds at least one", false});
      failed_ = true;
      return;
    }
    // Starts are stored counted from 1. The level is kept, and sections past the titled ones get
    // an empty title.
    d.Sections.push_back({s.first_line + 1, s.level, k < titled ? Plain(s.title) : std::string()});
  }
}

// As the classic store's: what the text is and where it came from.
void UnboundedStorer::DefaultInfo(m::UnboundedDescription& d) const {
  // The strings go in uncut, since no field width applies to them here.
  const std::string name = Plain(UnplacedText(options_.source_name));
  d.InfoLines.push_back(d.BarLabel.empty() ? name : d.BarLabel);
  d.InfoLines.emplace_back();
  d.InfoLines.push_back("Bound by quire-bind from " + name);
  d.InfoLines.push_back(LineCountText(d.lines.size(), d.Sections.size()));
  d.InfoLines.emplace_back();
  d.InfoLines.emplace_back(kInfoClosing);
}

UnboundedStoreResult UnboundedStorer::Run() {
  m::UnboundedDescription d;
  d.LeftMargin = text_.left_margin;
  d.ColourScheme = text_.colour_scheme;
  d.MenuStyle = text_.menu_style;
  d.OutputOptions = text_.output_options;
  d.BarLabel = Plain(text_.label);
  for (const RichText& h : text_.headings) d.MenuHeadings.push_back(Plain(h));
  for (const RichText& i : text_.info_lines) d.InfoLines.push_back(Plain(i));
  // Makes room once by the size of the rendered lines, which spares regrowing while they are
  // added.
  d.lines.reserve(text_.lines.size(), text_.lines.ByteSize());
  constexpr std::size_t kReleaseEvery = 4096;  // lines
  for (std::size_t i = 0; i < text_.lines.size(); ++i) {
    d.lines.push_back(Line(text_.lines[i]));
    // Releasing in batches keeps the rendered and the stored text from both being held whole. The
    // first release comes at i = 4095 and covers the lines before 4096.
    if (i % kReleaseEvery == kReleaseEvery - 1) text_.lines.ReleaseBefore(i + 1);
  }
  // Lets go of what the last full batch left: of 10,000 lines, the loop has released 8,192 and
  // 1,808 remain.
  text_.lines.ReleaseBefore(text_.lines.size());
  const bool read_failed = std::any_of(text_.diagnostics.begin(), text_.diagnostics.end(),
                                       [](const Diagnostic& x) { return !x.warning; });
  if (d.lines.empty()) {
    if (!read_failed)
      diagnostics_.push_back({options_.file, 0, 0, "the manuscript has no lines", false});
    failed_ = true;
  } else {
    // Needs d.lines complete, as it compares the sections' first lines with their number.
    StoreSections(d);
  }
  UnboundedStoreResult result;
  result.diagnostics = text_.diagnostics;
  result.diagnostics.insert(result.diagnostics.end(), diagnostics_.begin(), diagnostics_.end());
  // Sorted as in the classic store: by line, then column, with the text's own messages first at
  // the same place.
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // failed_ covers this step alone, so errors from reading are tested beside it. The messages go
  // back either way.
  if (failed_ || read_failed) return result;
  if (d.InfoLines.empty()) DefaultInfo(d);
  result.description = std::move(d);
  return result;
}

// The first limit on sections that `text` passes.
std::optional<std::string> SectionLimitPassed(const RenderedText& text) {
  if (text.sections.size() > static_cast<std::size_t>(m::kMaxSections))
    return HoldsMessage("the text has", text.sections.size(), "sections", m::kMaxSections);
  const std::size_t titled = TitledSections(text);
  if (titled > static_cast<std::size_t>(m::kMaxTitles))
    return HoldsMessage("the text has", titled, "section titles", m::kMaxTitles);
  // Only the titled sections are measured, so the limit on length applies to the same titles as
  // the limit on number.
  std::vector<RichText> titles;
  for (std::size_t k = 0; k < titled; ++k) titles.push_back(text.sections[k].title);
  return LongString(titles, m::kTitleCapacity, "a section title");
}

}  // namespace

// Returns the first limit passed, worded as a reason, or nullopt when the text passes none of
// those tested. The walk through the lines' lengths comes last, after the tests on counts and
// header strings. With `sections` false the limits on sections and titles are skipped.
std::optional<std::string> ClassicLimitPassed(const RenderedText& text, bool sections) {
  const std::size_t lines = text.lines.size() + text.more_lines;
  if (lines > static_cast<std::size_t>(m::kMaxLines))
    return HoldsMessage("the text has", lines, "lines", m::kMaxLines);
  if (sections) {
    if (auto r = SectionLimitPassed(text)) return r;
  }
  if (auto r = LongString({text.label}, m::kLabelCapacity, "the bar label")) return r;
  if (text.headings.size() > static_cast<std::size_t>(m::kMaxHeadings))
    return HoldsMessage("the text has", text.headings.size(), "menu headings", m::kMaxHeadings);
  if (auto r = LongString(text.headings, m::kTitleCapacity, "a menu heading")) return r;
  if (text.info_lines.size() > static_cast<std::size_t>(m::kMaxInfoLines))
    return HoldsMessage("the text has", text.info_lines.size(), "Info lines", m::kMaxInfoLines);
  if (auto r = LongString(text.info_lines, m::kInfoCapacity, "an Info line")) return r;
  // The margin takes its part of the limit, as in Storer::CheckReach: a line may have exactly
  // `room` characters, and one more is too long.
  const auto room = static_cast<std::size_t>(m::kMaxPlainLine - text.left_margin);
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    if (const std::size_t n = text.lines.ShownLength(i); n > room)
      return "a line is " +
             HoldsMessage("", n, "characters long", static_cast<int>(room)).substr(1);
  }
  return std::nullopt;
}

UnboundedStoreResult StoreUnbounded(RenderedText& text, const InputText& input,
                                    const StoreOptions& options) {
  return UnboundedStorer(text, input, options).Run();
}

}  // namespace quire::bind

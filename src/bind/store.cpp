/*
 * Turns a rendered text into the code page 437 content of a classic manuscript, or into the errors
 * that prevent it. Run drives one Storer: the header's strings first, then the lines, then the
 * sections and width checks, which read the stored lines, and last the replacement messages, which
 * need the counts of the conversions before them. Text goes through Convert, which notes replaced
 * characters in tallies_ and keeps an origin beside each byte, so that later steps can name a
 * place in the input. Messages gather in diagnostics_; an error also sets failed_, which withholds
 * the content but not the messages.
 */
#include "bind/store.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "base/cp437.h"
#include "base/utf8.h"
#include "bind/messages.h"
#include "bind/style_codes.h"
#include "manuscript/manuscript.h"
#include "manuscript/sections.h"

namespace quire::bind {

namespace m = quire::manuscript;

// A reading cut at this many lines still holds the first line too many, at index kMaxLines, so
// StoreLines can name its place.
static_assert(kClassicKeptLines == m::kMaxLines + 1);

// Writes the hex digits from the highest down, at least four of them: 0x3BE takes 4 digits and
// gives U+03BE, 0x1F600 takes 5 and gives U+1F600.
std::string CodePoint(char32_t ch) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "U+";
  const int digits = ch > 0xFFFFF ? 6 : ch > 0xFFFF ? 5 : 4;
  for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(ch >> (4 * i)) & 0xF]);
  return s;
}

namespace {

std::string Utf8(std::u32string_view s) {
  std::string out;
  for (char32_t ch : s) base::AppendUtf8(out, ch);
  return out;
}

// Why a character was replaced.
enum class Reason {
  kLacks,     // code page 437 has no such character
  kReserved,  // its code means something else in a stored line
  kGreek,     // a Greek letter in a Greek word, transliterated with it
  // Apart from kReserved because the messages word it differently, without the character's code.
  kTilde,
};

// What became of one character, wherever it stood.
struct Tally {
  Reason reason = Reason::kLacks;
  ReplacementKind kind = ReplacementKind::kShown;
  std::u32string shown;  // as it was shown first
  // Distinct places, plus one for each occurrence that has no place.
  int count = 0;
  uint32_t first = kNoOrigin;  // the first place the input names
  // Where it stood: a heading's text is the line, the section title and
  // maybe the label too, and counts once.
  std::unordered_set<uint32_t> places;
};

// Text in code page 437, each byte with the place it came from.
struct StoredText {
  std::string bytes;
  std::vector<uint32_t> origin;

  // Keeps the two in step: origin[k] belongs to bytes[k], and Cut relies on this when it looks up
  // the origin of the first byte it drops.
  void Put(uint8_t code, uint32_t from) {
    bytes.push_back(static_cast<char>(code));
    origin.push_back(from);
  }
};

// A Greek letter at s[i] whose word holds letters that code page 437 lacks.
bool InGreekWord(const std::u32string& s, std::size_t i) {
  // Accents and widening marks continue a word, so they do not split it into parts that would be
  // judged separately.
  const auto in_word = [](char32_t ch) {
    return IsGreekLetter(ch) || IsCombiningMark(ch) || ch == kWidening;
  };
  // Grows from i in both directions; the word is s[first] up to but not including s[end].
  std::size_t first = i, end = i + 1;
  while (first > 0 && in_word(s[first - 1])) --first;
  while (end < s.size() && in_word(s[end])) ++end;
  // One lacking letter decides for the whole word. If π can be stored and λ cannot, the π in πλ is
  // transliterated as well, so that the word does not mix two scripts.
  for (std::size_t k = first; k < end; ++k)
    if (IsGreekLetter(s[k]) && !ShownAsItIs(s[k])) return true;
  return false;
}

// "ZH" for a capital that begins a word before lowercase letters: "Zh".
std::u32string CasedForNext(std::u32string shown, char32_t next) {
  if (shown.size() < 2 || !IsLowercaseLetter(next)) return shown;
  // A replacement with anything but A to Z in it, such as a sign spelled with punctuation, is no
  // capital letter written out and stays as it is.
  for (char32_t c : shown)
    if (c < U'A' || c > U'Z') return shown;
  for (std::size_t k = 1; k < shown.size(); ++k) shown[k] = shown[k] - U'A' + U'a';
  return shown;
}

// Good for one Run: the tallies, messages and failure flag build up in the members and are not
// reset. The constructor's arguments are held by reference and have to outlive the object.
class Storer {
 public:
  Storer(const RenderedText& text, const InputText& input, const StoreOptions& options,
         Transliterator& transliterator)
      : text_(text), input_(input), options_(options), transliterator_(transliterator) {}

  StoreResult Run();

 private:
  // Sets failed_ for an error. Code that pushes to diagnostics_ itself, because it knows a line
  // but no origin, has to set failed_ on its own.
  void Add(uint32_t from, std::string message, bool warning, bool with_column = true) {
    const Place place = from == kNoOrigin ? Place{} : input_.PlaceOf(from);
    diagnostics_.push_back(
        {options_.file, place.line, with_column ? place.column : 0, std::move(message), warning});
    if (!warning) failed_ = true;
  }
  int LineOf(uint32_t from) const { return from == kNoOrigin ? 0 : input_.LineOf(from); }

  // The characters as stored; style switches kept or dropped. Replacements
  // are counted unless `quiet` (text that quire-bind made up).
  StoredText Convert(const RichText& text, bool keep_styles, bool quiet = false);
  void Count(char32_t ch, Reason reason, ReplacementKind kind, const std::u32string& shown,
             uint32_t from);
  void ReportReplacements();
  // A header string cut to its field, with a warning when that loses more
  // than blanks.
  std::string Cut(const StoredText& text, int capacity, std::string_view what);
  void StoreLines(ManuscriptContent& c);
  void StoreSections(ManuscriptContent& c);
  // False when a line is too long to be shown whole.
  bool CheckReach(const ManuscriptContent& c);
  void CheckWidths(const ManuscriptContent& c);
  void CheckMenuTitles(const ManuscriptContent& c, const std::vector<int>& title_lines);
  void DefaultInfo(ManuscriptContent& c);

  const RenderedText& text_;
  const InputText& input_;
  const StoreOptions& options_;
  Transliterator& transliterator_;
  std::vector<Diagnostic> diagnostics_;
  bool failed_ = false;
  // Keyed by the character after its accents were joined. The map's order also settles the order
  // of messages that name the same place, since the sort in Run is stable.
  std::map<char32_t, Tally> tallies_;
  // The views point at the string literals that Cut's callers pass; a view of a temporary string
  // would dangle here.
  std::set<std::pair<uint32_t, std::string_view>> cut_told_;  // where, and what was cut
  std::string replaced_;                                      // StoreResult::replaced
};

// The code lookup is dereferenced without a test, which holds because Convert picks kReserved only
// for a character that has a code.
std::string StandInReason(Reason reason, const std::string& named, char32_t ch) {
  switch (reason) {
    case Reason::kTilde: return "a tilde is the section mark of code page 437 text";
    case Reason::kLacks: return named + " has no form in code page 437";
    case Reason::kGreek: return named + " stands in a Greek word, which is transliterated";
    case Reason::kReserved:
      return named + " is code " + std::to_string(*base::UnicodeToCp437(ch)) +
             ", which a stored line reads as a control code";
  }
  return named;
}

// Takes each character down one path: style switch, widening mark, tab, refused control character,
// stored as it is, or replaced. A character that becomes several bytes gives them all its own
// origin, so a later cut in the middle of a replacement still finds its place.
StoredText Storer::Convert(const RichText& text, bool keep_styles, bool quiet) {
  StoredText out;
  ClassicStyleFold fold;
  const std::u32string& s = text.text;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t start = i;
    // The origins may be fewer than the characters; those beyond them count as having no place.
    const uint32_t from = i < text.origin.size() ? text.origin[i] : kNoOrigin;
    char32_t ch = s[i];
    // The section mark and the styles this store lacks show nothing here.
    if (IsStyleSwitch(ch)) {
      // The fold sees the switches even when styles are dropped, and may answer that nothing needs
      // to be written.
      const std::optional<uint8_t> code = fold.Next(StyleCodeOf(ch));
      if (keep_styles && code) out.Put(*code, from);
      continue;
    }
    if (ch == kWidening) continue;  // the replacement before it fills it
    // A tab kept as a tab (a source's \t) reads as the eight blanks a
    // classic line's tab byte stands for.
    if (ch == U'\t') {
      for (int k = 0; k < 8; ++k) out.Put(' ', from);
      continue;
    }
    // A tab is below 0x20 too, so it has to be dealt with before this test. The second range is
    // DEL and the C1 controls. In quiet text these characters drop out without a message.
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      if (!quiet) Add(from, "control character " + CodePoint(ch) + " is not allowed", false);
      continue;
    }
    // An accent written as a mark of its own after its letter.
    while (i + 1 < s.size() && IsCombiningMark(s[i + 1])) {
      // Joins marks one after another as long as a composed character exists: e followed by U+0301
      // can become é, stored at the place of the e. A mark that does not join ends the loop and is
      // handled as a character of its own in the next round.
      const char32_t joined = Compose(ch, s[i + 1]);
      if (joined == 0) break;
      ch = joined;
      ++i;
    }
    // Looks from start, not i, because i may already stand on a joined mark. The test is needed
    // only for a letter that could be stored as it is; the others are replaced anyway.
    const bool greek_word = IsGreekLetter(ch) && ShownAsItIs(ch) && InGreekWord(s, start);
    if (ShownAsItIs(ch) && !greek_word) {
      out.Put(*base::UnicodeToCp437(ch), from);
      continue;
    }
    const Replacement& r = transliterator_.Replace(ch);
    // Looks past the widening marks to the next real character, which decides the case: ZH, a
    // widening mark and then a lowercase letter still give Zh.
    std::size_t next = i + 1;
    while (next < s.size() && s[next] == kWidening) ++next;
    const std::u32string shown = CasedForNext(r.text, next < s.size() ? s[next] : 0);
    if (!quiet) {
      const std::optional<uint8_t> code = base::UnicodeToCp437(ch);
      // The order matters. A tilde and a Greek letter caught by its word both have a code in the
      // code page, so they have to be picked out before the test for a code, which would call them
      // reserved.
      const Reason reason = ch == U'~'   ? Reason::kTilde
                            : greek_word ? Reason::kGreek
                            : code       ? Reason::kReserved
                                         : Reason::kLacks;
      Count(ch, reason, r.kind, shown, from);
    }
    // Replacement texts have to consist of characters that code page 437 has, since the lookup is
    // not tested. CasedForNext keeps to this, as it changes only ASCII capitals.
    for (char32_t c : shown) out.Put(*base::UnicodeToCp437(c), from);
  }
  return out;
}

void Storer::Count(char32_t ch, Reason reason, ReplacementKind kind, const std::u32string& shown,
                   uint32_t from) {
  Tally& t = tallies_[ch];
  // A place seen before adds nothing. Occurrences without a place cannot be told apart and are
  // counted one by one.
  if (from != kNoOrigin && !t.places.insert(from).second) return;
  // The first occurrence fixes how the message describes the character. If it was shown as Zh and
  // a later one as ZH, the message says Zh with the count of both.
  if (t.count++ == 0) {
    t.reason = reason;
    t.kind = kind;
    t.shown = shown;
  }
  // Stays open until an occurrence has a place: a character met first in a label without origins
  // and then in a line is reported at the line.
  if (t.first == kNoOrigin) t.first = from;
}

// Gives one message for each distinct character, a warning or with --strict an error, and picks
// the reason that StoreResult::replaced hands back.
void Storer::ReportReplacements() {
  uint32_t first_replaced = kNoOrigin;
  for (const auto& [ch, t] : tallies_) {
    // A blank or left-out character would be invisible in the message, so it is named in words
    // instead of being printed.
    const bool visible = t.kind != ReplacementKind::kBlank && t.kind != ReplacementKind::kLeftOut;
    const std::string named = visible ? Utf8(std::u32string(1, ch)) + " (" + CodePoint(ch) + ")"
                                      : CodePoint(ch) + " " + CharacterName(ch);
    // The map runs in code point order, so the earliest character has to be found by comparing
    // origins: one at offset 40 takes over from one at offset 120.
    if (replaced_.empty() || t.first < first_replaced) {
      first_replaced = t.first;
      replaced_ = StandInReason(t.reason, named, ch);
    }
    std::string became;
    switch (t.kind) {
      case ReplacementKind::kShown: became = "shown as " + Utf8(t.shown); break;
      case ReplacementKind::kBlank: became = "shown as a blank"; break;
      case ReplacementKind::kLeftOut: became = "left out"; break;
      case ReplacementKind::kNoForm: became = "shown as ?"; break;
    }
    // Without --strict the replacement stands and these are warnings. The strict wording below
    // gives the reason first and then what would have been shown, and its false makes the run
    // fail.
    if (!options_.strict) {
      if (t.reason == Reason::kTilde) {
        Add(t.first, "a tilde cannot be shown by the reader: " + became + Times(t.count), true);
      } else if (t.kind == ReplacementKind::kNoForm) {
        Add(t.first, named + " has no form in code page 437: " + became + Times(t.count), true);
      } else {
        Add(t.first, named + " " + became + Times(t.count), true);
      }
      continue;
    }
    std::string why;
    switch (t.reason) {
      case Reason::kTilde: why = "a tilde cannot be shown by the reader"; break;
      case Reason::kLacks: why = named + " has no code page 437 form"; break;
      case Reason::kGreek: why = named + " stands in a Greek word, which is transliterated"; break;
      case Reason::kReserved:
        why = named + " is code " + std::to_string(*base::UnicodeToCp437(ch)) +
              ", which a stored line reads as a control code";
        break;
    }
    // A single occurrence gets no count; three read as "3 times; without --strict: ...".
    const std::string times = t.count == 1 ? "" : Grouped(t.count) + " times; ";
    Add(t.first, why + " (" + times + "without --strict: " + became + ")", false);
  }
}

// With a capacity of 40 and 45 bytes, origin[40] is the place of the first lost byte, and it is
// there that the warning points. Text that fits comes back whole, and losing nothing but blanks
// gives no warning.
std::string Storer::Cut(const StoredText& text, int capacity, std::string_view what) {
  const auto fits = static_cast<std::size_t>(capacity);
  if (text.bytes.size() <= fits) return text.bytes;
  // A text may title two places (the introduction takes the label, which is
  // often the first heading): its cut is told once.
  const bool told = !cut_told_.emplace(text.origin[fits], what).second;
  if (!told && text.bytes.find_first_not_of(' ', fits) != std::string::npos) {
    Add(text.origin[fits],
        std::string(what) + " is " + std::to_string(text.bytes.size()) +
            " characters long, at most " + std::to_string(capacity) + " fit: the rest is cut off",
        true);
  }
  return text.bytes.substr(0, fits);
}

// Fills c.lines and c.line_origin in step, one entry each for a line; the later checks use the
// same index for both.
void Storer::StoreLines(ManuscriptContent& c) {
  int previous_line = 0;
  for (std::size_t i = 0; i < text_.lines.size(); ++i) {
    StoredText line = Convert(text_.lines[i], true);
    uint32_t from = i < text_.line_origins.size() ? text_.line_origins[i] : kNoOrigin;
    for (std::size_t k = 0; from == kNoOrigin && k < line.origin.size(); ++k) from = line.origin[k];
    const int source_line = from == kNoOrigin ? previous_line : LineOf(from);
    c.lines.push_back(std::move(line.bytes));
    c.line_origin.push_back(source_line);
    previous_line = source_line;
  }
  // Lines that were counted but not kept still count against the limit.
  const std::size_t total = text_.lines.size() + text_.more_lines;
  const auto most = static_cast<std::size_t>(m::kMaxLines);
  if (total > most) {
    // Index kMaxLines, counted from 0, is the first line too many; if it was not kept, the message
    // names no line.
    diagnostics_.push_back({options_.file, most < c.line_origin.size() ? c.line_origin[most] : 0, 0,
                            "too many lines: the text has " +
                                Grouped(static_cast<long long>(total)) + " lines; a reader holds " +
                                Grouped(m::kMaxLines),
                            false});
    failed_ = true;
  }
}

// Needs the lines stored first, since it checks the sections against c.lines and takes places from
// c.line_origin. It stops at the first error, so one mistake does not bring a run of messages that
// follow from it.
void Storer::StoreSections(ManuscriptContent& c) {
  const std::vector<RenderedSection>& sections = text_.sections;
  std::size_t titled = 0;
  if (text_.title_count >= 0) {
    titled = std::min(sections.size(), static_cast<std::size_t>(text_.title_count));
  } else {
    // Without a stated count the titled part runs to the last section with a title: the titles A,
    // empty, C make 3, and the middle one is stored as an empty title.
    for (std::size_t k = 0; k < sections.size(); ++k)
      if (!sections[k].title.empty()) titled = k + 1;
  }
  const auto line_of_section = [&](std::size_t k) {
    const std::size_t first = sections[k].first_line;
    return first < c.line_origin.size() ? c.line_origin[first] : 0;
  };
  if (sections.size() > static_cast<std::size_t>(m::kMaxSections)) {
    diagnostics_.push_back({options_.file, line_of_section(m::kMaxSections), 0,
                            "too many sections: the text has " +
                                Grouped(static_cast<long long>(sections.size())) +
                                "; a reader holds " + Grouped(m::kMaxSections),
                            false});
    failed_ = true;
    return;
  }
  if (titled > static_cast<std::size_t>(m::kMaxTitles)) {
    diagnostics_.push_back({options_.file, line_of_section(m::kMaxTitles), 0,
                            "too many section titles: the text has " +
                                Grouped(static_cast<long long>(titled)) + "; a reader holds " +
                                Grouped(m::kMaxTitles),
                            false});
    failed_ = true;
    return;
  }
  std::vector<int> title_lines;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const RenderedSection& s = sections[k];
    // First lines count from 0, have to lie within the text and have to rise. With starts 0, 5, 5
    // the third is refused, and the message names the line of the second, which was left empty.
    if (s.first_line >= c.lines.size() || (k > 0 && s.first_line <= sections[k - 1].first_line)) {
      diagnostics_.push_back({options_.file, k > 0 ? line_of_section(k - 1) : 0, 0,
                              "a section has no lines: each holds at least one", false});
      failed_ = true;
      return;
    }
    // Can happen only when the text states its title count, since the count worked out above
    // reaches to the last title.
    if (k >= titled && !s.title.empty()) {
      Add(s.title.origin.empty() ? kNoOrigin : s.title.origin[0],
          "a titled section cannot follow an untitled one: titles belong to the first sections",
          false);
      return;
    }
    // Stored starts count from 1, so a section at the first line is stored as 1.
    c.section_starts.push_back(static_cast<uint16_t>(s.first_line + 1));
    if (k < titled) {
      c.titles.push_back(Cut(Convert(s.title, false), m::kTitleCapacity, "the section title"));
      const uint32_t from = s.title.origin.empty() ? kNoOrigin : s.title.origin[0];
      // One entry for each entry of c.titles, which CheckMenuTitles indexes alike. A title without
      // a place takes the line where its section starts.
      title_lines.push_back(from == kNoOrigin ? line_of_section(k) : LineOf(from));
    }
  }
  CheckMenuTitles(c, title_lines);
}

// The columns a stored line takes: every byte but the style switches.
int Width(const std::string& line) {
  // A line of 10 bytes with two style codes among them is 8 columns wide.
  return static_cast<int>(std::count_if(
      line.begin(), line.end(), [](char ch) { return !m::IsStyleCode(static_cast<uint8_t>(ch)); }));
}

// What the reader shows, prints and writes of a line is cut at 255
// characters with the margin: a longer line would lose its end in silence,
// so it is refused, whatever made it.
bool Storer::CheckReach(const ManuscriptContent& c) {
  // The margin counts against the limit: with a margin of 5 a line may have 250 characters, and
  // one of 251 is refused.
  const int room = m::kMaxPlainLine - c.left_margin;
  // An index past the last line stands for none found yet. The first long line is named and the
  // others are only counted, so there is one message however many there are.
  std::size_t first = c.lines.size();
  int first_width = 0, more = 0;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const int width = Width(c.lines[i]);
    if (width <= room) continue;
    if (first == c.lines.size()) {
      first = i;
      first_width = width;
    } else {
      ++more;
    }
  }
  if (first == c.lines.size()) return true;
  std::string message = "the line is " + Grouped(first_width) +
                        " characters long; the reader shows, prints and writes " +
                        std::to_string(room) + " of a line beside a margin of " +
                        std::to_string(c.left_margin) + ": break it into shorter lines";
  if (more > 0) {
    message += " (" + Grouped(more) + " more line" + (more == 1 ? " is" : "s are") + " too long)";
  }
  diagnostics_.push_back({options_.file, c.line_origin[first], 0, message, false});
  failed_ = true;
  return false;
}

// Only a warning, since the reader can scroll to the rest of such a line. If 75 columns fit and
// the lines take 80, 70 and 90, the message names the first with its 80 and adds one more line, up
// to 90 columns.
void Storer::CheckWidths(const ManuscriptContent& c) {
  const int room = m::kScreenColumns - c.left_margin;
  std::size_t first = c.lines.size();
  int first_width = 0, widest = 0, more = 0;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const int width = Width(c.lines[i]);
    if (width <= room) continue;
    widest = std::max(widest, width);
    if (first == c.lines.size()) {
      first = i;
      first_width = width;
    } else {
      ++more;
    }
  }
  if (first == c.lines.size()) return;
  std::string message = "the line is " + std::to_string(first_width) + " columns wide; " +
                        std::to_string(room) + " fit beside the left margin";
  if (more > 0) {
    message += " (" + Grouped(more) + " more line" + (more == 1 ? " is" : "s are") +
               " wider, up to " + std::to_string(widest) +
               " columns: the reader scrolls sideways to them)";
  }
  diagnostics_.push_back({options_.file, c.line_origin[first], 0, message, true});
}

// The reader cuts titles to what its menu layout for this many titles has
// room for, and its top bar then shows them cut too.
void Storer::CheckMenuTitles(const ManuscriptContent& c, const std::vector<int>& title_lines) {
  const int titles = static_cast<int>(c.titles.size());
  if (titles < 2) return;
  // The room depends on how many titles there are, so this check has to wait until the last title
  // is stored.
  const std::size_t fits = static_cast<std::size_t>(m::MenuTitleWidth(titles));
  std::size_t first = c.titles.size(), width_of_first = 0;
  int more = 0;
  for (std::size_t i = 0; i < c.titles.size(); ++i) {
    // For an empty or blank title the search gives npos, and adding 1 wraps it to 0, so its width
    // is 0.
    const std::size_t width = c.titles[i].find_last_not_of(' ') + 1;  // as the reader trims it
    if (width <= fits) continue;
    if (first == c.titles.size()) {
      first = i;
      width_of_first = width;
    } else {
      ++more;
    }
  }
  if (first == c.titles.size()) return;
  std::string message = "the title is " + std::to_string(width_of_first) +
                        " characters long; a menu of " + std::to_string(titles) + " titles in " +
                        std::to_string(m::MenuColumnCount(titles)) + " columns shows its first " +
                        std::to_string(fits);
  if (more > 0) {
    message +=
        " (and cuts " + Grouped(more) + " more title" + (more == 1 ? "" : "s") + " likewise)";
  }
  diagnostics_.push_back({options_.file, title_lines[first], 0, message, true});
}

// So that I never opens an empty box: what the text is and where it came
// from.
void Storer::DefaultInfo(ManuscriptContent& c) {
  // Converted quietly: the name is no part of the author's text, and by now the messages have been
  // merged and failed_ has been tested, so anything reported here would be lost.
  const RichText name = UnplacedText(options_.source_name);
  // Cuts without a warning, unlike Cut, for the same reason.
  const auto fit = [](std::string s) { return s.substr(0, m::kInfoCapacity); };
  // The bar label is in code page 437 already and must not be converted again; the name stands in
  // when there is none.
  c.info_lines.push_back(fit(c.bar_label.empty() ? Convert(name, false, true).bytes : c.bar_label));
  c.info_lines.emplace_back();
  c.info_lines.push_back(fit("Bound by quire-bind from " + Convert(name, false, true).bytes));
  c.info_lines.push_back(fit(LineCountText(c.lines.size(), c.section_starts.size())));
  c.info_lines.emplace_back();
  c.info_lines.emplace_back(kInfoClosing);
}

StoreResult Storer::Run() {
  ManuscriptContent c;
  c.left_margin = text_.left_margin;
  c.colour_scheme = text_.colour_scheme;
  c.menu_style = text_.menu_style;
  c.output_options = text_.output_options;
  c.packed = text_.packed;
  c.bar_label = Cut(Convert(text_.label, false), m::kLabelCapacity, "the bar label");
  if (text_.headings.size() > static_cast<std::size_t>(m::kMaxHeadings)) {
    // Too many headings are an error, but those within the limit are still converted below, so
    // that their own messages come out in the same run. The Info lines are treated alike.
    Add(text_.headings[m::kMaxHeadings].origin.empty() ? kNoOrigin
                                                       : text_.headings[m::kMaxHeadings].origin[0],
        "too many menu headings: at most 3", false);
  }
  const auto headings = std::min(text_.headings.size(), static_cast<std::size_t>(m::kMaxHeadings));
  for (std::size_t i = 0; i < headings; ++i) {
    c.headings.push_back(
        Cut(Convert(text_.headings[i], false), m::kTitleCapacity, "the menu heading"));
  }
  if (text_.info_lines.size() > static_cast<std::size_t>(m::kMaxInfoLines)) {
    const RichText& extra = text_.info_lines[m::kMaxInfoLines];
    Add(extra.origin.empty() ? kNoOrigin : extra.origin[0], "too many Info lines: at most 10",
        false);
  }
  const auto info = std::min(text_.info_lines.size(), static_cast<std::size_t>(m::kMaxInfoLines));
  for (std::size_t i = 0; i < info; ++i) {
    c.info_lines.push_back(
        Cut(Convert(text_.info_lines[i], false), m::kInfoCapacity, "the Info line"));
  }

  StoreLines(c);
  // Errors from reading count as well: they decide below whether an empty text needs a message and
  // whether content is handed over.
  const bool read_failed = std::any_of(text_.diagnostics.begin(), text_.diagnostics.end(),
                                       [](const Diagnostic& d) { return !d.warning; });
  if (c.lines.empty()) {
    // A text whose every line was refused has said why already.
    if (!read_failed) {
      diagnostics_.push_back({options_.file, 0, 0, "the manuscript has no lines", false});
    }
    failed_ = true;
  } else {
    StoreSections(c);
    // The wide lines' warning says the reader scrolls to them, which it
    // cannot for a line too long.
    if (CheckReach(c) && !options_.laid_out) CheckWidths(c);
  }
  // Has to come after the last conversion that is not quiet, or the counts would fall short.
  ReportReplacements();

  StoreResult result;
  result.replaced = replaced_;
  result.diagnostics = text_.diagnostics;
  failed_ = failed_ || read_failed;
  result.diagnostics.insert(result.diagnostics.end(), diagnostics_.begin(), diagnostics_.end());
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  if (failed_) return result;
  // Comes after the sections are stored because the box states the number of lines and sections.
  if (c.info_lines.empty()) DefaultInfo(c);
  result.content = std::move(c);
  return result;
}

}  // namespace

// One line and no sections give "1 line"; the part about sections is left out when there are none.
std::string LineCountText(std::size_t lines, std::size_t sections) {
  std::string counts = Grouped(static_cast<long long>(lines)) + (lines == 1 ? " line" : " lines");
  if (sections > 0)
    counts += " in " + Grouped(static_cast<long long>(sections)) +
              (sections == 1 ? " section" : " sections");
  return counts;
}

RichText UnplacedText(std::string_view utf8) {
  RichText text;
  // The loop has no step of its own: DecodeUtf8At moves i past the bytes it has read.
  for (std::size_t i = 0; i < utf8.size();) text.Append(base::DecodeUtf8At(utf8, i));
  return text;
}

StoreResult Store(const RenderedText& text, const InputText& input, const StoreOptions& options,
                  Transliterator& transliterator) {
  // A new Storer for each call, so that counts, told cuts and failure do not carry over; the
  // transliterator is the caller's and may serve several calls.
  return Storer(text, input, options, transliterator).Run();
}

}  // namespace quire::bind

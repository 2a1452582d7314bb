// Any bytes as either kind of image. As an unbounded image: the view opened
// over the bytes in place, every string and section, every line read
// through it, in its plain form, folded and searched as Find does and laid
// out in columns as the pane does, and the full check, which must pass
// exactly when the view opens, every line reads and no byte trails the
// image. An input that is one (by its signature) goes no further: the
// classic check refuses it, and a reader never hands it to the classic store.
//
// Otherwise as the embedded classic manuscript, after the classic check.
// The reader trusts its manuscript and
// validates nothing, so whatever the counts, offsets and lengths say, every
// read must stay inside the two blocks and nothing may crash: start-up, every
// line decoded, the pane at many column offsets and positions, the bars, the
// section menu, the Info box, a global search and its repeat, the file lines
// and the printed stream.
//
// The input is the image (header then text), padded to its full size: the
// header with zeros, which choose nothing the manuscript says, the text area
// with carriage returns, so that a line ends at the latest where the input's
// bytes end. Only a whole text area without a carriage return runs a line
// to the end of the block. The length also picks the display (25, 43 or 50
// rows, colour or monochrome) and which of the passes over every line runs
// besides PlainLine (the file lines in one of the two encodings, the
// search, or the prints).
//
// The work of an input is bounded by what it holds. A line begins inside
// the text bytes and takes its stored bytes and a carriage return there, so
// the input holds only so many lines, however many the header claims and
// wherever its index points (16 800 lines all pointing at the same 255
// characters would cost every pass over the lines four million of them).
// The reader runs on the manuscript cut to the lines it holds, which is all
// of a bound manuscript's. A header that claims more is then taken at its
// word by a second reader, over a text area of empty lines, for what
// depends on the count alone: start-up, the pane and the bars at the
// claimed end, and the moves there.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/reader.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "console/console.h"
#include "console/testing/headless_terminal.h"
#include "dialogs/section_menu.h"
#include "fuzz_support.h"
#include "manuscript/image_writer.h"
#include "manuscript/line_decoder.h"
#include "manuscript/manuscript.h"
#include "manuscript/sections.h"
#include "manuscript/unbounded.h"
#include "output/send_to_file.h"
#include "search/folded_line.h"
#include "viewer/unbounded_line.h"

namespace {

using namespace quire;
using console::Extended;
using console::Plain;

// Runs one command of the reader with its answers queued, then drops any
// answer it did not take. A command that wants more keys than it was given
// ends by InputEnded, as the real one does when the terminal goes away.
template <typename Keys>
void Command(app::Reader& reader, console::Console& console, fuzz::CheckingTerminal& terminal,
             console::Key key, const Keys& answers) {
  for (const console::Key& k : answers) terminal.Push(k);
  try {
    reader.HandleKey(key);
    // A command that ran to its end leaves nothing open.
    fuzz::Require(console.PopupDepth() == 0, "a pop-up left open");
  } catch (const console::InputEnded&) {
  }
  while (terminal.pending_keys() > 0) console.ReadKeyCode();
  fuzz::CheckScreens(console, terminal);
}

void Command(app::Reader& reader, console::Console& console, fuzz::CheckingTerminal& terminal,
             console::Key key) {
  Command(reader, console, terminal, key, std::array<console::Key, 0>{});
}

// The text typed at the Find prompt: a few printable characters from the
// last line, so that a search can succeed far down the manuscript.
std::string SearchTextFor(const manuscript::Manuscript& m) {
  const std::string last = manuscript::PlainLine(m, m.LineCount(), false);
  std::string text;
  for (char c : last) {
    if (console::Console::IsFieldChar(static_cast<uint8_t>(c)) && c != ' ') text.push_back(c);
    if (text.size() == 3) break;
  }
  return text.empty() ? std::string("E") : text;
}

manuscript::Manuscript ManuscriptOver(std::vector<uint8_t>& header,
                                      const std::vector<uint8_t>& text) {
  return manuscript::Manuscript(
      std::span<uint8_t, manuscript::kHeaderSize>(header.data(), manuscript::kHeaderSize),
      std::span<const uint8_t, manuscript::kTextSize>(text.data(), manuscript::kTextSize));
}

// How many lines, from the first, the input's `text_bytes` hold: each line
// begins inside them and takes its stored bytes and a carriage return (the
// last one's may be the padding's), within the index. At least one when
// there are any. The scan stops at the first line that is not held, so it
// costs no more than the lines it counts.
int LinesHeld(const manuscript::Manuscript& m, std::size_t text_bytes) {
  const int count = std::min<int>(m.LineCount(), manuscript::kMaxLines);
  std::size_t used = 0;
  int n = 0;
  while (n < count) {
    used += m.LineBytes(n + 1).size() + 1;
    if (n > 0 && (m.LineIndex(n + 1) >= text_bytes || used > text_bytes + 1)) break;
    ++n;
  }
  return n;
}

void SetLineCount(std::vector<uint8_t>& header, int count) {
  header[manuscript::offset::kLineCount] = static_cast<uint8_t>(count & 0xFF);
  header[manuscript::offset::kLineCount + 1] = static_cast<uint8_t>(count >> 8);
}

// The reader changes three things in the header and nothing else: the
// colour scheme, the menu style and the titles.
void RequireHeaderKept(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  namespace at = manuscript::offset;
  constexpr std::size_t kTitlesEnd = at::kSectionTitles + 41 * manuscript::kMaxTitles;
  static_assert(at::kColourScheme < at::kMenuStyle && at::kMenuStyle < at::kSectionTitles);
  const auto same = [&](std::size_t first, std::size_t end) {
    return std::memcmp(before.data() + first, after.data() + first, end - first) == 0;
  };
  if (!same(0, at::kColourScheme) || !same(at::kColourScheme + 1, at::kMenuStyle) ||
      !same(at::kMenuStyle + 1, at::kSectionTitles) || !same(kTitlesEnd, manuscript::kHeaderSize)) {
    fuzz::Fail("a header byte changed outside the scheme, style and titles");
  }
}

// Start-up, with Esc for the section menu it opens when there are titles.
void StartReader(app::Reader& reader, console::Console& console, fuzz::CheckingTerminal& terminal) {
  terminal.Push(Plain(console::kEsc));
  try {
    reader.StartUp(std::nullopt);
  } catch (const console::InputEnded&) {
  }
  while (terminal.pending_keys() > 0) console.ReadKeyCode();
  fuzz::CheckScreens(console, terminal);
}

// The pane at the given column offsets, at the top and 20 lines before the
// end, with the bars (which do not move sideways); then back at the top,
// unscrolled.
void ShowPane(viewer::Viewer& viewer, console::Console& console, fuzz::CheckingTerminal& terminal,
              std::initializer_list<uint8_t> offsets) {
  const int line_count = viewer.view().LineCount;
  const uint16_t positions[] = {1, static_cast<uint16_t>(line_count > 20 ? line_count - 20 : 1)};
  for (const uint16_t line : positions) {
    viewer.MoveTo(line);
    for (const uint8_t offset : offsets) {
      viewer.view().ColumnOffset = offset;
      viewer.RedrawText();
    }
    viewer.DrawBars();
    viewer.DrawPosition();
  }
  viewer.view().ColumnOffset = 0;
  viewer.MoveTo(1);
  fuzz::CheckScreens(console, terminal);
}

// Moves through the key loop: down, to the end and back, sideways.
constexpr console::Key kMoves[] = {
    Extended(console::kDown), Extended(console::kPgDn),     Extended(console::kEnd),
    Extended(console::kUp),   Extended(console::kPgUp),     Extended(console::kRight),
    Plain(console::kTab),     Extended(console::kShiftTab), Extended(console::kLeft),
    Extended(console::kAltC), Extended(console::kHome)};
// The moves whose bounds are the line count's.
constexpr console::Key kUpAndDown[] = {Extended(console::kDown), Extended(console::kPgDn),
                                       Extended(console::kEnd),  Extended(console::kUp),
                                       Extended(console::kPgUp), Extended(console::kHome)};

template <std::size_t N>
void Move(app::Reader& reader, console::Console& console, fuzz::CheckingTerminal& terminal,
          const console::Key (&keys)[N]) {
  for (const console::Key key : keys) Command(reader, console, terminal, key);
}

// The header taken at its word, over empty lines: every count, start and
// offset as it says, at the cost of the screen alone.
void ReadClaimedLines(std::vector<uint8_t> header, int rows, bool colour) {
  const std::vector<uint8_t> before = header;
  const std::vector<uint8_t> text(manuscript::kTextSize, manuscript::kCarriageReturn);
  manuscript::Manuscript m = ManuscriptOver(header, text);
  fuzz::CheckingTerminal terminal(rows, colour, colour);
  console::Console console(terminal);
  fuzz::MemoryPrinter printer;
  app::Reader reader(console, m, printer);
  StartReader(reader, console, terminal);
  // Empty lines look the same at every column offset.
  ShowPane(reader.viewer(), console, terminal, {0});
  Move(reader, console, terminal, kUpAndDown);
  reader.ShutDown();
  fuzz::CheckScreens(console, terminal);
  RequireHeaderKept(before, header);
}

// Every string and section of an open unbounded image, inside the bytes.
void ReadUnboundedHeader(const manuscript::UnboundedManuscript& m, std::span<const uint8_t> bytes) {
  const auto inside = [&](std::string_view s) {
    const auto* at = reinterpret_cast<const uint8_t*>(s.data());
    fuzz::Require(s.empty() || (at >= bytes.data() && s.size() <= bytes.size() &&
                                at - bytes.data() <= std::ptrdiff_t(bytes.size() - s.size())),
                  "an unbounded string outside the image");
  };
  inside(m.BarLabel());
  for (uint64_t i = 0; i <= m.HeadingCount() + 1; ++i) inside(m.MenuHeading(i));
  for (uint64_t i = 0; i <= m.InfoCount() + 1; ++i) inside(m.InfoLine(i));
  uint64_t previous = 0;
  for (uint64_t k = 1; k <= m.SectionCount(); ++k) {
    const manuscript::UnboundedSection s = m.Section(k);
    inside(s.Title);
    fuzz::Require(s.FirstLine > previous && s.FirstLine <= m.LineCount() && s.Level >= 1 &&
                      s.Level <= manuscript::unbounded::kMaxLevel,
                  "an unbounded section the view should have refused");
    previous = s.FirstLine;
  }
  fuzz::Require(m.Section(0).FirstLine == 0 && m.Section(m.SectionCount() + 1).FirstLine == 0,
                "a section outside the table");
}

// A line of an unbounded image as the search and the pane take it: its
// fold is that of its plain text; a stretch of that text is found at or
// before where it stands; the cells of the whole plain text lie inside the
// line's columns.
void SearchAndLayOut(search::FoldedLineMatcher& matcher, std::string_view line,
                     const std::string& plain) {
  fuzz::Require(matcher.Fold(line) == base::CaseFold(plain), "a line folded unlike its plain text");
  std::size_t from = plain.size() / 3;
  while (from > 0 && (static_cast<uint8_t>(plain[from]) & 0xC0) == 0x80) --from;
  if (from < plain.size()) {
    std::size_t to = from;
    for (int k = 0; k < 3 && to < plain.size(); ++k) base::DecodeUtf8At(plain, to);
    matcher.SetText(std::string_view(plain).substr(from, to - from));
    const std::optional<search::PlainRange> found = matcher.Find(line);
    fuzz::Require(found && found->first <= from && found->first + found->length <= plain.size(),
                  "a stretch of a line not found in it");
  }
  const int64_t columns = viewer::UnboundedLineColumns(line);
  if (const auto cells = viewer::UnboundedPlainColumns(line, 0, plain.size())) {
    fuzz::Require(cells->first >= 0 && cells->last < columns, "cells outside the line");
  }
}

// The bytes as an unbounded image. Lines are read, in order, until they
// have taken a few times the input: an index whose entries go back and
// forth makes each line up to the whole text, which the reader, reading
// the lines it shows, never meets in bulk; the full check reads the index
// first and stays within the text.
void ReadUnbounded(std::span<const uint8_t> bytes) {
  std::string error;
  const std::optional<manuscript::UnboundedManuscript> m =
      manuscript::UnboundedManuscript::Open(bytes, error);
  const std::optional<std::string> full = manuscript::ValidateUnboundedImage(bytes);
  if (!m) {
    fuzz::Require(!error.empty() && full == error, "the view and the full check disagree");
    return;
  }
  fuzz::Require(m->image().data() == bytes.data() && m->image().size() <= bytes.size(),
                "the view over other bytes than the image's");
  ReadUnboundedHeader(*m, bytes);
  std::size_t budget = 8 * bytes.size() + 4096;
  bool every_line = true;
  std::string plain;
  search::FoldedLineMatcher matcher;
  for (uint64_t n = 0; n <= m->LineCount() + 1; ++n) {
    const std::optional<std::string_view> line = m->Line(n);
    const bool is_line = n >= 1 && n <= m->LineCount();
    if (!line) {
      fuzz::Require(!m->LineFault(n).empty(), "a line refused without a message");
      every_line = every_line && !is_line;
      fuzz::Require(!manuscript::PlainLine(*m, n, true, plain) && plain.empty(),
                    "a refused line in plain text");
      continue;
    }
    fuzz::Require(is_line, "a line read outside 1..LineCount");
    const auto* at = reinterpret_cast<const uint8_t*>(line->data());
    fuzz::Require(
        at >= m->image().data() && at + line->size() <= m->image().data() + m->image().size(),
        "a line outside the image");
    fuzz::Require(manuscript::PlainLine(*m, n, false, plain) && plain.size() <= 8 * line->size(),
                  "a line read but not its plain text");
    SearchAndLayOut(matcher, *line, plain);
    if (line->size() >= budget) return;  // the work of the input is spent
    budget -= line->size();
  }
  fuzz::Require(full.has_value() == !(every_line && m->image().size() == bytes.size()),
                "the full check and the lines read disagree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  ReadUnbounded(input);

  // The two blocks in allocations of their own, so that a read or write
  // past either one's end is caught, not just past the image's.
  std::vector<uint8_t> image(manuscript::kImageSize, 0);
  std::fill(image.begin() + manuscript::kHeaderSize, image.end(), manuscript::kCarriageReturn);
  std::memcpy(image.data(), data, std::min(size, image.size()));
  const std::optional<std::string> classic_fault = manuscript::ValidateImage(image);
  fuzz::Require(!classic_fault || !classic_fault->empty(), "a classic refusal without a message");
  if (manuscript::IsUnboundedImage(input)) {
    fuzz::Require(classic_fault.has_value(), "the classic check took an unbounded image");
    return 0;
  }
  const std::vector<uint8_t> claimed(image.begin(), image.begin() + manuscript::kHeaderSize);
  const std::vector<uint8_t> text(image.begin() + manuscript::kHeaderSize, image.end());

  constexpr int kRows[] = {25, 43, 50};
  const int rows = kRows[size % 3];
  const bool colour = (size / 3) % 2 == 0;
  enum class Pass { FileCp437, FileUtf8, Search, Print };
  const Pass pass = static_cast<Pass>((size / 6) % 4);

  std::vector<uint8_t> header = claimed;
  manuscript::Manuscript m = ManuscriptOver(header, text);
  const int claimed_lines = m.LineCount();
  const std::size_t text_bytes =
      size > manuscript::kHeaderSize ? size - manuscript::kHeaderSize : 0;
  const int held = LinesHeld(m, text_bytes);
  if (held < claimed_lines) SetLineCount(header, held);  // m reads the header as it is now
  const std::vector<uint8_t> before = header;

  fuzz::CheckingTerminal terminal(rows, colour, colour);
  console::Console console(terminal);
  fuzz::MemoryPrinter printer;
  app::Reader reader(console, m, printer);

  StartReader(reader, console, terminal);

  // Every line with its style codes, and its line in a file.
  const int line_count = m.LineCount();
  std::string plain, file_line;
  for (int n = 0; n <= line_count + 1; ++n) {
    manuscript::PlainLine(m, n, true, plain);
    fuzz::Require(plain.size() <= manuscript::kMaxPlainLine, "a decoded line above 255 characters");
    if (pass == Pass::FileCp437 || pass == Pass::FileUtf8) {
      file_line.clear();
      output::AppendFileLine(
          reader.viewer().state().MarginString, plain,
          pass == Pass::FileCp437 ? output::TextEncoding::kCp437 : output::TextEncoding::kUtf8,
          file_line);
    }
  }
  // Starts out of order make odd ranges, which is the manuscript's business;
  // finding them must still read only the table.
  for (int n = 0; n <= line_count + 1; n += 97) {
    manuscript::SectionRange(m, static_cast<uint16_t>(n));
  }

  viewer::Viewer& viewer = reader.viewer();
  ShowPane(viewer, console, terminal, {1, 79, 193});
  Move(reader, console, terminal, kMoves);

  // The section menu's layout and moves, and the menu itself.
  const int titles = std::min<int>(m.TitleCount(), manuscript::kMaxTitles);
  if (titles > 0) {
    const dialogs::MenuLayout layout =
        dialogs::ComputeMenuLayout(titles, viewer.state().TitleWidth, viewer.view().ScreenRows);
    for (int k = 1; k <= titles; ++k) {
      const int left = dialogs::MenuLeft(layout, titles, k);
      const int right = dialogs::MenuRight(layout, titles, k);
      fuzz::Require(left >= 1 && left <= titles && right >= 1 && right <= titles,
                    "a menu move off the entries");
    }
    std::vector<dialogs::MenuEntry> entries;
    for (int k = 1; k <= titles; ++k) entries.push_back(dialogs::Cp437MenuEntry(m.SectionTitle(k)));
    const int best = dialogs::BestPrefixMatch(entries, "TH", 1);
    fuzz::Require(best >= 1 && best <= titles, "a prefix match off the entries");
  }
  Command(reader, console, terminal, Plain('M'),
          std::array{Extended(console::kDown), Extended(console::kRight), Plain('T'), Plain('h'),
                     Plain(console::kBackspace), Extended(console::kEnd), Plain(console::kEnter)});
  Command(reader, console, terminal, Plain('I'), std::array{Plain(console::kEsc)});

  // A global search, then its repeat.
  if (pass == Pass::Search) {
    std::vector<console::Key> find;
    for (char c : SearchTextFor(m)) find.push_back(Plain(static_cast<uint8_t>(c)));
    find.push_back(Plain(console::kEnter));
    find.push_back(Plain('G'));
    Command(reader, console, terminal, Plain('F'), find);
    Command(reader, console, terminal, Plain('R'));
  }

  // The whole manuscript printed for one printer family, and a section for
  // the other with pauses. Called directly, so a header that offers no
  // printing still has its stream made.
  const auto print = [&](std::initializer_list<console::Key> answers) {
    for (const console::Key& k : answers) terminal.Push(k);
    try {
      reader.printing().PrintText();
    } catch (const console::InputEnded&) {
    }
    while (terminal.pending_keys() > 0) console.ReadKeyCode();
    fuzz::Require(!printer.in_job(), "a print job left open");
    fuzz::CheckScreens(console, terminal);
  };
  if (pass == Pass::Print) {
    print({Plain('E'), Plain('W'), Plain(console::kEnter), Plain('N')});
    print({Plain('H'), Plain('S'), Plain('1'), Plain('3'), Plain(console::kEnter), Plain('Y'),
           Plain('Y'), Plain(console::kEsc)});
  }

  reader.ShutDown();
  fuzz::CheckScreens(console, terminal);
  RequireHeaderKept(before, header);

  if (held < claimed_lines) ReadClaimedLines(claimed, rows, colour);
  return 0;
}

/*
 * Asks for a text and a range, scans the range line by line up to the first match, and moves the
 * view there with the match highlighted. Find stores text and range in state_; RepeatFind runs the
 * scan on them again from the line after the last match. The scan has two forms: classic lines
 * against an upper-cased pattern, or UTF-8 lines through the folding matcher. Both poll the
 * keyboard and show progress by way of ScanGoesOn.
 */
#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "manuscript/line_decoder.h"
#include "manuscript/unbounded_checks.h"
#include "search/find_substring.h"

namespace quire::search {

namespace {

constexpr int kProgressInterval = 80;  // lines between keyboard polls
constexpr int kMessageMilliseconds = 1500;
constexpr int kMatchRow = 12;                             // a match stands on this row when it can
constexpr std::size_t kPollBytes = std::size_t{1} << 20;  // at most between keyboard polls

// Folds byte for byte, so positions found in the folded line are also positions in the plain line.
void UpperCaseInPlace(char* s, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    s[i] = static_cast<char>(console::FoldCase(static_cast<uint8_t>(s[i])));
  }
}

// The section `line` is in, as the classic SectionRange takes it: the
// first section for a line before it, the whole text without sections.
WideLineRange UnboundedSectionRange(const manuscript::UnboundedManuscript& m, int64_t line) {
  const auto lines = static_cast<int64_t>(m.LineCount());
  if (m.SectionCount() == 0) return {1, lines};
  const uint64_t k = std::max<uint64_t>(viewer::UnboundedSectionAt(m, line), 1);
  const auto start = static_cast<int64_t>(m.Section(k).FirstLine);
  return {start,
          k < m.SectionCount() ? static_cast<int64_t>(m.Section(k + 1).FirstLine) - 1 : lines};
}

}  // namespace

Search::Search(viewer::Viewer& viewer, dialogs::Prompts& prompts)
    : viewer_(viewer), prompts_(prompts), console_(viewer.console()) {}

void Search::Find() {
  // An unbounded manuscript's lines are UTF-8, and so is what is typed to
  // find in them: any character of its text.
  const std::string text =
      viewer_.unbounded()
          ? prompts_.PromptUtf8Line("Text to find: ", state_.SearchText, kMaxSearchText)
          : prompts_.PromptLine("Text to find: ", state_.SearchText, kMaxSearchText);
  if (prompts_.PromptExitKey() == dialogs::kCancelled) {
    viewer_.DrawBars();
    return;
  }
  state_.SearchText = text;
  // Only the classic scan reads the pattern; the unbounded one folds SearchText itself.
  state_.SearchPattern = console::Console::UpperCase(text);

  const uint8_t answer = prompts_.AskChoice(
      state_.GlobalSearch ? " <G>lobal or <L>ocal search? G " : " <G>lobal or <L>ocal search? L ",
      {console::kEnter, console::kEsc, 'G', 'L'});
  // Enter changes nothing and so keeps the last choice. Esc only marks the exit key here; the
  // search ends further down, once text and range are stored.
  if (answer == console::kEsc) prompts_.SetPromptExitKey(dialogs::kCancelled);
  if (answer == 'G') state_.GlobalSearch = true;
  if (answer == 'L') state_.GlobalSearch = false;
  prompts_.ResetOutputAttr();
  viewer_.DrawBars();

  const viewer::ViewState& v = viewer_.view();
  if (const manuscript::UnboundedManuscript* m = viewer_.unbounded()) {
    state_.unbounded_range = state_.GlobalSearch ? WideLineRange{1, v.LineCount}
                                                 : UnboundedSectionRange(*m, v.CurrentLine);
  } else {
    state_.range =
        state_.GlobalSearch
            ? manuscript::LineRange{1, static_cast<uint16_t>(v.LineCount)}
            // The classic store's lines, which its 16-bit numbers hold.
            : manuscript::SectionRange(viewer_.manuscript(), static_cast<uint16_t>(v.CurrentLine));
  }
  if (prompts_.PromptExitKey() == dialogs::kCancelled) {
    viewer_.DrawBars();
    return;
  }
  state_.RepeatMode = false;
  RunSearch();
}

void Search::RepeatFind() {
  state_.RepeatMode = true;
  RunSearch();
  state_.RepeatMode = false;
}

// The screen is presented before the new figure is written, so what appears is the figure of the
// poll before. A waiting key other than plain Esc is read and dropped.
bool Search::ScanGoesOn(ProgressPacer& pacer, int64_t line, int64_t first, int64_t last) {
  if (pacer.Due()) console_.Present();
  if (console_.KeyWaiting()) {
    const uint8_t key = console_.ReadKeyCode();
    if (key == console::kEsc && !console_.ExtendedKey()) {
      viewer_.DrawBars();
      viewer_.RedrawText();
      return false;
    }
  }
  const double share =
      static_cast<double>(line - first) / static_cast<double>(last - first + 1) * 100.0;
  char figure[8];
  std::snprintf(figure, sizeof figure, "%3ld%%", std::lround(share));
  console_.PutString(13, viewer_.view().ScreenRows, viewer_.palette().PromptColour, figure);
  return true;
}

void Search::RunSearch() {
  if (const manuscript::UnboundedManuscript* m = viewer_.unbounded()) {
    return RunUnboundedSearch(*m);
  }
  prompts_.SetPromptExitKey(0);
  const viewer::Palette& palette = viewer_.palette();
  const int rows = viewer_.view().ScreenRows;
  viewer_.ClearBottomRow(palette.PromptColour);
  console_.PutString(1, rows, palette.PromptColour, " Searching (    ) ");

  // Held as int so that the counter can pass a last line of 65535 and end the loop; 16 bits would
  // wrap to 0.
  const int first = state_.range.FirstLine;
  const int last = state_.range.LastLine;
  // After a match on the last line the resume line lies past the range, so a repeat reads nothing
  // and reports no success.
  int line = state_.RepeatMode && state_.ResumeLine ? static_cast<int>(*state_.ResumeLine) : first;
  int match_line = 0, match_position = 0;
  const manuscript::Manuscript& m = viewer_.manuscript();
  const SubstringFinder finder(state_.SearchPattern);
  ProgressPacer pacer(clock_);
  for (; line <= last; ++line) {
    if (line % kProgressInterval == 0 && !ScanGoesOn(pacer, line, first, last)) return;
    const std::size_t length = manuscript::PlainLine(m, line, /*keep_styles=*/false, line_);
    UpperCaseInPlace(line_.data(), length);
    const int p = finder.Find(std::string_view(line_.data(), length));
    if (p > 0) {
      match_line = line;
      match_position = p;
      break;
    }
  }

  if (match_line == 0) {
    ShowUnsuccessful();
  } else {
    // The next repeat skips the rest of this line: a second match in it is not visited.
    state_.ResumeLine = match_line + 1;
    viewer::ViewState& v = viewer_.view();
    const auto found_line = static_cast<uint16_t>(match_line);
    const int length = static_cast<int>(state_.SearchText.size());
    // The view is not clamped at the end: rows past the last line stay blank.
    viewer_.MoveTo(match_line <= kMatchRow - 2 ? 1 : static_cast<uint16_t>(match_line - 10));
    // A match off the columns shown would be found and yet not seen.
    viewer_.ScrollToShowPlainRange(found_line, match_position - 1, length);
    // MoveTo and the sideways scroll change only the view's state, so the redraw must follow them,
    // and the highlight must follow the redraw, which would paint over it.
    viewer_.RedrawText();
    viewer_.HighlightPlainRange(found_line, static_cast<uint8_t>(match_line - v.TopLine + 1),
                                match_position - 1, length, palette.FoundColour);
  }
  viewer_.DrawBars();
}

void Search::RunUnboundedSearch(const manuscript::UnboundedManuscript& m) {
  prompts_.SetPromptExitKey(0);
  const viewer::Palette& palette = viewer_.palette();
  viewer_.ClearBottomRow(palette.PromptColour);
  console_.PutString(1, viewer_.view().ScreenRows, palette.PromptColour, " Searching (    ) ");

  const int64_t first = state_.unbounded_range.FirstLine;
  const int64_t last = state_.unbounded_range.LastLine;
  int64_t line = state_.RepeatMode && state_.ResumeLine ? *state_.ResumeLine : first;
  matcher_.SetText(state_.SearchText);
  std::optional<PlainRange> match;
  ProgressPacer pacer(clock_);
  std::size_t unpolled = 0;  // bytes read since the keyboard was last polled
  for (; line <= last; ++line) {
    // An unbounded line may be long: the keyboard is polled by bytes too.
    if (line % kProgressInterval == 0 || unpolled >= kPollBytes) {
      if (!ScanGoesOn(pacer, line, first, last)) {
        matcher_.ReleaseRoom();
        return;
      }
      unpolled = 0;
    }
    // The line's bytes are checked here, after the fold, which tells a line
    // of printable ASCII (nearly every line of a Latin text) at no cost.
    const std::optional<std::string_view> bytes = m.IndexedLine(static_cast<uint64_t>(line));
    if (!bytes) throw viewer::DamagedLine{m.LineFault(static_cast<uint64_t>(line))};
    // Lines of 600,000 bytes bring the total to 1,200,000 after two, past kPollBytes, so the
    // keyboard is polled before the third.
    unpolled += bytes->size();
    match = matcher_.Find(*bytes);
    if (!matcher_.LastWasPrintableAscii() && manuscript::unbounded::LineBytesFault(*bytes)) {
      throw viewer::DamagedLine{m.LineFault(static_cast<uint64_t>(line))};
    }
    // Tested after the byte check, so a match in a damaged line throws rather than being shown.
    if (match) break;
  }
  // The match holds offsets into the plain text, not a view of the folded line, so it outlives the
  // release.
  matcher_.ReleaseRoom();
  if (match) {
    ShowUnboundedMatch(line, *match);
  } else {
    ShowUnsuccessful();
  }
  viewer_.DrawBars();
}

void Search::ShowUnboundedMatch(int64_t line, PlainRange match) {
  state_.ResumeLine = line + 1;
  viewer_.MoveTo(line <= kMatchRow - 2 ? 1 : line - 10);
  viewer_.ScrollToShowUnboundedRange(line, match.first, match.length);
  viewer_.RedrawText();
  viewer_.HighlightUnboundedRange(line, static_cast<uint8_t>(line - viewer_.view().TopLine + 1),
                                  match.first, match.length, viewer_.palette().FoundColour);
}

// ResumeLine is left as it was, so another repeat starts from the same line again.
void Search::ShowUnsuccessful() {
  const char* message = state_.RepeatMode
                            ? (state_.GlobalSearch ? "- Repeat (global) search unsuccessful -"
                                                   : "- Repeat (local) search unsuccessful -")
                            : (state_.GlobalSearch ? "- Global search unsuccessful -"
                                                   : "- Local search unsuccessful -");
  viewer_.ClearBottomRow();
  console_.CentreColoured(1, console::kColumns, viewer_.view().ScreenRows, 14, 0, message);
  console_.HoldScreen(kMessageMilliseconds);
}

}  // namespace quire::search

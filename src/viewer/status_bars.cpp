// The top bar (label, section title, Info and Menu hints) and the bottom bar
// (line counter, percentage, the keys on offer), and the notice that names
// a colour scheme just chosen.

#include <cmath>
#include <cstdio>
#include <string>

#include "viewer/viewer.h"

namespace quire::viewer {

namespace {

constexpr char kUpArrow = 24;
constexpr char kDownArrow = 25;
constexpr char kSectionSign = 21;

// The output commands on the bottom bar, by OutputOptions, each 19 columns.
std::string OutputCommandsText(uint8_t options) {
  std::string s;
  switch (options) {
    case 1: s = "<P>rint, "; break;
    case 2: s = "<T>o file,"; break;
    case 3: s = "<P>rint, <T>o file,"; break;
    default: break;
  }
  s.resize(19, ' ');
  return s;
}

}  // namespace

void Viewer::DrawBars() {
  const uint8_t bar = state_.palette.BarColour;
  std::string top = manuscript_.BarLabel();
  top.resize(64, ' ');
  top += manuscript_.TitleCount() >= 1 ? " <I>nfo, <M>enu " : "         <I>nfo ";
  console_.PutString(1, 1, bar, top);

  std::string bottom = " L: ";
  bottom += console::Console::StringOfChar(' ', 10);
  bottom += kUpArrow;
  bottom += '/';
  bottom += kDownArrow;
  bottom += ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
  bottom += OutputCommandsText(manuscript_.OutputOptions());
  bottom += " <Q>uit ";
  CentreWriteAttr(1, console::kColumns, state_.view.ScreenRows, bar, bottom);

  DrawPosition();
}

void Viewer::DrawPosition() {
  const ViewState& v = state_.view;
  const uint8_t bar = state_.palette.BarColour;
  int last = v.LastLineOnScreen();
  if (last > v.LineCount) last = v.LineCount;
  // A manuscript without lines cannot be bound, but one met anyway shows
  // 100 % rather than dividing by zero.
  const long percent =
      v.LineCount == 0 ? 100 : std::lround(static_cast<double>(last) / v.LineCount * 100.0);
  char counter[32];
  std::snprintf(counter, sizeof counter, "%5d%4ld%%", last, percent);
  console_.PutString(4, v.ScreenRows, bar, counter);

  const int n = manuscript_.TitleCount();
  if (n == 0) return;
  int k = n;
  for (int i = 1; i <= n - 1; ++i) {
    if (manuscript_.SectionStart(i + 1) > v.CurrentLine) {
      k = i;
      break;
    }
  }
  std::string title(1, kSectionSign);
  title += '-';
  title += manuscript_.SectionTitle(k);
  CentreWriteAttr(23, 64, 1, bar, title);
}

void Viewer::DrawSchemeNotice() {
  const int row = state_.view.ScreenRows;
  const uint8_t bar = state_.palette.BarColour;
  ClearBottomRow(bar);
  CentreWriteAttr(1, console::kColumns, row, bar,
                  "Colour scheme " + std::to_string(manuscript_.ColourScheme()));
}

void Viewer::CentreWriteAttr(int left, int right, int row, uint8_t attr, std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  const int start = length >= width ? left : left + (width - length) / 2;
  console_.PutString(start, row, attr, text);
}

void Viewer::ClearBottomRow() { ClearBottomRow(state_.palette.NormalColour); }

void Viewer::ClearBottomRow(uint8_t attr) {
  console_.PutString(1, state_.view.ScreenRows, attr,
                     console::Console::StringOfChar(' ', console::kColumns));
}

}  // namespace quire::viewer

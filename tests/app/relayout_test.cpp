// The reader following its terminal's size: the key loop lays the screen out
// anew between keys, shows a notice while the window is too small, and
// leaves a running dialogue on the layout it started with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace quire::testing {
namespace {

using console::Extended;
using console::Plain;

constexpr const char* kNotice = "Please enlarge the window to 80 x 24 (Q quits)";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The screen as a test failure shows it.
std::string Screen(const console::Console& c) {
  std::string text;
  for (int y = 1; y <= c.ScreenRows(); ++y) text += c.RowText(y) + "\n";
  return text;
}

// Rows 2.. show lines TopLine+1.. ("Line n"), the bars on row 1 and the last.
void ExpectLaidOut(ReaderFixture& f, int rows, int current_line) {
  ASSERT_EQ(f.console.ScreenRows(), rows);
  EXPECT_EQ(f.view().ScreenRows, rows);
  EXPECT_EQ(f.view().CurrentLine, current_line);
  EXPECT_EQ(f.view().TopLine, current_line - 1);
  EXPECT_TRUE(StartsWith(f.Row(2), "Line " + std::to_string(current_line) + " "))
      << Screen(f.console);
  const int last = std::min<int>(current_line + rows - 3, static_cast<int>(f.view().LineCount));
  EXPECT_TRUE(StartsWith(f.Row(last - current_line + 2), "Line " + std::to_string(last) + " "))
      << Screen(f.console);
  EXPECT_NE(f.Row(rows).find("<Q>uit"), std::string::npos) << Screen(f.console);
  EXPECT_EQ(f.Attr(1, rows), f.palette().BarColour);
  EXPECT_NE(f.Row(1).find("<I>nfo"), std::string::npos) << f.Row(1);
  // The counter names the last line on screen.
  EXPECT_NE(f.Row(rows).find(std::to_string(last)), std::string::npos) << f.Row(rows);
}

struct ResizeCase {
  const char* name;
  int rows;           // what the terminal changes to (80 columns)
  int laid_out_rows;  // what the reader lays out for
};

class RelayoutTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(RelayoutTest, KeepsTheCurrentLineOnTheFirstTextRow) {
  const ResizeCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(400);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Extended(console::kPgDn));  // line 23
  f.terminal.PushResize(80, c.rows);
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  SCOPED_TRACE(c.name);
  ExpectLaidOut(f, c.laid_out_rows, 23);
  // The next page move steps by the new page.
  EXPECT_EQ(f.view().PageStep(), c.laid_out_rows - 3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RelayoutTest,
                         ::testing::Values(ResizeCase{"taller", 40, 40},
                                           ResizeCase{"the lowest", 24, 24},
                                           ResizeCase{"the highest", 255, 255},
                                           ResizeCase{"beyond the highest", 300, 255}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.rows);
                         });

TEST(Relayout, ThereAndBackShowsTheSameScreen) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Extended(console::kPgDn));
  f.terminal.PushResize(80, 40);
  f.terminal.Push(Extended(console::kDown));  // line 24, on the new layout
  f.terminal.PushResize(80, 25);
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  ExpectLaidOut(f, 25, 24);
  // The frames shown: 25 rows, then 40 once laid out, then 25 again.
  std::vector<int> heights;
  for (const auto& frame : f.terminal.presented_rows()) {
    if (heights.empty() || heights.back() != static_cast<int>(frame.size())) {
      heights.push_back(static_cast<int>(frame.size()));
    }
  }
  EXPECT_EQ(heights, (std::vector<int>{25, 40, 25}));
}

TEST(Relayout, NearTheEndTheViewStaysWhereItWas) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Extended(console::kEnd));  // line 78: line 100 on row 24
  f.terminal.PushResize(80, 50);
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  ExpectLaidOut(f, 50, 78);
  EXPECT_EQ(f.Row(25).find_first_not_of(' '), std::string::npos) << "rows past the last line";
  // Down does nothing: the last line is above the bottom text row already.
  EXPECT_TRUE(f.PressExtended(console::kDown));
  EXPECT_EQ(f.view().CurrentLine, 78);
}

struct SmallCase {
  int columns, rows;
};

class TooSmallTest : public ::testing::TestWithParam<SmallCase> {};

TEST_P(TooSmallTest, NoticeUntilLargeEnoughAndKeysWait) {
  const SmallCase& c = GetParam();
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Extended(console::kDown));
  f.terminal.PushResize(c.columns, c.rows);
  f.terminal.PushText("x ");
  f.terminal.Push(Extended(console::kPgDn));
  f.terminal.Push(Plain(console::kEsc));
  f.terminal.PushResize(80, 30);
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  EXPECT_EQ(f.terminal.pending_keys(), 0u);
  // The keys pressed meanwhile did nothing, Esc asked nothing.
  ExpectLaidOut(f, 30, 2);
  // While too small: the notice alone, on the top row.
  bool notice_seen = false;
  for (const auto& frame : f.terminal.presented_rows()) {
    if (!StartsWith(frame[0], kNotice)) continue;
    notice_seen = true;
    for (std::size_t y = 1; y < frame.size(); ++y) {
      EXPECT_EQ(frame[y].find_first_not_of(' '), std::string::npos) << "row " << y + 1;
    }
    EXPECT_FALSE(f.terminal.presented_cursors().back().visible);
  }
  EXPECT_TRUE(notice_seen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallTest,
                         ::testing::Values(SmallCase{70, 25}, SmallCase{79, 40}, SmallCase{80, 23},
                                           SmallCase{40, 10}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

TEST(Relayout, QAtTheNoticeEndsTheLoop) {
  for (const uint8_t q : {uint8_t{'Q'}, uint8_t{'q'}}) {
    TestManuscript m;
    m.NumberedLines(100);
    ReaderFixture f(m);
    f.Start();
    f.terminal.PushResize(70, 25);
    f.terminal.Push(Extended(console::kPgDn));  // extended 81, Q's code: waits
    f.terminal.Push(Plain(q));
    f.terminal.Push(Plain('x'));  // never read
    f.reader.KeyLoop();
    EXPECT_EQ(f.terminal.pending_keys(), 1u) << q;
    f.reader.ShutDown();
    EXPECT_EQ(f.Row(1).find_first_not_of(' '), std::string::npos);
  }
}

TEST(Relayout, SeveralChangesInARowLayOutForTheLatest) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.terminal.PushResize(70, 30);
  f.terminal.PushResize(90, 43);
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  ExpectLaidOut(f, 43, 1);
}

TEST(Relayout, DuringTheSectionMenuWaitsForItToEnd) {
  TestManuscript m;
  m.NumberedLines(200).Section(1, "First").Section(50, "Second").Section(120, "Third");
  ReaderFixture f(m);
  f.terminal.Push(Plain(console::kEsc));  // the reader opens on the menu
  f.Start();
  f.terminal.Push(Plain('M'));
  f.terminal.PushPause();
  f.terminal.PushResize(80, 40);
  f.terminal.Push(Extended(console::kDown));
  f.terminal.Push(Plain(console::kEnter));
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  ExpectLaidOut(f, 40, 50);
  // The menu went on in its 25-row frame after the terminal changed.
  const auto& frames = f.terminal.presented_rows();
  int menu_frames = 0;
  bool resized = false;
  for (const auto& frame : frames) {
    const bool menu = frame[23].find("Use arrow keys or type letters:") != std::string::npos;
    if (frame.size() == 40) resized = true;
    if (menu && !resized) ++menu_frames;
    EXPECT_FALSE(menu && frame.size() == 40) << "the menu on the new layout";
  }
  EXPECT_GE(menu_frames, 2);
}

TEST(Relayout, DuringAPromptWaitsForItToEnd) {
  TestManuscript m;
  m.NumberedLines(200).Line("the needle");
  ReaderFixture f(m);
  f.Start();
  f.terminal.Push(Plain('F'));
  f.terminal.PushResize(80, 30);
  f.terminal.PushText("needle\r");
  f.terminal.PushPause();
  f.terminal.PushText("G");  // global search
  f.terminal.PushPause();    // the search takes keys typed while it runs
  f.terminal.Push(Plain('Q'));
  f.reader.KeyLoop();
  // The match stands on row 12 of the layout it was found on; the relayout
  // after the command keeps that CurrentLine.
  EXPECT_EQ(f.view().ScreenRows, 30);
  EXPECT_TRUE(StartsWith(f.Row(12), "the needle")) << Screen(f.console);
}

TEST(Relayout, NotWhileAPopupIsOpen) {
  TestManuscript m;
  m.NumberedLines(100);
  ReaderFixture f(m);
  f.Start();
  f.console.OpenPopup(8, 6, 72, 20, 15, 1, 1);
  f.reader.Relayout(40);
  EXPECT_EQ(f.console.ScreenRows(), 25);
  EXPECT_EQ(f.view().ScreenRows, 25);
  f.console.ClosePopup();
  f.reader.Relayout(40);
  ExpectLaidOut(f, 40, 1);
}

}  // namespace
}  // namespace quire::testing

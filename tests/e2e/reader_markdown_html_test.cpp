// A README's HTML on the screen (manuscripts/html.md): comments and
// anchors show nothing, a centred logo and an inline image their alt text,
// a summary a bold line before the details, and no tag anywhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

TEST(ReaderMarkdownHtml, AReadmeShowsTheTextOfItsHtml) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_HTML_READER), "Use arrow keys");
  // The logo before the first heading is the introduction, titled by the
  // label that the HTML heading gives.
  EXPECT_TRUE(t->ScreenContains("HTML Test")) << t->ScreenText();
  EXPECT_TRUE(t->ScreenContains("Usage")) << t->ScreenText();
  t->SendKey(VTERM_KEY_ENTER);
  const std::vector<std::string> rows = {
      "  [image: Quire logo]",
      "",
      "  HTML Test",
      "",
      "  Usage",
      "",
      "  Press Ctrl+C to stop; the [image: inline logo] stays in its line.",
      "",
      "  More about it",
      "",
      "  The details hold Markdown too.",
      "",
      "  The last line.",
  };
  ASSERT_TRUE(t->WaitFor([&] { return t->RowText(2).starts_with(rows[0]); })) << t->ScreenText();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = 2 + static_cast<int>(i);
    EXPECT_EQ(t->CellsText(1, row, static_cast<int>(rows[i].size())), rows[i])
        << "row " << row << ":\n"
        << t->ScreenText();
  }
  for (const char* tag :
       {"<!--", "-->", "<p", "<img", "<a ", "<h1", "<details", "<summary", "<kbd", "</", "/>"}) {
    EXPECT_FALSE(t->ScreenContains(tag)) << tag << ":\n" << t->ScreenText();
  }
  // The summary and the headings are bold, in the emphasis colour; the
  // text around them is not.
  const Colour normal = t->CellAt(3, 8).foreground;    // P of Press
  const Colour summary = t->CellAt(3, 10).foreground;  // M of More
  EXPECT_NE(summary, normal) << t->ScreenText();
  EXPECT_EQ(t->CellAt(3, 4).foreground, summary) << t->ScreenText();  // H of HTML Test
  EXPECT_EQ(t->CellAt(3, 12).foreground, normal) << t->ScreenText();  // T of The details
}

}  // namespace
}  // namespace quire::e2e

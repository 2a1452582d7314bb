// A Markdown text written with HTML's character references: named ones,
// numbered ones, one in a link's address, and references that name no
// character or a control character, which must not stop the binding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "reader_session.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

TEST(ReaderMarkdownEntities, EveryReferenceShowsItsCharacter) {
  auto t = StartAndSettle(ReaderOptions(QUIRE_E2E_ENTITIES_READER),
                          "foo and");  // one section: no menu first
  // Code page 437 has é, Ä, ½, α and →; quire-bind gives © as (C), and
  // U+FFFD, which a reference to no character becomes, as ?.
  const std::vector<std::string> lines = {
      "  Entities",
      "",
      "  café Ärger ½ cup, α and (C) 2026 → done.",
      "",
      "  See the föö page </föö>.",
      "",
      "  foo and ? and ? end.",
  };
  EXPECT_TRUE(t->WaitFor([&] {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string row = t->RowText(2 + static_cast<int>(i));
      if (!row.starts_with(lines[i]) ||
          row.find_first_not_of(' ', lines[i].size()) != std::string::npos) {
        return false;
      }
    }
    return true;
  })) << t->ScreenText();
  EXPECT_FALSE(t->ScreenContains("&")) << t->ScreenText();
}

}  // namespace
}  // namespace quire::e2e

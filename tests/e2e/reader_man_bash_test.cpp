// The manual page of bash as a text: rendered by man at 80 columns here,
// bound by the build's quire-bind as it stores such a text by default,
// and read on the screen at its start, in its middle and at its end.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bind_reader.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "shown_lines.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// The page as `man` shows it at 80 columns, overstriking taken out and
// tabs written as blanks; empty when there is no man or col, or no such
// page.
std::string RenderedBashPage(const TempDir& dir) {
  if (!std::filesystem::exists("/usr/bin/man")) return {};
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "man -P cat bash 2>/dev/null | col -bx"};
  options.environment = {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}};
  const std::string out = (dir.Path() / "bash.txt").string();
  const PipedRun run = RunPiped(options, {out, Millis(30000)});
  if (!run.status || !WIFEXITED(*run.status) || WEXITSTATUS(*run.status) != 0) return {};
  return ReadBytes(out);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

TEST(ReaderManBash, ThePageShowsAsManHasItAtItsStartMiddleAndEnd) {
  const TempDir dir;
  const std::string page = RenderedBashPage(dir);
  if (!page.starts_with("BASH(1)"))
    GTEST_SKIP() << "no man or col, or no manual page of bash, here";
  const std::vector<std::string> lines = SplitLines(page);
  // At 80 columns the page runs to some 6 700 lines: all of them are held.
  const auto count = static_cast<int64_t>(lines.size());
  const TextLine line = [&](int64_t n) { return lines[static_cast<std::size_t>(n - 1)]; };
  auto t = StartAndSettle(ReaderOptions(BindReader(dir, page)));
  EXPECT_TRUE(ShowsLinesFrom(*t, 1, count, line));

  // A page is the text rows less one, which stays in view.
  const int step = t->Rows() - 3;
  const int pages = static_cast<int>(count / step / 2);
  for (int i = 0; i < pages; ++i) t->SendKey(VTERM_KEY_PAGEDOWN);
  EXPECT_TRUE(ShowsLinesFrom(*t, 1 + int64_t{pages} * step, count, line));

  t->SendKey(VTERM_KEY_END);
  EXPECT_TRUE(ShowsLinesFrom(*t, count - step, count, line));
  EXPECT_TRUE(t->RowText(t->Rows()).find("100%") != std::string::npos) << t->RowText(t->Rows());
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e

// The corpus test's own pieces: what it takes for a footnote, how it finds
// and reads the machine's files, and what it says when a program fails.

#include "corpus_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/executable_search.h"

namespace quire::bind::corpus {
namespace {

namespace fs = std::filesystem;

// One row of the table: `markdown` goes in, and the other three fields are what must come out.
// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct SplitCase {
  const char* name;
  std::string markdown;
  std::string text, notes;
  std::set<std::string> labels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase; without it a failing case is printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class FootnoteSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FootnoteSplitting, TakesOutTheDefinitions) {
  const SplitCase& c = GetParam();
  const FootnoteSplit split = SplitFootnotes(c.markdown);
  EXPECT_EQ(split.text, c.text);
  EXPECT_EQ(split.notes, c.notes);
  EXPECT_EQ(split.labels, c.labels);
}

// In the first case the blank line after the note stays in `text` as well as ending `notes`, and
// "second part" loses its four-column indent. In the second, "one" gets a blank line after it that
// the input lacks, so that the two bodies don't run together as one paragraph.
INSTANTIATE_TEST_SUITE_P(
    Cases, FootnoteSplitting,
    ::testing::Values(
        SplitCase{"lazy_and_indented_lines_belong_to_it",
                  "Text[^1] here.\n\n[^1]: First line\nlazy line\n\n    second part\n\nAfter.\n",
                  "Text[^1] here.\n\n\nAfter.\n",
                  "First line\nlazy line\n\nsecond part\n\n",
                  {"1"}},
        SplitCase{"one_after_another",
                  "[^a]: one\n[^b-2]: two\nend\n\nText.\n",
                  "\nText.\n",
                  "one\n\ntwo\nend\n\n",
                  {"a", "b-2"}},
        SplitCase{"none_in_a_code_block",
                  "```\n[^x]: code\n```\n    [^y]: indented code\n",
                  "```\n[^x]: code\n```\n    [^y]: indented code\n",
                  "",
                  {}},
        SplitCase{"no_label_no_definition",
                  "[^]: empty\n[^a b]: blank\n[x]: /link\n",
                  "[^]: empty\n[^a b]: blank\n[x]: /link\n",
                  "",
                  {}}),
    [](const ::testing::TestParamInfo<SplitCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(FootnoteReferences, OnlyThoseDefinedAreLeftOut) {
  // Only "[^1]" goes: "[^2]" is not among the labels, "[^,]" is a character class, and the last
  // "[^1" is never closed.
  EXPECT_EQ(WithoutFootnoteReferences("a[^1] b [^,]c [^2] [^1", {"1"}), "a b [^,]c [^2] [^1");
}

class CorpusFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure or a skip in SetUp keeps the test's body from running, so the bodies may
    // rely on both `dir_` and `gzip_`.
    ASSERT_FALSE(dir_.path().empty()) << "no temporary directory";
    const char* path = std::getenv("PATH");
    const auto gzip = base::FindExecutable("gzip", path ? path : "");
    if (!gzip) GTEST_SKIP() << "gzip is not on PATH";
    gzip_ = *gzip;
  }
  std::string P(const std::string& name) const { return (dir_.path() / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(P(name)).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes can be read
    // back as soon as Write returns.
    std::ofstream(P(name), std::ios::binary) << bytes;
  }

  TempDir dir_;
  std::string gzip_;
};

TEST_F(CorpusFiles, FindsMarkdownByNameInPathOrder) {
  // Written out of order on purpose; "a/README.MD" sorts before "a/c.markdown" because capitals
  // come first in byte order.
  for (const char* name : {"b.md", "a/README.MD", "a/c.markdown", "d.md.gz", "e.txt", "f.md.txt"})
    Write(name, "# x\n");
  // A directory with a Markdown name must not be listed.
  fs::create_directories(P("dir.md"));
  EXPECT_EQ(
      MarkdownFilesUnder(dir_.path()),
      (std::vector<std::string>{P("a/README.MD"), P("a/c.markdown"), P("b.md"), P("d.md.gz")}));
}

TEST_F(CorpusFiles, ReadsCompressedFilesThroughGzip) {
  const std::string text = "# Title\n\nSome *text*.\n";
  Write("t.md", text);
  // With -c gzip leaves t.md in place, which the last check reads again.
  const ProgramOutput packed = OutputOf(gzip_, {"-c", P("t.md")});
  ASSERT_TRUE(packed.out) << packed.why;
  Write("t.md.gz", *packed.out);
  const ProgramOutput read = ReadMarkdownFile(P("t.md.gz"), gzip_);
  ASSERT_TRUE(read.out) << read.why;
  EXPECT_EQ(*read.out, text);
  EXPECT_EQ(ReadMarkdownFile(P("t.md"), gzip_).out, text);
}

TEST_F(CorpusFiles, SaysWhyAFileCannotBeRead) {
  Write("plain.md.gz", "not compressed\n");
  const ProgramOutput bad = ReadMarkdownFile(P("plain.md.gz"), gzip_);
  EXPECT_FALSE(bad.out);
  EXPECT_NE(bad.why.find("exited with status 1"), std::string::npos) << bad.why;
  // Without .gz in the name, the failure comes from opening the file, not from gzip.
  const ProgramOutput missing = ReadMarkdownFile(P("none.md"), gzip_);
  EXPECT_FALSE(missing.out);
  EXPECT_EQ(missing.why, "cannot read " + P("none.md"));
  const ProgramOutput no_program = OutputOf(P("no-such-program"), {});
  EXPECT_FALSE(no_program.out);
  EXPECT_NE(no_program.why.find("cannot run"), std::string::npos) << no_program.why;
}

}  // namespace
}  // namespace quire::bind::corpus
